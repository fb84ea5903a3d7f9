// Rich Text Format written from the text markup.

#include "platform/sysinfo/sysinfo.h"
#include "reader/convert/aeh_to_rtf.h"
#include "reader/convert/markup_scan.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/util/entities.h"
#include "reader/engine/util/folders.h"
#include "reader/engine/util/messages.h"
#include "reader/render/markup/markup_letters.h"
#include "reader/render/table/table_spec.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <charconv>
#include <cstdlib>

namespace convert {

namespace L = engine::layout;
using render::TAEHParaStyle;

namespace {

// Kind values are compared with what Kind() returns, subtype and numbering values with Subtype()
// and GetNumbering(). Special links, notes and bullet lists all have the value 10, so the
// constants can't be swapped for one another even where the numbers agree.
constexpr int TableKind = 8;
constexpr int ShortObjectKind = 11;
constexpr int PlacementKind = 16;
constexpr int NoteSubtype = 10;
constexpr int KeywordKind = 4;
constexpr int SpecialLinkKind = 10;
constexpr int PopupWindowCode = 4;
constexpr int NumberedList = 6;
constexpr int BulletList = 10;
// Modes of convertBody(). Notes become annotations in the body only, and subTextGroup() picks the
// header or footer word by mode.
constexpr int BodyMode = 0;
constexpr int HeaderMode = 1;
constexpr int FooterMode = 2;

const char HexDigits[] = "0123456789abcdef";

// Writes one byte as an RTF hex escape, high half first: 0xE9 becomes \'e9.
void appendHexByte(QByteArray& out, unsigned char b) {
    out += "\\'";
    out += HexDigits[b >> 4];
    out += HexDigits[b & 15];
}

QByteArray num(qint64 n) {
    return QByteArray::number(n);
}

// The family and pitch words of a font, told from its name: books name the fonts of
// the desktop they were made on, which need not be installed here.
QByteArray familyWords(const QByteArray& name) {
    // The lists are tried in order and the first hit wins, so the order decides names that fit
    // several. "Comic Sans MS" stops at the script list, and "MS Sans Serif" is found by "sans"
    // before "serif" can make it a roman face.
    const QByteArray n = name.toLower();
    auto any = [&n](std::initializer_list<const char*> parts) {
        for (const char* p : parts) {
            if (n.contains(p)) {
                return true;
            }
        }
        return false;
    };
    if (any({"courier", "mono", "consolas", "console", "fixedsys", "terminal"})) {
        return "\\fmodern\\fprq1";
    }
    if (any({"symbol", "wingding", "webding", "dingbat"})) {
        return "\\fdecor\\fprq2";
    }
    if (any({"script", "comic", "brush", "hand"})) {
        return "\\fscript\\fprq2";
    }
    if (any({"sans", "arial", "helvetica", "verdana", "tahoma", "geneva", "segoe", "calibri", "trebuchet"})) {
        return "\\fswiss\\fprq2";
    }
    if (any({"times", "serif", "georgia", "garamond", "book", "palatino", "cambria", "roman"})) {
        return "\\froman\\fprq2";
    }
    // No family word is written for a name that matches nothing; the reader then chooses by the
    // name itself and the variable pitch.
    return "\\fprq2";
}

const char* vertWord(int vert) {
    switch (vert) {
        case 1:
            return "\\dn6";
        case 2:
            return "\\up6";
        default:
            return "\\up0";
    }
}

const char* alignWord(int alignment) {
    switch (alignment) {
        case 1:
            return "\\qr";
        case 2:
            return "\\qc";
        case 3:
            return "\\qj";
        default:
            return "\\ql";
    }
}

// Help compilers take underlining for links, so help sources leave it out.
void appendStyleWords(QByteArray& out, quint8 style, bool withUnderline) {
    // Each property is stated as on or off, so the result does not depend on what was in force
    // before. The bits are 1 bold, 2 italic, 4 underline and 8 strike-through.
    out += (style & 2) ? "\\i" : "\\i0";
    out += (style & 1) ? "\\b" : "\\b0";
    if (withUnderline) {
        out += (style & 4) ? "\\ul" : "\\ul0";
    }
    out += (style & 8) ? "\\strike" : "\\strike0";
}

// Equal texts; names taken from the same style share their bytes, which then need no
// comparing.
bool sameText(const QByteArray& a, const QByteArray& b) {
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

// A control word and its value, appended without building temporary texts: paragraphs
// and runs write many of them.
void appendWord(QByteArray& out, const char* word, qint64 value) {
    // A qint64 needs at most 20 characters, sign included, so to_chars cannot run out of room and
    // its error code is not looked at.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out += word;
    out.append(digits, end - digits);
}

}  // namespace

// Makes a name or short text fit to stand inside an RTF group. A carriage return becomes a
// paragraph end, and the other control bytes, line feeds and tabs among them, are dropped. Braces
// and backslashes get a backslash, since a bare one would upset the group structure.
QByteArray RtfEscapeName(const QByteArray& text, bool inTarget) {
    QByteArray out;
    out.reserve(text.size() + 8);
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == '\r') {
            out += "\\par \r\n";
        } else if (b < 32) {
            continue;
        } else if (b == '\\' || b == '{' || b == '}') {
            out += '\\';
            // With inTarget set the text stands between quotes in a field instruction or a help
            // macro, where a plain quote would end the argument early.
            out += ch;
        } else if (inTarget && b == '"') {
            out += "%22";
        } else if (b >= 126) {
            appendHexByte(out, b);
        } else {
            out += ch;
        }
    }
    return out;
}

// Builds an identifier from the ASCII letters, digits, dots and underscores of a title, at most 20
// of them, plus the number: "Chapter 1: Intro" with 5 gives Chapter1Intro_5. The number keeps
// apart titles that shrink to the same letters. Jumps and page footnotes both use this function,
// so a change here must hold for both or the jumps miss their pages.
QByteArray RtfContextId(const QByteArray& title, qint64 number) {
    QByteArray id;
    for (const char c : title) {
        if (id.size() >= 20) {
            break;
        }
        if (c == '.' || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            id += c;
        }
    }
    return id + '_' + num(number);
}

QByteArray RtfBorderWord(int widthTwips) {
    // RTF allows a pen of at most 75 twips. A wider border uses the double thickness style with
    // half the width, so 100 becomes \brdrth\brdrw50; from 150 upwards the result stays at 75.
    if (widthTwips > 75) {
        return "\\brdrth\\brdrw" + num(qMin(widthTwips / 2, 75));
    }
    return "\\brdrs\\brdrw" + num(widthTwips);
}

// Builds the control words that must stand before the cells of a row: first the row's own
// settings, then the shading, borders and right edge of each cell. Widths are worked out in a
// first pass because a rest column can be sized only when the others are known.
QByteArray RtfRowDefinition(const RtfRowSpec& row) {
    QByteArray out = "\\trowd\\trleft0\\trgaph" + num(row.cellGapTwips);
    QByteArray border;
    if (row.borderTwips > 0) {
        border = RtfBorderWord(row.borderTwips);
        for (const char* side : {"\\trbrdrt", "\\trbrdrl", "\\trbrdrb", "\\trbrdrr", "\\trbrdrh", "\\trbrdrv"}) {
            out += side;
            out += border;
        }
        out += ' ';
    }
    const qint64 available = row.availableWidth;
    QList<qint64> widths;
    // Remainders of the percentage divisions, in hundredths of a twip, handed on from column to
    // column so that rounding losses do not pile up. With 9638 twips and two columns of 33
    // percent, the first gets 3180 and carries 54; the second reaches 108 and gets 3181.
    qint64 carried = 0;
    qint64 total = 0;
    int restColumn = -1;
    for (int c = 0; c < row.columns.size(); ++c) {
        const render::TableColumn& column = row.columns[c];
        qint64 width = 0;
        switch (column.mode) {
            case render::ColumnMode::Percent: {
                const qint64 share = qint64(column.value) * available;
                width = share / 100;
                carried += share % 100;
                if (carried > 100) {
                    ++width;
                    carried -= 100;
                }
                break;
            }
            case render::ColumnMode::Fixed:
                // The two lists run in parallel by column; a column with no entry gets width 0.
                width = c < row.fixedWidthsTwips.size() ? row.fixedWidthsTwips[c] : 0;
                break;
            default:
                // A placeholder of 30 twips that also counts in the total. If several columns have
                // this mode, the last one takes the remaining space and the earlier ones stay at
                // 30.
                width = 30;
                restColumn = c;
                break;
        }
        width = qMax<qint64>(width, 0);
        widths.append(width);
        total += width;
    }
    const qint64 left = available - total;
    // With 9000 available, a fixed 2000 and the placeholder 30, left is 6970 and the rest column
    // grows to 7000. If the other columns use up so much that nothing positive would remain, it
    // keeps its 30 twips.
    if (restColumn >= 0 && widths[restColumn] + left > 0) {
        widths[restColumn] += left;
    }
    qint64 edge = 0;
    for (int c = 0; c < widths.size(); ++c) {
        const int colour = c < row.cellColours.size() ? row.cellColours[c] : 0;
        // Colour 0 means no shading; this agrees with colourNumber(), whose numbers start at 1.
        // Shading is given in hundredths of a percent, so 10000 covers the cell fully with the
        // colour.
        if (colour > 0) {
            out += "\\clcfpat" + num(colour) + "\\clshdng10000";
        }
        if (!border.isEmpty()) {
            for (const char* side : {"\\clbrdrb", "\\clbrdrt", "\\clbrdrl", "\\clbrdrr"}) {
                out += side;
                out += border;
            }
        }
        // \cellx wants the right edge of the cell counted from the start of the row, not its
        // width, hence the running sum. It is capped because RTF values are 32-bit.
        edge = qMin<qint64>(edge + widths[c], std::numeric_limits<qint32>::max());
        out += "\\cellx" + num(edge);
    }
    out += ' ';
    return out;
}

// --- the converter

struct TAEHtortf::BodyState {
    explicit BodyState(const QByteArray& bytes) : text(bytes), s(bytes) {}
    // Held by reference, so the bytes handed to convertBody() must outlive the state.
    const QByteArray& text;
    render::MarkupStream s;
    int mode = BodyMode;
    bool firstParagraph = true;
    // Set when a cell end, or a row definition standing alone in its paragraph, already closes
    // what came before; the next paragraph then writes no \par of its own.
    bool afterCellEnd = false;
    qsizetype paragraphTextStart = 0;  // where the current paragraph's text begins in the body
    TAEHParaStyle para;
    RunFont paraFont;
    RunFont run;
    RunFont written;
    // False when nothing can be assumed about the output's font, as after a new paragraph opener;
    // the next run then states every property.
    bool writtenKnown = false;
    OpenTables tables;
    // The table whose rows are written as RTF rows. Tables nested inside it are tracked in tables
    // but get no rows of their own.
    engine::TAEHoggetto* outerTable = nullptr;
    int outerRow = 0;
    int leftIndent = 0;   // twips, of the paragraph holding the outermost table
    int rightIndent = 0;  // twips
    bool linkOpen = false;
    const engine::TAEHoggetto* helpLink = nullptr;  // the jump a help source has open
    // The font state from just before an open field, put back by closeLink().
    RunFont writtenBeforeLink;
    bool knownBeforeLink = false;
};

TAEHtortf::TAEHtortf() {
    // Black is the first entry and so has colour number 1. resetTables() leaves this list alone,
    // which keeps that number fixed for the life of the object.
    colours_.append(0);
    // Without a GUI application there is no screen to ask, and DotsPerInch keeps its initial
    // value.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (QScreen* screen = app->primaryScreen()) {
            DotsPerInch = screen->logicalDotsPerInch();
        }
    }
    // The clock and the user name are held as replaceable functions; head() copes with either one
    // being empty.
    Now = [] { return QDateTime::currentDateTime(); };
    UserName = [] { return platform::sysinfo::userName(); };
}

TAEHtortf::~TAEHtortf() = default;

// Converts screen pixels to twips, 1440 to the inch. At 96 dots per inch a pixel is 15 twips, so
// 10 pixels give 150. The bounds keep the rounded value within an int, where the cast would
// otherwise be undefined.
int TAEHtortf::Twips(int pixels) const {
    const double dpi = DotsPerInch > 0 ? DotsPerInch : 96.0;
    const double twips = pixels * 72.0 / dpi * 20.0;
    return static_cast<int>(qBound(-2.0e9, std::round(twips), 2.0e9));
}

// Returns the place of a font in fonts_, adding it at first use. The number is the one that head()
// writes into the font table, so entries must not be reordered or removed between writing a body
// and writing its head.
int TAEHtortf::fontNumber(const QByteArray& name) {
    qsizetype at = -1;
    for (qsizetype k = 0; k < fonts_.size() && at < 0; ++k) {
        if (sameText(fonts_[k], name)) {
            at = k;
        }
    }
    if (at < 0) {
        fonts_.append(name);
        at = fonts_.size() - 1;
    }
    return static_cast<int>(at);
}

int TAEHtortf::colourNumber(quint32 colour) {
    // The top byte is cut off so that colours differing only there share one entry.
    colour &= 0xFFFFFF;
    qsizetype at = colours_.indexOf(colour);
    if (at < 0) {
        colours_.append(colour);
        at = colours_.size() - 1;
    }
    // One is added because the colour table that head() writes begins with an empty entry, number
    // 0, which stands for the reader's automatic colour.
    return static_cast<int>(at) + 1;
}

int TAEHtortf::styleNumber(int styleIndex) {
    qsizetype at = styles_.indexOf(styleIndex);
    if (at < 0) {
        styles_.append(styleIndex);
        at = styles_.size() - 1;
    }
    // Numbers start at 1, and head() gives the style sheet entries the same numbers by writing k +
    // 1.
    return static_cast<int>(at) + 1;
}

// Starts a new document: font and style numbers begin again, list counting returns to 1 and the
// notice about pictures may appear once more. Call it before the first body is converted and not
// again until head() has been built, because the numbers in the body refer to these lists.
void TAEHtortf::resetTables() {
    fonts_.clear();
    styles_.clear();
    counter_ = 1;
    koShown_ = false;
    bookStyles_.reset(LinkedAEHset);
}

QByteArray TAEHtortf::paragraphWords(const TAEHParaStyle& style, bool withListText) {
    QByteArray out;
    appendParagraphWords(out, style, withListText);
    return out;
}

// Writes the full formatting of a paragraph, used both for paragraphs and for style sheet entries.
// Looking up font and colour numbers adds missing ones to the lists, so calling this changes what
// head() will list. The caller writes \pard and the style number first, as \pard would wipe out
// these words.
void TAEHtortf::appendParagraphWords(QByteArray& out, const TAEHParaStyle& style, bool withListText) {
    appendWord(out, "\\f", fontNumber(style.GetFontName()));
    // RTF gives font sizes in half points: size 12 is written as \fs24.
    appendWord(out, "\\fs", 2 * qint64(style.GetSize()));
    appendWord(out, "\\cf", colourNumber(style.GetColor()));
    appendStyleWords(out, style.GetStyle(), !HelpSource);
    out += vertWord(style.GetVertPosition());
    out += alignWord(style.GetAlignment());
    // List hang is a positive distance, while the first line indent of a hanging paragraph is
    // negative.
    const qint64 hang = std::abs(qint64(Twips(style.GetFirstIndent())));
    switch (style.GetNumbering()) {
        case NumberedList:
            appendWord(out, "{\\*\\pn \\pnlvlbody\\pndec\\pnstart1\\pnhang\\pnindent", hang);
            out += "{\\pntxta .}}";
            // The number is also written as plain text for readers that do not know \pn. Style
            // sheet entries pass false here, so they neither carry this text nor use up a number.
            if (withListText) {
                appendWord(out, "{\\pntext ", counter_);
                out += ".\\tab}";
                ++counter_;
            }
            break;
        case BulletList: {
            // A bullet or an unnumbered paragraph ends a numbered list, so the next numbered
            // paragraph starts at 1 again.
            counter_ = 1;
            // Byte b7 is a bullet in the Symbol font, which therefore has to be in the font table
            // even if no text of the book uses it.
            const int symbol = fontNumber("Symbol");
            appendWord(out, "{\\*\\pn\\pnlvlblt\\pnf", symbol);
            appendWord(out, "\\pnstart1\\pnhang\\pnindent", hang);
            out += "{\\pntxtb\\'b7}}";
            if (withListText) {
                appendWord(out, "{\\pntext\\f", symbol);
                out += "\\'b7\\tab}";
            }
            break;
        }
        case 0:
            counter_ = 1;
            break;
        default:
            break;
    }
    // Heights below this limit write no \sl and leave the line spacing to the reader.
    if (style.GetLineHeight() >= -19999) {
        appendWord(out, "\\sl", Twips(style.GetLineHeight()));
    }
    appendWord(out, "\\fi", Twips(style.GetFirstIndent()));
    appendWord(out, "\\li", Twips(style.GetLeftMargin()));
    appendWord(out, "\\ri", Twips(style.GetRightMargin()));
    appendWord(out, "\\sb", Twips(style.GetSpaceAbove()));
    appendWord(out, "\\sa", Twips(style.GetSpaceBelow()));
    out += ' ';
}

// States only the properties in which font differs from written, or all of them if known is false,
// and then brings written up to date. Going from size 10 to 12 with the rest equal gives just
// \fs24 and a space.
void TAEHtortf::writeFontChanges(const RunFont& font, RunFont& written, bool known, QByteArray& out) {
    const qsizetype before = out.size();
    if (!known || !sameText(font.name, written.name)) {
        appendWord(out, "\\f", fontNumber(font.name));
    }
    if (!known || font.size != written.size) {
        appendWord(out, "\\fs", 2 * qint64(font.size));
    }
    if (!known || font.colour != written.colour) {
        appendWord(out, "\\cf", colourNumber(font.colour));
    }
    if (!known || font.style != written.style) {
        appendStyleWords(out, font.style, !HelpSource);
    }
    if (!known || font.vert != written.vert) {
        out += vertWord(font.vert);
    }
    // The space ends the last control word so the following text is not read as part of it. With
    // no word written, a space would show up as text.
    if (out.size() > before) {
        out += ' ';
    }
    if (!known || !(font == written)) {
        written = font;
    }
}

// Handles a paragraph opener: ends the previous paragraph if nothing else has, resets the
// formatting, and writes the style number and full paragraph words. The font found here becomes
// the base from which the run tags of this paragraph start.
void TAEHtortf::paragraph(BodyState& st, QByteArray& out) {
    render::MarkupStream& s = st.s;
    s.skip(3);  // "<Z "
    if (!st.firstParagraph && !st.afterCellEnd) {
        out += "\\par \r\n";
    }
    st.firstParagraph = false;
    st.afterCellEnd = false;
    st.writtenKnown = false;
    out += st.tables.empty() ? "\\pard\\plain " : "\\pard\\intbl";
    const std::optional<qint32> index = render::ReadOpenerStyleIndex(s, bookStyles_);
    // An index that is missing or names no style falls back to style 0.
    const int styleIndex = index && bookStyles_.styleObject(*index) ? *index : 0;
    appendWord(out, "\\s", styleNumber(styleIndex));
    if (!index) {
        out += ' ';
        s.seek(s.find('>') + 1);
        st.paragraphTextStart = out.size();
        return;
    }
    // The base style is set and old overrides are cleared before the opener's letters are read, so
    // nothing leaks in from the previous paragraph.
    st.para.SetBaseStyle(bookStyles_.styleObject(styleIndex));
    st.para.ClearOverrides();
    render::ReadOpenerLetters(s, bookStyles_, st.para);
    s.seek(s.find('>') + 1);
    st.paraFont = RunFont{st.para.GetFontName(), st.para.GetSize(), st.para.GetColor() & 0xFFFFFF,
                          static_cast<quint8>(st.para.GetStyle() & render::StyleBitsMask),
                          static_cast<quint8>(st.para.GetVertPosition())};
    st.run = st.paraFont;
    appendParagraphWords(out, st.para, true);
    // Remembered after the formatting words, so objectMark() can tell by the size of the output
    // whether any text has followed.
    st.paragraphTextStart = out.size();
}

void TAEHtortf::runTag(BodyState& st, QByteArray& out) {
    render::MarkupStream& s = st.s;
    s.skip(3);  // "<Y "
    const render::RunLetters letters = render::ReadRunLetters(s, bookStyles_);
    s.seek(s.find('>') + 1);
    // Each run starts from the paragraph's font, not from the previous run, so a property that a
    // tag leaves out returns to the paragraph's value.
    RunFont font = st.paraFont;
    if (letters.colour) {
        font.colour = static_cast<quint32>(*letters.colour) & 0xFFFFFF;
    }
    if (letters.fontName) {
        font.name = *letters.fontName;
    }
    if (letters.size) {
        font.size = static_cast<int>(*letters.size);
    }
    font.style = letters.styleBits(st.paraFont.style) & render::StyleBitsMask;
    if (letters.vertPosition) {
        font.vert = static_cast<quint8>(*letters.vertPosition & 0x7F);
    }
    st.run = font;
    writeFontChanges(st.run, st.written, st.writtenKnown, out);
    st.writtenKnown = true;
}

// Starts a link in the form the target needs. A stream gets none, a help source gets underlining
// that help compilers read as a link, and ordinary RTF gets a HYPERLINK field, for objects of kind
// 1 only. An open link is closed first, so links do not nest.
void TAEHtortf::openLink(BodyState& st, engine::TAEHoggetto& link, QByteArray& out) {
    closeLink(st, out);
    if (StreamMode) {
        return;
    }
    if (HelpSource) {
        // Help compilers read a single underline as a popup and a double one as a jump.
        const bool popup = link.Kind() == SpecialLinkKind &&
                           link.Record().byteAt(L::specialLink::TargetMode) == PopupWindowCode;
        out += popup ? "\\ul " : "\\uldb ";
        // The target is written after the link's text, so the object must stay alive until
        // closeLink() runs.
        st.helpLink = &link;
        return;
    }
    if (link.Kind() != 1) {
        return;
    }
    out += "{\\field{\\*\\fldinst { HYPERLINK \"" + RtfEscapeName(link.GetTitle(), true) + "\"}}{\\fldrslt ";
    st.linkOpen = true;
    // RTF drops formatting set inside a group when the group closes, so the state from before the
    // field's result is kept for closeLink().
    st.writtenBeforeLink = st.written;
    st.knownBeforeLink = st.writtenKnown;
}

// Ends whichever form of link is open and does nothing if there is none, which lets callers use it
// without checking first.
void TAEHtortf::closeLink(BodyState& st, QByteArray& out) {
    if (st.helpLink) {
        out += helpJump(*st.helpLink);
        st.helpLink = nullptr;
        return;
    }
    if (!st.linkOpen) {
        return;
    }
    out += "}}";
    st.linkOpen = false;
    // What the field's group stated ends with it.
    st.written = st.writtenBeforeLink;
    st.writtenKnown = st.knownBeforeLink;
}

// The end of a help source's jump: underlining off and the jump's target as hidden text.
QByteArray TAEHtortf::helpJump(const engine::TAEHoggetto& link) {
    const QByteArray open = "\\ul0\\uldb0{\\field{\\fldrslt {\\v ";
    const QByteArray quoteClose = "\")}}}";
    switch (link.Kind()) {
        case 0:
        // These kinds jump to a page of the same help file, named by its context id.
        case 3:
            return open + RtfContextId(link.GetTitle(), link.Index()) + "}}} ";
        case 1: {
            const QByteArray target = link.GetTitle();
            const QByteArray lower = target.toLower();
            if (lower.startsWith("http") || lower.startsWith("mailto")) {
                return open + "!ExecFile(\"" + RtfEscapeName(target, true) + quoteClose;
            }
            if (lower.startsWith("run")) {
                // Cuts off the word and the one character after it: "run:tool.exe" leaves
                // "tool.exe".
                return open + "!ExecProgram(\"" + RtfEscapeName(target.mid(4), true) + quoteClose;
            }
            engine::BookLink book;
            if (LinkedAEHset) {
                book = LinkedAEHset->ParseBookLink(target, 0);
            }
            const QFileInfo file(book.file);
            // A link to another book becomes a jump into a help file with the same base name; only
            // the last suffix is replaced, so "guide.v2.xyz" gives "guide.v2.hlp".
            const QByteArray name = (file.completeBaseName() + QStringLiteral(".hlp")).toLocal8Bit();
            return open + "!JumpContext(\"" + RtfEscapeName(name, true) + "\"," + num(book.page) + ")}}}";
        }
        case SpecialLinkKind: {
            const engine::TAEHobjectRecord& r = link.Record();
            const int window = r.byteAt(L::specialLink::TargetMode);
            const QByteArray windowName =
                RtfContextId(r.shortString(L::specialLink::WindowName, L::specialLink::WindowNameCapacity), 0).left(8);
            switch (link.Subtype()) {
                case 1: {
                    const engine::TAEHoggetto* page =
                        LinkedAEHset ? LinkedAEHset->GetObjectById(r.int32At(L::specialLink::Target)) : nullptr;
                    const QByteArray id = page ? RtfContextId(page->GetTitle(), page->Index()) : RtfContextId("", -1);
                    // Help source names the window after the context id, divided by a greater-than
                    // sign.
                    if (window >= 1 && window <= 3) {
                        return open + id + ">" + windowName + "}}}";
                    }
                    return open + id + "}}}";
                }
                case 2:
                    return open + "!CloseWindow(\"" + windowName + quoteClose;
                case 3:
                    return open + "!Search()}}}";
                case 4:
                    return open + "!Prev()}}}";
                case 5:
                    return open + "!Next()}}}";
                default:
                    break;
            }
            break;
        }
        default:
            break;
    }
    // With no target to write, only the underlining is turned off.
    return "\\ul0\\uldb0 ";
}

// The footnotes that open a page of a help source: context id, title, keywords, browse
// sequence.
QByteArray TAEHtortf::helpFootnotes(qint32 page) {
    const engine::TAEHtesto* text = LinkedAEHset ? LinkedAEHset->GetPage(page) : nullptr;
    if (!text) {
        return {};
    }
    const QByteArray title = text->GetTitle();
    const QByteArray escapedTitle = RtfEscapeName(title);
    auto footnote = [](char mark, const QByteArray& body) {
        // The mark is written twice, once in the text and once inside the footnote; help compilers
        // tell the kind of footnote by this character.
        return QByteArray("{\\super ") + mark + "{\\footnote {\\super " + mark + "}{\\field{\\fldrslt " + body +
               "}}}}";
    };
    QByteArray out = "\\ftnbj " + footnote('#', RtfContextId(title, page)) + footnote('$', escapedTitle);
    const engine::TAEHobjectRecord& r = text->Record();
    QList<QByteArray> keywords;
    for (int k = 0; k < L::page::KeywordCount; ++k) {
        const qint32 index = r.int32At(L::page::Keywords + 4 * k);
        // A negative index marks an empty keyword slot, and a number that finds no object is
        // skipped as well.
        const engine::TAEHoggetto* keyword = index >= 0 ? LinkedAEHset->GetObject(KeywordKind, index) : nullptr;
        if (keyword) {
            keywords << RtfEscapeName(keyword->Record().shortString(L::keyword::Name, L::keyword::NameCapacity));
        }
    }
    if (!keywords.isEmpty()) {
        QByteArray list;
        if (TitleKeyword) {
            // Semicolons separate keywords, so those in the title become commas: "Cut; paste" is
            // listed as one keyword, "Cut, paste". The title joins the list only if the page has
            // at least one keyword of its own.
            list = QByteArray(escapedTitle).replace(';', ',') + ';';
        }
        out += footnote('K', list + keywords.join(';'));
    }
    const qint16 group = r.int16At(L::page::Group);
    const qint16 position = r.int16At(L::page::Sequence);
    // A page takes part in browsing if its flag byte is 0 and both numbers are set. Group 2,
    // position 5 gives seq2:5.
    if (r.byteAt(L::page::Flag200) == 0 && group >= 0 && position >= 0) {
        out += footnote('+', RtfEscapeName("seq" + num(group) + ":" + num(position)));
    }
    return out;
}

// Gathers what RtfRowDefinition() needs for one row of the outermost table. st.outerTable must be
// set, and row counts from 0.
QByteArray TAEHtortf::rowDefinition(BodyState& st, int row) {
    const engine::TAEHoggetto& table = *st.outerTable;
    const render::TableSpec grid = render::TableSpecFromRecord(table.Record());
    RtfRowSpec def;
    def.cellGapTwips = Twips(grid.spacing);
    // Tables keep no border width of their own; their outline is a display matter.
    def.borderTwips = 0;
    // The table has to fit between the indents of the paragraph that holds it, not just between
    // the page margins. If that leaves a negative width, 1000 twips are used.
    def.availableWidth = PaperWidth - MarginLeft - MarginRight - st.leftIndent - st.rightIndent;
    if (def.availableWidth < 0) {
        def.availableWidth = 1000;
    }
    def.columns = grid.columns;
    const int columns = static_cast<int>(grid.columns.size());
    const QList<render::TableBackground> backgrounds =
        render::CellBackgrounds(table.ContentBytes(), grid.rows, columns);
    for (int c = 0; c < columns; ++c) {
        // Filled for every column to keep the indexes in step, though only fixed columns read it.
        def.fixedWidthsTwips.append(Twips(grid.columns[c].value));
        // Backgrounds are stored row by row: with 3 columns, column 1 of row 2 is entry 7. Entries
        // past the end of the list count as unshaded.
        const qsizetype at = qsizetype(row) * columns + c;
        const bool shaded =
            at < backgrounds.size() && backgrounds[at].kind == render::TableBackground::Kind::Colour;
        def.cellColours.append(shaded ? colourNumber(backgrounds[at].colour) : 0);
    }
    return RtfRowDefinition(def);
}

// Looks up the object behind a mark and writes what it stands for: a link, the first row of a
// table, or an annotation. A mark whose value cannot be read is skipped up to its closing bracket,
// and one that leads to no object leaves no trace in the output.
void TAEHtortf::objectMark(BodyState& st, QByteArray& out) {
    render::MarkupStream& s = st.s;
    const auto value = MarkValue(st.text, s.pos(), s.end());
    if (!value) {
        s.seek(s.find('>') + 1);
        return;
    }
    s.skip(11);
    engine::TAEHoggetto* object = ResolveMark(*value);
    if (!object) {
        return;
    }
    const int kind = object->Kind();
    if (kind == 0 || kind == 1 || kind == 3 || kind == 10) {
        openLink(st, *object, out);
    } else if (kind == TableKind) {
        if (s.lookingAt("<@>")) {
            return;  // a table shown without its cell texts
        }
        const bool outermost = st.tables.empty();
        const TableGrid grid = TableGridOf(*object);
        st.tables.push(grid.cells, grid.columns);
        // Only the outermost table writes row definitions; one inside it just adds its grid, so
        // that cell ends are counted against the right table. The second test makes sure that
        // push() really left a table open.
        if (outermost && !st.tables.empty()) {
            st.outerTable = object;
            st.outerRow = 0;
            st.leftIndent = Twips(st.para.GetLeftMargin());
            st.rightIndent = Twips(st.para.GetRightMargin());
            // A paragraph that holds nothing but the table ends with the row definition:
            // a paragraph end after it would put an empty line at the top of the first
            // cell. Text before the mark is ended by that paragraph end as usual.
            const bool onlyTheTable = out.size() == st.paragraphTextStart;
            out += rowDefinition(st, 0);
            st.afterCellEnd = onlyTheTable;
        }
    } else if (kind == ShortObjectKind && object->Subtype() == NoteSubtype && st.mode == BodyMode) {
        // If a carriage return lies within the first 50 bytes, the text before it is the author
        // and the note starts two bytes later, past the line feed. "Editor\r\nCheck this" gives
        // the author Editor, the id E and the note "Check this". Otherwise the whole content is
        // the note, under a default author.
        QByteArray content = object->ContentBytes();
        engine::DecodeEntitiesInStream(content);
        const qsizetype cr = content.left(50).indexOf('\r');
        QByteArray author = "Vexo";
        QByteArray note = content;
        if (cr >= 0) {
            author = content.left(cr);
            note = content.mid(cr + 2);
        }
        const QByteArray escapedAuthor = RtfEscapeName(author);
        out += "\\v{\\*\\atnid " + escapedAuthor.left(1).toUpper() + "}{\\*\\atnauthor " + escapedAuthor +
               "}\\chatn {\\*\\annotation \\pard\\plain\\fs20 \\widctlpar{\\chatn }" + RtfEscapeName(note) + "}\\v0 ";
    } else if (kind == PlacementKind && !koShown_) {
        // Pictures are not carried over; said once per conversion, not once per picture.
        koShown_ = true;
        engine::ShowInformation(QStringLiteral("ko"));
    }
}

// Closes one cell and, at the end of a row of the outermost table, the row too. A cell end outside
// a table is skipped.
void TAEHtortf::cellEnd(BodyState& st, QByteArray& out) {
    st.s.skip(3);
    if (st.tables.empty()) {
        return;
    }
    // Asked before closeCell(), since closing the last cell can take the table off the stack.
    if (st.tables.outermost()) {
        out += "\\cell ";
    }
    const OpenTables::CellEnd end = st.tables.closeCell();
    if (end.lastOfRow && end.wasOutermost) {
        out += "\\row ";
        if (end.rowsRemain && st.outerTable) {
            // Every RTF row needs its definition before its cells. The row number is raised first
            // so that the new row gets its own cell colours.
            out += rowDefinition(st, ++st.outerRow);
        }
    }
    st.afterCellEnd = true;
}

// Walks once through the markup and appends RTF to out. Tags go to the handler for their letter,
// and each handler moves the stream past what it has used; a new one must do so too, or the loop
// would stay on the same tag. Text is copied with escapes. Fonts, colours and styles met on the
// way go into the lists that head() writes later.
void TAEHtortf::convertBody(const QByteArray& text, int mode, QByteArray& out) {
    BodyState st(text);
    st.mode = mode;
    render::MarkupStream& s = st.s;
    // Anything before the first tag is passed over.
    s.seek(s.find('<'));
    while (!s.atEnd()) {
        const char c = s.peek();
        if (c != '<') {
            // A stretch of bytes that need no escaping goes out in one piece.
            const char* const begin = text.constData() + s.pos();
            const char* const limit = text.constData() + s.end();
            const char* p = begin;
            // The two bounds on the byte also stop at bytes from 128 up, whether char is signed or
            // not: signed ones are negative and fail the first test, unsigned ones fail the
            // second.
            while (p < limit && *p >= 32 && *p < 126 && *p != '<' && *p != '&' && *p != '\\' && *p != '{' &&
                   *p != '}') {
                ++p;
            }
            if (p > begin) {
                out.append(begin, p - begin);
                s.skip(p - begin);
                continue;
            }
            qsizetype pos = s.pos();
            char ch = c;
            if (c == '&') {
                // Decoded before escaping, because a reference may stand for a brace or a
                // backslash that itself needs a backslash.
                ch = engine::DecodeCharReference(text, pos);
                s.seek(pos);
            } else {
                s.skip(1);
            }
            const auto b = static_cast<unsigned char>(ch);
            if (b == 0) {
                continue;
            }
            if (b < 32 || b >= 126) {
                appendHexByte(out, b);
            } else if (b == '\\' || b == '{' || b == '}') {
                out += '\\';
                out += ch;
            } else {
                out += ch;
            }
            continue;
        }
        switch (s.peek(1)) {
            case 'Z':
                paragraph(st, out);
                break;
            case 'Y':
                runTag(st, out);
                break;
            case '%':
                // Closing a field puts written back to the state before the link, so the current
                // run is compared afresh and whatever differs is stated again.
                closeLink(st, out);
                writeFontChanges(st.run, st.written, st.writtenKnown, out);
                st.writtenKnown = true;
                s.seek(s.find('>') + 1);
                break;
            case '$':
                objectMark(st, out);
                break;
            case 'T':
                cellEnd(st, out);
                break;
            case 'D':
            case 'F':
            case 'R':
                s.seek(DroppedSectionEnd(text, s.pos(), s.end()));
                break;
            default:
                s.seek(s.find('>') + 1);
                break;
        }
    }
    // A link left open by a damaged text is closed, so the document's groups balance.
    closeLink(st, out);
    // The last paragraph has no following opener to end it, so it is ended here.
    out += "\\par \r\n";
}

// Builds everything that stands before the body. It must run after the bodies are converted, since
// only then are the font, colour and style lists complete. It opens the document's outer group but
// does not close it; the caller adds the last brace.
QByteArray TAEHtortf::head() {
    // The style sheet first: its words may name fonts and colours the body did not use.
    QByteArray sheet = "{\\stylesheet";
    for (int k = 0; k < styles_.size(); ++k) {
        const render::StyleObject* style = bookStyles_.styleObject(styles_[k]);
        TAEHParaStyle base(style);
        sheet += "{\\s" + num(k + 1) + " \\widctlpar " + paragraphWords(base, false) + RtfEscapeName(style->name) + ";}";
    }
    sheet += "}";

    QByteArray out = "{\\rtf1\\ansi\\deff0{\\fonttbl";
    for (int k = 0; k < fonts_.size(); ++k) {
        out += "{\\f" + num(k) + familyWords(fonts_[k]) + ' ' + RtfEscapeName(fonts_[k]) + ";}";
    }
    // The lone semicolon is the empty entry number 0. Red is the lowest byte of a colour: 0x0080FF
    // gives red 255, green 128 and blue 0.
    out += "}{\\colortbl;";
    for (const quint32 colour : colours_) {
        out += "\\red" + num(colour & 0xFF) + "\\green" + num((colour >> 8) & 0xFF) + "\\blue" +
               num((colour >> 16) & 0xFF) + ";";
    }
    out += "}";
    out += sheet;
    // Stream output leaves out the information group, as does an export with no book to take it
    // from.
    if (!StreamMode && LinkedAEHset) {
        const engine::TAEHheader& h = LinkedAEHset->Header();
        const QDateTime now = Now ? Now() : QDateTime::currentDateTime();
        out += "{\\info";
        out += "{\\title " + RtfEscapeName(h.shortString(L::header::Title, L::header::TitleCapacity)) + "}";
        out += "{\\author " + RtfEscapeName(h.shortString(L::header::Author, L::header::PersonCapacity)) + "}";
        out += "{\\operator " + RtfEscapeName((UserName ? UserName() : QString()).toLocal8Bit()) + "}";
        out += "{\\*\\copyright " + RtfEscapeName(h.shortString(L::header::Copyright, L::header::PersonCapacity)) +
               "}";
        out += "{\\company " + RtfEscapeName(h.shortString(L::header::Company, L::header::PersonCapacity)) + "}";
        out += "{\\version" + num(h.int32At(L::header::BookVersion)) + "}";
        out += "{\\revtim\\yr" + num(now.date().year()) + "\\mo" + num(now.date().month()) + "\\dy" +
               num(now.date().day()) + "\\hr" + num(now.time().hour()) + "\\min" + num(now.time().minute()) + "}";
        out += "}\\widowctrl";
    }
    out += "\\paperw" + num(PaperWidth) + "\\paperh" + num(PaperHeight) + "\\margt" + num(MarginTop) + "\\margb" +
           num(MarginBottom) + "\\margl" + num(MarginLeft) + "\\margr" + num(MarginRight) + ' ';
    return out;
}

// Converts a piece of markup into a complete document on a device. Source without a single tag
// gives a document with an empty body. The result is false if fewer bytes are written than were
// built.
bool TAEHtortf::ExportStream(const QByteArray& source, QIODevice& target) {
    StreamMode = true;
    resetTables();
    QByteArray body;
    if (source.indexOf('<') >= 0) {
        convertBody(source, BodyMode, body);
    }
    QByteArray document = head();
    document += body;
    document += '}';
    // The closing zero byte is part of the data sent and is counted in the size check.
    document += '\0';
    return target.write(document) == document.size();
}

QByteArray TAEHtortf::pageBody(qint32 page, int mode) {
    QByteArray out;
    // The copy belongs to this function. It is made current while its content is converted and is
    // withdrawn before it is destroyed, so no pointer to it is left behind.
    std::unique_ptr<engine::TAEHtesto> copy = workingCopyOfPage(page);
    if (!copy) {
        return out;
    }
    setCurrent(copy.get());
    if (HelpSource && mode == BodyMode) {
        out += helpFootnotes(page);
    }
    convertBody(copy->MemoryContent(), mode, out);
    setCurrent(nullptr);
    return out;
}

// Finds the header (which is 0) or footer text of a page. A value of -1 in the page means that the
// book's own setting applies. Other values, negative ones included, are returned as they are, and
// callers take a negative result as no text.
qint32 TAEHtortf::resolvedSubText(qint32 page, int which) const {
    if (!LinkedAEHset) {
        return -1;
    }
    const engine::TAEHtesto* text = LinkedAEHset->GetPage(page);
    if (!text) {
        return -1;
    }
    const qint32 own = text->Record().int32At(which == 0 ? L::page::FirstSubText : L::page::SecondSubText);
    if (own != -1) {
        return own;
    }
    return LinkedAEHset->Header().int32At(which == 0 ? L::header::FirstSubText : L::header::SecondSubText);
}

QByteArray TAEHtortf::subTextGroup(qint32 pageOfSubText, int mode) {
    const QByteArray word = mode == HeaderMode ? "{\\header " : "{\\footer ";
    // An empty group is written on purpose: an RTF section without a header or footer takes over
    // that of the section before, and the empty one stops this.
    if (pageOfSubText < 0) {
        return word + "}";
    }
    return word + pageBody(pageOfSubText, mode) + "}";
}

// Writes one page as a document of its own, built wholly in memory. Header and footer are
// converted before the page, as RTF wants them ahead of the section's text; a help source has
// neither.
bool TAEHtortf::ExportPage(qint32 page) {
    StreamMode = false;
    resetTables();
    QByteArray body = "{";
    for (int which = 0; which < 2 && !HelpSource; ++which) {
        const qint32 sub = resolvedSubText(page, which);
        if (sub >= 0) {
            body += subTextGroup(sub, which == 0 ? HeaderMode : FooterMode);
        }
    }
    body += pageBody(page, BodyMode);
    body += "}";
    // The body is finished by now, so head() sees every font, colour and style it uses.
    const QByteArray document = head() + body + "}";
    resetTables();
    QFile file(ExportFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(document) != document.size()) {
        engine::ShowError(QStringLiteral("Error writing file ") + ExportFileName);
        return false;
    }
    return true;
}

// Writes several pages into one document. The head can be built only after the last page, so
// bodies go to a temporary file first and are copied behind the head at the end; this way just one
// page's RTF is held in memory at a time.
bool TAEHtortf::ExportPages(const QList<qint32>& pages) {
    StreamMode = false;
    resetTables();
    const QString work = LinkedAEHset ? LinkedAEHset->GetWorkFolder() : engine::GetTempFolder();
    const QString tempPath = work + QStringLiteral("/rtfBody.tmp");
    QFile temp(tempPath);
    if (!temp.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        engine::ShowError(QStringLiteral("Error writing file ") + tempPath);
        return false;
    }
    bool ok = true;
    bool asked = false;
    qint64 bodyBytes = 0;
    qint32 lastOwn[2] = {0, 0};
    for (int k = 0; k < pages.size() && ok; ++k) {
        const qint32 page = pages[k];
        QByteArray chunk;
        if (k > 0) {
            // Each page becomes a section so that it can have its own header and footer. A help
            // source separates its topics by page breaks instead.
            chunk += HelpSource ? "\\page" : "\\sect\\sectd ";
        }
        const engine::TAEHtesto* stored = LinkedAEHset ? LinkedAEHset->GetPage(page) : nullptr;
        for (int which = 0; which < 2 && !HelpSource; ++which) {
            const qint32 own =
                stored ? stored->Record().int32At(which == 0 ? L::page::FirstSubText : L::page::SecondSubText) : -1;
            // The page's own setting is compared, not the resolved one, because a section keeps
            // its predecessor's header if none is written. For pages with -1, -1 and 7 the group
            // is written for the first and the third. The first page writes its groups whatever
            // lastOwn holds.
            if (k == 0 || own != lastOwn[which]) {
                chunk += subTextGroup(resolvedSubText(page, which), which == 0 ? HeaderMode : FooterMode);
            }
            lastOwn[which] = own;
        }
        reportProgress(k, static_cast<int>(pages.size()), 1);
        processEvents();
        chunk += pageBody(page, BodyMode);
        ok = temp.write(chunk) == chunk.size();
        // Counted here: asking the file its size would flush it after every page.
        bodyBytes += chunk.size();
        // The question comes once, at the first page that takes the body over the limit. Answering
        // No ends the loop with ok still true, so the pages converted so far, this one included,
        // are still written out.
        if (ok && !asked && bodyBytes > LargeExportBytes) {
            asked = true;
            const auto answer = engine::AskYesNo(
                QStringLiteral("File greater than 5Mb: maybe slow to read with common wordprocessors. It may be "
                               "better to export 2-3 page groups, insteadall-in-one. Continue anyway?"));
            if (answer == platform::dialogs::Button::No) {
                break;
            }
        }
    }
    if (!ok) {
        temp.close();
        temp.remove();
        resetTables();
        engine::ShowError(QStringLiteral("Error writing file ") + tempPath);
        return false;
    }
    // Built before resetTables(), which empties the lists it reads.
    const QByteArray documentHead = head();
    resetTables();
    QFile file(ExportFileName);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(documentHead) == documentHead.size();
    temp.seek(0);
    while (written && !temp.atEnd()) {
        const QByteArray block = temp.read(1 << 20);
        // Before the end of the file, an empty block means that reading failed; treating it as an
        // error also keeps the loop from running forever.
        written = !block.isEmpty() && file.write(block) == block.size();
    }
    // Closes the group that head() opened.
    written = written && file.write("}", 1) == 1;
    // The temporary file goes away whether or not the copy worked.
    temp.close();
    temp.remove();
    if (!written) {
        engine::ShowError(QStringLiteral("Error writing file ") + ExportFileName);
        return false;
    }
    return true;
}

}  // namespace convert
