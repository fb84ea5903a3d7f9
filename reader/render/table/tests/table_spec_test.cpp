/*
 * Checks how a stored table record becomes a grid description, and how stored background numbers
 * are sorted into colour, picture or transparent. The records are built in memory by writing
 * values at the layout's own offsets. One classifier serves both the table's background and the
 * cell backgrounds, which arrive as a separate run of little-endian 32-bit numbers.
 */
#include "reader/render/table/table_spec.h"

#include "reader/engine/format/layout.h"

#include <gtest/gtest.h>

#include <QtEndian>

namespace render {
namespace {

namespace L = engine::layout::table;

TEST(TableSpec, ReadsGridFromRecord) {
    engine::TAEHobjectRecord record;
    record.setByte(L::Rows, 3);
    record.setByte(L::Columns, 3);
    record.setByte(L::ColumnModes + 0, 0);
    record.setByte(L::ColumnModes + 1, 1);
    record.setByte(L::ColumnModes + 2, 7);  // unknown mode
    // Widths are 16-bit, so column n sits at byte 2n, while the mode bytes above lie one apart.
    record.setInt16(L::ColumnWidths + 0, 40);
    record.setInt16(L::ColumnWidths + 2, 120);
    record.setInt16(L::ColumnWidths + 4, 60);
    record.setByte(L::CellSpacing, 2);
    record.setByte(L::WidthInPercent, 1);
    record.setByte(L::WidthPercentage, 80);
    record.setInt16(L::FixedWidth, 300);
    record.setInt16(L::CellMarginX, 4);
    record.setInt16(L::CellMarginY, 5);
    record.setInt32(L::Background, 0x3000007);

    const TableSpec table = TableSpecFromRecord(record);
    EXPECT_EQ(table.rows, 3);
    ASSERT_EQ(table.columns.size(), 3);
    EXPECT_EQ(table.columns[0].mode, ColumnMode::Percent);
    EXPECT_EQ(table.columns[0].value, 40);
    EXPECT_EQ(table.columns[1].mode, ColumnMode::Fixed);
    EXPECT_EQ(table.columns[1].value, 120);
    // Mode 7 is neither 0 nor 1 and reads as Fixed, so an unknown mode still yields a usable
    // column.
    EXPECT_EQ(table.columns[2].mode, ColumnMode::Fixed);
    EXPECT_EQ(table.spacing, 2);
    EXPECT_TRUE(table.widthInPercent);
    EXPECT_EQ(table.widthPercentage, 80);
    EXPECT_EQ(table.fixedWidth, 300);
    EXPECT_EQ(table.cellMarginX, 4);
    EXPECT_EQ(table.cellMarginY, 5);
    // 0x3000007 lies in the picture range, and its low 24 bits leave index 7.
    EXPECT_EQ(ClassifyTableBackground(table.background).pictureIndex, 7);
}

TEST(TableSpec, ColumnCountIsCutToTheRecordsRoom) {
    engine::TAEHobjectRecord record;  // filled with 0xFF: 255 columns claimed
    record.setByte(L::Rows, 1);
    // Without the cut, reading modes and widths for 255 columns would run past the room the layout
    // gives them.
    EXPECT_EQ(TableSpecFromRecord(record).columns.size(), L::MaxColumns);
}

TEST(TableBackground, ClassifiesStoredValues) {
    using K = TableBackground::Kind;
    struct Case {
        qint32 value;
        K kind;
        quint32 colour;
        qint32 picture;
    };
    // The values sit at the edges of the ranges. Below 0x2000000 the low 24 bits are the colour,
    // so 0x1ABCDEF gives 0xABCDEF. From 0x3000000 to 0x3FFFFFF they are the picture index. The
    // value just past that range and the negative one are transparent.
    const Case cases[] = {
        {0x0000FF, K::Colour, 0x0000FF, 0}, {0x1ABCDEF, K::Colour, 0xABCDEF, 0},  {0x2000000, K::Transparent, 0, 0},
        {0x3000000, K::Picture, 0, 0},      {0x3FFFFFF, K::Picture, 0, 0xFFFFFF}, {0x4000000, K::Transparent, 0, 0},
        {-1, K::Transparent, 0, 0},
    };
    for (const Case& c : cases) {
        const TableBackground b = ClassifyTableBackground(c.value);
        EXPECT_EQ(b.kind, c.kind) << std::hex << c.value;
        EXPECT_EQ(b.colour, c.colour) << std::hex << c.value;
        EXPECT_EQ(b.pictureIndex, c.picture) << std::hex << c.value;
    }
    // Book colour order: the low byte is red.
    EXPECT_EQ(ClassifyTableBackground(0x0000FF).qColor(), QColor(255, 0, 0));
    EXPECT_EQ(ClassifyTableBackground(0xFF0000).qColor(), QColor(0, 0, 255));
    // A picture background has no colour of its own, which shows as an invalid QColor.
    EXPECT_FALSE(ClassifyTableBackground(0x3000001).qColor().isValid());
}

TEST(TableBackground, CellsBeyondTheContentAreTransparent) {
    QByteArray content(10, '\0');  // two whole values and a torn third
    qToLittleEndian<qint32>(0x00FF00, content.data());
    qToLittleEndian<qint32>(0x3000002, content.data() + 4);
    // Cells are numbered row by row. Cell 2 would need bytes 8 to 11, but the content ends after
    // byte 9.
    const QList<TableBackground> cells = CellBackgrounds(content, 2, 2);
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells[0].kind, TableBackground::Kind::Colour);
    EXPECT_EQ(cells[0].qColor(), QColor(0, 255, 0));
    EXPECT_EQ(cells[1].kind, TableBackground::Kind::Picture);
    EXPECT_EQ(cells[1].pictureIndex, 2);
    EXPECT_EQ(cells[2].kind, TableBackground::Kind::Transparent);
    EXPECT_EQ(cells[3].kind, TableBackground::Kind::Transparent);
    // A negative count yields no cells instead of a negative list size.
    EXPECT_TRUE(CellBackgrounds(content, -1, 5).isEmpty());
}

}  // namespace
}  // namespace render
