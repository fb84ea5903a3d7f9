#pragma once
// The 58-byte frame record of a frame map, held in memory in exactly its stored layout
// (little-endian integers, a short-string name of at most 19 characters).

#include "reader/engine/format/record.h"

#include <QByteArray>

namespace render::frames {

namespace frameRecord {
inline constexpr int Size = 58;
inline constexpr int OwnId = 0;
inline constexpr int ParentId = 4;
inline constexpr int Name = 8;
inline constexpr int NameCapacity = 19;
inline constexpr int Layout = 28;
inline constexpr int LegacyBorderA = 29;
inline constexpr int LegacyBorderB = 30;
inline constexpr int ScrollBars = 31;
inline constexpr int HasChildren = 32;
inline constexpr int Sizeable = 33;
inline constexpr int Page = 34;
inline constexpr int Percent = 38;
inline constexpr int Reserved42 = 42;  // 4 bytes carried unchanged
inline constexpr int SplitterColour = 46;
inline constexpr int Reserved50 = 50;  // 1 byte carried unchanged
inline constexpr int Border = 51;
inline constexpr int Pixels = 52;
inline constexpr int BarSize = 56;
inline constexpr int SizeUnit = 57;
}  // namespace frameRecord

// How a frame sits in its parent (the layout byte).
enum FrameLayout : quint8 {
    ColumnMember = 0,  // top-aligned, sized by height (2 means the same)
    RowMember = 1,     // left-aligned, sized by width (4 means the same)
    ColumnMember2 = 2,
    LastOfColumn = 3,  // fills the rest
    RowMember2 = 4,
    LastOfRow = 5,  // fills the rest
};

enum SizeUnit : quint8 { UnitPercent = 0, UnitPixels = 1, UnitShare = 2 };

// Which create bar a frame offers; also which extent a child's size is taken from.
enum BarMode : quint8 { BarTopOnly = 0, BarLeftOnly = 1, BarBoth = 2, BarNone = 3 };

// Alignment of a frame inside its parent.
enum class FrameAlign { None, Top, Left, Client };

inline constexpr qint32 ButtonFaceColour = static_cast<qint32>(0x8000000F);
inline constexpr qint32 ButtonShadowColour = static_cast<qint32>(0x80000010);

class FrameRecord : public engine::FixedRecord<frameRecord::Size> {
public:
    qint32 ownId() const { return int32At(frameRecord::OwnId); }
    qint32 parentId() const { return int32At(frameRecord::ParentId); }
    QByteArray name() const { return shortString(frameRecord::Name, frameRecord::NameCapacity); }
    void setName(const QByteArray& name) { setShortString(frameRecord::Name, frameRecord::NameCapacity, name); }
    quint8 layout() const { return byteAt(frameRecord::Layout); }
    bool scrollBars() const { return byteAt(frameRecord::ScrollBars) != 0; }
    bool hasChildren() const { return byteAt(frameRecord::HasChildren) != 0; }
    bool sizeable() const { return byteAt(frameRecord::Sizeable) != 0; }
    qint32 page() const { return int32At(frameRecord::Page); }
    qint32 percent() const { return int32At(frameRecord::Percent); }
    qint32 splitterColour() const { return int32At(frameRecord::SplitterColour); }
    quint8 border() const { return byteAt(frameRecord::Border); }
    qint32 pixels() const { return int32At(frameRecord::Pixels); }
    quint8 barSize() const { return byteAt(frameRecord::BarSize); }
    quint8 sizeUnit() const { return byteAt(frameRecord::SizeUnit); }
};

// The record of a new frame: percent 100, 20 pixels, bar size 3, button-face splitter,
// no page, reserved bytes 0.
FrameRecord NewFrameRecord(const QByteArray& name);
// "Frame" followed by six hexadecimal digits.
QByteArray NewFrameName(quint32 number);

// Completes a record read from a map whose records are shorter than 58 bytes.
void CompleteShortRecord(FrameRecord& record);

// The create-bar mode and the alignment a layout byte gives; other values change
// nothing (`BarNone` / `FrameAlign::None` for a new frame).
BarMode BarModeOfLayout(quint8 layout, BarMode unchanged = BarNone);
FrameAlign AlignOfLayout(quint8 layout, FrameAlign unchanged = FrameAlign::None);
// A frame of this layout gets a splitter after it.
bool LayoutHasSplitter(quint8 layout);

}  // namespace render::frames
