/*
 * Supplies the starting values of frame records and the meaning of their layout byte. A new record
 * is filled here before stored bytes are read over it, and a short one is completed afterwards.
 * The layout functions then turn one byte into bar mode, alignment and splitter.
 */
#include "reader/render/frames/frame_record.h"

#include "reader/engine/util/hex_colour.h"

namespace render::frames {

namespace R = frameRecord;

FrameRecord NewFrameRecord(const QByteArray& name) {
    FrameRecord record;
    record.setInt32(R::OwnId, 0);
    record.setInt32(R::ParentId, -1);
    record.setName(name);
    record.setByte(R::Layout, LastOfColumn);
    record.setByte(R::ScrollBars, 1);
    record.setInt32(R::Page, -1);
    record.setInt32(R::Percent, 100);
    record.setInt32(R::SplitterColour, ButtonFaceColour);
    record.setInt32(R::Pixels, 20);
    record.setByte(R::BarSize, 3);
    record.setByte(R::SizeUnit, UnitPercent);
    return record;
}

QByteArray NewFrameName(quint32 number) {
    // The mask keeps the number to six digits, so the name is 11 characters and fits the field;
    // 0x1000001 gives "Frame000001".
    return "Frame" + engine::HexDigits(number & 0xFFFFFF, 6);
}

void CompleteShortRecord(FrameRecord& record) {
    record.setByte(R::SizeUnit, UnitPercent);
    record.setInt32(R::Pixels, 20);
    record.setByte(R::Border, 0);
    record.setByte(R::BarSize, 3);
    record.setInt32(R::SplitterColour, ButtonFaceColour);
    // The old border bytes must be tested before they are cleared below: both 0 means no bar,
    // anything else keeps the bar size of 3.
    if (record.byteAt(R::LegacyBorderA) == 0 && record.byteAt(R::LegacyBorderB) == 0) {
        record.setByte(R::BarSize, 0);
        record.setByte(R::Border, 0);
    }
    record.setByte(R::LegacyBorderA, 0);
    record.setByte(R::LegacyBorderB, 0);
}

BarMode BarModeOfLayout(quint8 layout, BarMode unchanged) {
    switch (layout) {
        case ColumnMember:
        case ColumnMember2:
        case LastOfColumn:
            return BarLeftOnly;
        case RowMember:
        case RowMember2:
        case LastOfRow:
            return BarTopOnly;
        default:
            return unchanged;
    }
}

FrameAlign AlignOfLayout(quint8 layout, FrameAlign unchanged) {
    switch (layout) {
        case ColumnMember:
        case ColumnMember2:
            return FrameAlign::Top;
        case RowMember:
        case RowMember2:
            return FrameAlign::Left;
        // Layouts 3 and 5 both fill the rest; they differ only in the bar mode above.
        case LastOfColumn:
        case LastOfRow:
            return FrameAlign::Client;
        default:
            return unchanged;
    }
}

bool LayoutHasSplitter(quint8 layout) {
    return layout == ColumnMember || layout == RowMember || layout == ColumnMember2 || layout == RowMember2;
}

}  // namespace render::frames
