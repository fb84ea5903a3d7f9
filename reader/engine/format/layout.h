#pragma once
// Byte offsets of the header fields and of the object-record fields of every kind.
// The reader, the document objects, the page controls and the fixture builder all take
// their offsets from here; docs/aeh-format.md describes the same layout in prose.
//
// Each `Foo` offset of a short string has a `FooCapacity` (characters; the string takes
// capacity + 1 bytes). `RecordSize` of a kind is the size of a record of the current
// layout: what the fixture builder writes unless told otherwise.

namespace engine::layout {

inline constexpr int HeaderSize = 1978;
inline constexpr int RecordBufferSize = 668;
inline constexpr int MaxKindCount = 26;  // header byte KindCount: kinds 0..n, n <= 26

namespace header {
inline constexpr int Magic = 0;  // "ORVO", compared after upper-casing
inline constexpr int Title = 4;
inline constexpr int TitleCapacity = 255;
inline constexpr int PageTreeObject = 1342;  // ObjectId of the chapter tree of pages, 0 = none
inline constexpr int ExportPrefix = 1346;
inline constexpr int ExportPrefixCapacity = 16;
inline constexpr int TextField = 1363;
inline constexpr int TextFieldCapacity = 16;
inline constexpr int Company = 1380;
inline constexpr int Copyright = 1460;
inline constexpr int Author = 1540;
inline constexpr int PersonCapacity = 79;   // company, copyright, author
inline constexpr int KindCount = 1620;      // byte n: the kind table has n + 1 entries
inline constexpr int FormatVersion = 1621;  // int16: 1 or 2
inline constexpr int Reserved1623 = 1623;
inline constexpr int SummaryPage = 1624;
inline constexpr int CoverPage = 1628;
inline constexpr int BookVersion = 1632;  // generation number of the book
inline constexpr int Options = 1636;      // 6 option bytes
inline constexpr int OptionCount = 6;
inline constexpr int DefaultFont = 1642;
inline constexpr int DefaultFontCapacity = 39;
inline constexpr int DefaultFontAttributes = 1682;  // 16 opaque bytes
inline constexpr int ProgramDefault = 1722;         // int16, opaque
inline constexpr int FirstSubText = 1724;           // page index, -1 = none
inline constexpr int SecondSubText = 1728;
inline constexpr int CustomTreeObject = 1732;  // ObjectId, 0 = none
inline constexpr int PageBackground = 1736;    // colour for new pages
inline constexpr int PagePicture = 1740;       // kind-5 index for new pages, -1 = none
inline constexpr int Language = 1744;          // int16
inline constexpr int PageTextColour = 1746;
inline constexpr int PageLinkColour = 1750;
inline constexpr int PageThirdColour = 1754;
inline constexpr int SettingsObject = 1758;  // ObjectId of the kind-13 settings, 0 = none
inline constexpr int Flag1762 = 1762;
inline constexpr int Flag1784 = 1784;
}  // namespace header

// Fields common to most kinds.
namespace common {
inline constexpr int ContentPosition = 0;  // int32, relative to the content base
inline constexpr int Subtype = 4;
}  // namespace common

// Kind 0, a page (text object).
namespace page {
inline constexpr int Title = 5;
inline constexpr int TitleCapacity = 71;
inline constexpr int Group = 77;     // int16
inline constexpr int Sequence = 79;  // int16
inline constexpr int FrameMap = 81;  // int32 kind-9 index
inline constexpr int Picture = 85;   // int32 kind-5 index, -1 = none
inline constexpr int TextColour = 89;
inline constexpr int LinkColour = 93;
inline constexpr int ThirdColour = 97;
inline constexpr int Background = 101;
inline constexpr int Keywords = 105;  // 20 int32 kind-4 indices
inline constexpr int KeywordCount = 20;
inline constexpr int ContentLength = 185;
inline constexpr int Language = 191;    // int16
inline constexpr int Protection = 194;  // ProtectionLevel
inline constexpr int TextFormat = 195;  // 2 = current markup
inline constexpr int BookVersion = 196;
inline constexpr int Flag200 = 200;
inline constexpr int Delay = 221;           // int16 seconds before the follow-on object
inline constexpr int FollowOnObject = 223;  // int32 ObjectId, -1 = none
inline constexpr int NextSlide = 227;       // int32 page index, -1 = none
inline constexpr int FirstSubText = 231;    // int32 page index, -1 = book default
inline constexpr int SecondSubText = 235;
inline constexpr int FieldPosition = 239;
inline constexpr int FieldLength = 243;
inline constexpr int RecordSize = 247;
inline constexpr int OldRecordSizeLimit = 242;  // records of this size or less are upgraded
}  // namespace page

// Kind 1, a link target text ("vexo:", "http:", "mailto:", ...).
namespace linkTarget {
inline constexpr int Title = 5;
inline constexpr int TitleCapacity = 127;
inline constexpr int BookVersion = 133;
inline constexpr int RecordSize = 137;
}  // namespace linkTarget

// Kinds 2 and 3, packed and embedded files; the title is the file name.
namespace file {
inline constexpr int Title = 5;
inline constexpr int TitleCapacity = 79;
inline constexpr int ContentLength = 85;
inline constexpr int BookVersion = 89;
inline constexpr int RecordSize = 93;
inline constexpr int OldRecordSizeLimit = 92;
}  // namespace file

// Kind 4, a keyword; the record starts with the name.
namespace keyword {
inline constexpr int Name = 0;
inline constexpr int NameCapacity = 79;
inline constexpr int RecordSize = 80;
}  // namespace keyword

// Kinds 5 and 6, images.
namespace image {
inline constexpr int Title = 5;
inline constexpr int TitleCapacity = 71;
inline constexpr int BookVersion = 77;
inline constexpr int Width = 85;   // int16, of the decoded picture
inline constexpr int Height = 87;  // int16
inline constexpr int FileName = 94;
inline constexpr int FileNameCapacity = 75;
inline constexpr int ContentLength = 174;
inline constexpr int Zones = 182;     // 30 zone records of 16 bytes
inline constexpr int OldIndex = 662;  // int32, index before the version-1 renumbering
inline constexpr int HasZones = 666;  // byte, non-zero: the zones hold a click map
inline constexpr int RecordSize = 667;
inline constexpr int OldRecordSizeLimit = 666;
}  // namespace image

// A zone record (images and image placements): int32 link id (-1 = no zone), int32 not
// read, then int16 left, top, width and height relative to the picture.
namespace zone {
inline constexpr int Count = 30;
inline constexpr int Size = 16;
inline constexpr int Link = 0;
inline constexpr int Left = 8;
inline constexpr int Top = 10;
inline constexpr int Width = 12;
inline constexpr int Height = 14;
}  // namespace zone

// Kind 7, a program reference.
namespace program {
inline constexpr int Title = 5;
inline constexpr int TitleCapacity = 75;
inline constexpr int FileName = 81;
inline constexpr int FileNameCapacity = 79;
inline constexpr int RecordSize = 161;
}  // namespace program

// Kind 8, a table. The content holds one int32 background per cell, row by row (a
// colour below 0x2000000, a kind-5 picture as 0x3000000 + index, else transparent).
namespace table {
inline constexpr int ColumnModes = 5;  // 50 bytes: 0 percent, 1 fixed, 2 rest of the width
inline constexpr int MaxColumns = 50;
inline constexpr int WidthInPercent = 55;  // byte flag
inline constexpr int FixedWidth = 56;      // int16 pixels
inline constexpr int FieldPosition = 58;
inline constexpr int FieldLength = 62;
inline constexpr int Rows = 66;              // byte
inline constexpr int Columns = 67;           // byte
inline constexpr int CellMarginX = 68;       // int16 pixels
inline constexpr int CellMarginY = 70;       // int16 pixels
inline constexpr int HasContent = 81;        // int32; 0: the table has no content
inline constexpr int ContentLength = 85;     // int16
inline constexpr int Alignment = 95;         // 0, 1, anything else 2
inline constexpr int ColumnWidths = 97;      // 50 int16: percent, pixels or last computed width
inline constexpr int Background = 207;       // int32; a picture as 0x3000000 + kind-5 index
inline constexpr int CellSpacing = 219;      // byte pixels
inline constexpr int WidthPercentage = 220;  // byte
inline constexpr int RecordSize = 221;
inline constexpr int OldRecordSizeLimit = 219;
inline constexpr int OldColumnWidthBytes = 50;  // older writers kept one byte per width
}  // namespace table

// Kind 9, a frame map. The content holds the frame records; RecordLength gives their
// length (-1, as older 89-byte object records read, means 58).
namespace frameMap {
inline constexpr int Title = 5;
inline constexpr int TitleCapacity = 79;
inline constexpr int ContentLength = 85;
inline constexpr int RecordLength = 89;  // int32
inline constexpr int RecordSize = 93;
}  // namespace frameMap

// Kind 10, a special link.
namespace specialLink {
inline constexpr int ContentLength = 5;
inline constexpr int Target = 13;              // int32 id of the link target
inline constexpr int TargetMode = 18;          // byte; 6: no target ("--")
inline constexpr int WindowName = 19;          // window of subtype 2
inline constexpr int WindowNameCapacity = 19;  // ends before the field-block fields
inline constexpr int FieldPosition = 39;
inline constexpr int FieldLength = 43;
inline constexpr int Next = 47;  // int32 id of the next link, -1 = none
inline constexpr int RecordSize = 51;
}  // namespace specialLink

// Kind 11, a short object.
namespace shortObject {
inline constexpr int Target = 5;  // int32 id or number, by subtype
inline constexpr int ContentLength = 13;
inline constexpr int FieldPosition = 20;
inline constexpr int FieldLength = 24;
inline constexpr int RecordSize = 28;
}  // namespace shortObject

// Kind 12, a custom object.
namespace customObject {
inline constexpr int ContentLength = 13;
inline constexpr int Title = 17;
inline constexpr int TitleCapacity = 40;
inline constexpr int FieldPosition = 72;
inline constexpr int FieldLength = 76;
inline constexpr int RecordSize = 80;
}  // namespace customObject

// Multimedia properties, shared by kinds 13 and 24.
namespace media {
inline constexpr int Width = 71;          // int16
inline constexpr int Height = 73;         // int16
inline constexpr int SizeInPercent = 75;  // byte flag
inline constexpr int BarHidden = 76;      // byte flag
inline constexpr int AutoStart = 77;      // byte flag
inline constexpr int PlayCount = 78;      // int16
inline constexpr int FieldObject = 80;    // int32 ObjectId of a kind-12 object, -1 = none
inline constexpr int DataElement = 84;    // byte code
inline constexpr int RecordSize = 85;
}  // namespace media

// Kind 13, a data object (content: name/value lines).
namespace dataObject {
inline constexpr int ContentLength = 13;
inline constexpr int Title = 17;
inline constexpr int TitleCapacity = 15;
inline constexpr int FieldPosition = 38;
inline constexpr int FieldLength = 42;
inline constexpr int ListFlag = 46;  // byte; 11 marks a list shown in chapter views
inline constexpr int Links = 51;     // 4 int32 link ids: 51, 55, 59, 63
inline constexpr int LinkCount = 4;
inline constexpr int Picture = 67;  // int32 kind-5 index, -1 = none
inline constexpr int RecordSize = media::RecordSize;
}  // namespace dataObject

// Kind 16, an image placement inside a text.
namespace placement {
inline constexpr int Picture = 0;        // int32 kind-5 index, -1 = none
inline constexpr int SecondPicture = 5;  // int32 kind-5 index, -1 = none
inline constexpr int LinkedPicture = 9;  // int32 kind-5 index, -1 = none
inline constexpr int VerticalAlignment = 13;
inline constexpr int Width = 14;  // int16 display size
inline constexpr int Height = 16;
inline constexpr int NaturalWidth = 18;  // int16 size of the picture
inline constexpr int NaturalHeight = 20;
inline constexpr int Colour = 24;
inline constexpr int Title = 28;
inline constexpr int TitleCapacity = 32;
inline constexpr int FieldPosition = 61;
inline constexpr int FieldLength = 65;
inline constexpr int Zones = 73;  // 30 zone records of 16 bytes
inline constexpr int RecordSize = 553;
}  // namespace placement

// Kind 17, a paragraph style. The 43 bytes from ValuesStart are what two styles compare.
namespace style {
inline constexpr int Title = 5;
inline constexpr int TitleCapacity = 32;
inline constexpr int FontName = 39;
inline constexpr int FontNameCapacity = 20;
inline constexpr int ValuesStart = 72;
inline constexpr int ValuesLength = 43;
inline constexpr int FontSize = 72;                            // int16 points
inline constexpr int TextColour = 74;                          // int32
inline constexpr int LinkColour = 78;                          // int32
inline constexpr int LinkSize = 82;                            // int16 points, -1 = as the text
inline constexpr int LeftMargin = 84;                          // int16 pixels
inline constexpr int SpaceAbove = 86;                          // int16 pixels
inline constexpr int SpaceBelow = 88;                          // int16 pixels
inline constexpr int RightMargin = 90;                         // int16 pixels
inline constexpr int LineHeight = 92;                          // int16 pixels
inline constexpr int FirstLineIndent = 94;                     // int16 pixels
inline constexpr int FontStyle = 96;                           // byte: 1 bold, 2 italic, 4 underline, 8 strike-out
inline constexpr int LinkStyle = 97;                           // byte style bits
inline constexpr int Unit = 98;                                // byte: 0 cm, 1 mm, 2 in, 3 pt, 4 pc, 5 px
inline constexpr int Alignment = 99;                           // byte
inline constexpr int Numbering = 100;                          // byte
inline constexpr int ParagraphOption = 101;                    // byte
inline constexpr int VerticalPosition = 102;                   // byte: 0 normal, 1 lowered, 2 raised
inline constexpr int RecordSize = ValuesStart + ValuesLength;  // 115
}  // namespace style

// Kind 18, a font face.
namespace fontFace {
inline constexpr int Title = 5;
inline constexpr int TitleCapacity = 32;
inline constexpr int RecordSize = 38;
}  // namespace fontFace

// Kinds 20 and 21, input fields. The content holds the default text, or for lists the
// item block (display text, value and selection mark, one line each per item).
namespace input {
inline constexpr int ContentLength = 13;
inline constexpr int Title = 17;
inline constexpr int TitleCapacity = 79;
inline constexpr int Width = 97;            // int16: characters, columns or pixels by subtype
inline constexpr int Height = 99;           // int16: rows or pixels by subtype
inline constexpr int SizeInPercent = 101;   // byte flag (independent frame)
inline constexpr int Checked = 102;         // byte flag (radio button, check box)
inline constexpr int HasDefaultText = 103;  // byte flag
inline constexpr int AutoJump = 104;        // byte flag (independent frame)
inline constexpr int Page = 108;            // int32 page index (independent frame, subtype 18)
inline constexpr int Value = 112;           // value text of a checked control
inline constexpr int ValueCapacity = 71;
inline constexpr int StaticFieldPosition = 184;  // kind 20
inline constexpr int StaticFieldLength = 188;
inline constexpr int StaticRecordSize = 192;
inline constexpr int DynamicFieldPosition = 452;  // kind 21
inline constexpr int DynamicFieldLength = 456;
inline constexpr int DynamicRecordSize = 460;
}  // namespace input

// Kind 22, a button.
namespace button {
inline constexpr int Title = 17;  // the caption
inline constexpr int TitleCapacity = 79;
inline constexpr int Width = 97;  // int16 display size
inline constexpr int Height = 99;
inline constexpr int NaturalWidth = 101;  // int16 size of the picture
inline constexpr int NaturalHeight = 103;
inline constexpr int Picture = 177;      // int32 kind-5 index, -1 = none
inline constexpr int Link = 181;         // int32 link id, -1 = none
inline constexpr int Reserved186 = 186;  // int16, -1 after upgrading an old record
inline constexpr int FieldPosition = 195;
inline constexpr int FieldLength = 199;
inline constexpr int RecordSize = 203;
inline constexpr int OldRecordSizeLimit = 195;  // records below this size are upgraded
}  // namespace button

// Kind 23, a form start.
namespace formStart {
inline constexpr int Title = 17;
inline constexpr int TitleCapacity = 255;
inline constexpr int FieldPosition = 356;
inline constexpr int FieldLength = 360;
inline constexpr int RecordSize = 364;
}  // namespace formStart

// Kind 24, a multimedia object; the multimedia properties are in `media`.
namespace multimedia {
inline constexpr int ContentLength = 13;  // -1 = none
inline constexpr int File = 17;           // int32 ObjectId of the file it plays, -1 = none
inline constexpr int FieldPosition = 38;
inline constexpr int FieldLength = 42;
inline constexpr int RecordSize = media::RecordSize;
}  // namespace multimedia

// Kinds 14, 15, 19, 25 and 26 carry only the common fields.
inline constexpr int MinimalRecordSize = 5;

}  // namespace engine::layout
