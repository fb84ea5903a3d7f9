/*
 * Tests the table layout with a fake measurer in place of real text, so that expected widths and
 * heights can be worked out by hand. FakeCells answers LayoutCell from a map of cell sizes, and
 * the pct, fixed and rest helpers build the columns. The tests cover the sharing of percentages,
 * whole layouts, table widths, column titles and moves between cells.
 */
#include "reader/render/table/table_layout.h"

#include <gtest/gtest.h>

#include <map>

namespace render {
namespace {

// A cell that wraps a text of `textWidth` pixels into lines of 10 pixels and cannot get
// narrower than its widest unbreakable piece (`minWidth`).
struct FakeCell {
    int minWidth = 0;
    int textWidth = 0;
};

// Keeps the measurer's promise that a cell is never narrower than asked, which the column passes
// of Layout build on.
class FakeCells : public TableCellMeasure {
public:
    std::map<std::pair<int, int>, FakeCell> cells;
    // Counts real measurements, so a test can tell whether the layout asked for any.
    int calls = 0;

    CellExtent LayoutCell(int row, int column, int wantedWidth) override {
        ++calls;
        // Looking up a missing cell inserts an empty one, so a test lists only the cells that
        // matter.
        const FakeCell cell = cells[{row, column}];
        const int width = std::max(wantedWidth, cell.minWidth);
        // Rounds up to whole lines: 150 pixels of text at width 50 give (150 + 49) / 50 = 3. An
        // empty text still takes one line, and width 0 must not reach the division.
        const int lines = width > 0 ? std::max(1, (cell.textWidth + width - 1) / width) : 1;
        return {width, lines * 10};
    }
};

TableColumn pct(int value) {
    return {ColumnMode::Percent, value};
}
TableColumn fixed(int value) {
    return {ColumnMode::Fixed, value};
}
// The value is left at 0 because Layout starts a rest column from 30 pixels regardless.
TableColumn rest() {
    return {ColumnMode::Rest, 0};
}

TEST(TablePercentShares, SplitsWithRemaindersCarriedForward) {
    struct Case {
        int width;
        QList<int> percents;
        QList<int> expected;
    };
    // In the last case -20 counts as 0, so the total is 40 and the second column gets 100 * 40 /
    // 40 = 100.
    const Case cases[] = {
        {100, {33, 33, 33}, {33, 33, 33}},                         // remainders reach 99 but never exceed it
        {101, {30, 70}, {30, 70}},                                 // remainders add up to exactly 100
        {5, {3, 3, 3}, {1, 2, 1}},                                 // second remainder passes the total: one pixel more
        {100, {50, 0, 50}, {50, 0, 50}},   {100, {0, 0}, {0, 0}},  // nothing asked for: no division by zero
        {-40, {50, 50}, {0, 0}},  // the others took more than there is: no negative widths
        {100, {-20, 40}, {0, 100}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TableColumnLayout::PercentShares(c.width, c.percents), c.expected)
            << "width " << c.width << " percents " << c.percents.size();
    }
}

TEST(TableColumnLayout, ColumnWidthsForMixedModes) {
    struct Case {
        const char* name;
        int tableWidth;
        int spacing;
        QList<TableColumn> columns;
        std::map<std::pair<int, int>, FakeCell> cells;
        QList<int> widths;
    };
    // Some results worked through: with spacing 3, 109 - 9 leaves 100 to split 30 to 70. A rest
    // column beside a percentage keeps its 30, and the percentage column takes the other 270 of
    // 300. Width 5 with spacing 4 gives 5 - 12 = -7, replaced by 10, so each half gets 5.
    const Case cases[] = {
        {"three thirds", 100, 0, {pct(33), pct(33), pct(33)}, {}, {33, 33, 33}},
        {"spacing taken off first", 109, 3, {pct(30), pct(70)}, {}, {30, 70}},
        {"fixed column grows for a wide picture", 400, 0, {fixed(50), pct(100)}, {{{0, 0}, {120, 0}}}, {120, 280}},
        {"rest column takes what is left", 220, 5, {fixed(40), rest()}, {}, {40, 165}},
        {"rest column is ordinary beside percentages", 300, 0, {pct(50), rest()}, {}, {270, 30}},
        {"rest column keeps a wider text", 100, 0, {fixed(60), rest()}, {{{0, 1}, {70, 0}}}, {60, 70}},
        {"narrower than the spacing", 5, 4, {pct(50), pct(50)}, {}, {5, 5}},
        {"all percentages zero", 200, 2, {pct(0), pct(0)}, {{{0, 0}, {12, 0}}}, {12, 0}},
        {"fixed wider than the table", 100, 0, {fixed(300), pct(50)}, {}, {300, 0}},
        {"percentage column widened by a long word", 100, 0, {pct(20), pct(80)}, {{{1, 0}, {45, 0}}}, {45, 80}},
    };
    for (const Case& c : cases) {
        FakeCells cells;
        cells.cells = c.cells;
        // Two rows are laid out even where a case describes a cell in only one of them, so the
        // plain cell must follow the width of the wide one.
        const TableLayoutResult result = TableColumnLayout::Layout(c.tableWidth, c.spacing, 2, c.columns, cells);
        EXPECT_EQ(result.columnWidths, c.widths) << c.name;
        for (int w : result.columnWidths) {
            EXPECT_GE(w, 0) << c.name;
        }
        // Cells of one column line up, and each row's cells share its height.
        ASSERT_EQ(result.cells.size(), 2) << c.name;
        for (int col = 0; col < c.columns.size(); ++col) {
            EXPECT_EQ(result.cells[0][col].x(), result.cells[1][col].x()) << c.name;
            EXPECT_EQ(result.cells[0][col].width(), c.widths[col]) << c.name;
            EXPECT_EQ(result.cells[1][col].width(), c.widths[col]) << c.name;
        }
    }
}

TEST(TableColumnLayout, PlacesCellsRowByRowWithSpacing) {
    FakeCells cells;
    cells.cells[{0, 1}] = {0, 150};  // three lines at 50 pixels
    cells.cells[{1, 0}] = {0, 10};
    // The inner width is 102 - 12 = 90, exactly the two fixed columns, so neither has to grow.
    const TableLayoutResult result =
        TableColumnLayout::Layout(4 + 40 + 4 + 50 + 4, 4, 2, {fixed(40), fixed(50)}, cells);
    // Stops the test here on failure, since the next lines index into the rows.
    ASSERT_EQ(result.cells.size(), 2);
    // This cell has a single line of 10 but takes the row's height of 30 from its neighbour.
    EXPECT_EQ(result.cells[0][0], QRect(4, 4, 40, 30));
    EXPECT_EQ(result.cells[0][1], QRect(48, 4, 50, 30));
    // The second row starts at 4 + 30 + 4 = 38.
    EXPECT_EQ(result.cells[1][0], QRect(4, 38, 40, 10));
    EXPECT_EQ(result.cells[1][1], QRect(48, 38, 50, 10));
    EXPECT_EQ(result.rowHeights, (QList<int>{30, 10}));
    // The height is 38 + 10 and the closing gap of 4, which makes 52.
    EXPECT_EQ(result.size, QSize(102, 52));
}

TEST(TableColumnLayout, StoredColumnsAreNotChangedByALayout) {
    const QList<TableColumn> columns = {fixed(50), pct(100)};
    FakeCells wide;
    wide.cells[{0, 0}] = {120, 0};
    // The 120 pixel cell widens the fixed column, leaving 400 - 120 = 280 for the percentage
    // column. The widening shows only in the result.
    EXPECT_EQ(TableColumnLayout::Layout(400, 0, 1, columns, wide).columnWidths, (QList<int>{120, 280}));
    // Without the picture the next layout starts from the stored 50 again.
    FakeCells plain;
    EXPECT_EQ(TableColumnLayout::Layout(400, 0, 1, columns, plain).columnWidths, (QList<int>{50, 350}));
}

TEST(TableColumnLayout, EmptyGridsAreHarmless) {
    FakeCells cells;
    const TableLayoutResult noRows = TableColumnLayout::Layout(100, 2, 0, {pct(50), fixed(20)}, cells);
    EXPECT_TRUE(noRows.cells.isEmpty());
    EXPECT_EQ(noRows.columnWidths.size(), 2);
    // With no rows there is no cell to ask about, so the measurer must stay untouched.
    EXPECT_EQ(cells.calls, 0);
    const TableLayoutResult noColumns = TableColumnLayout::Layout(100, 2, 3, {}, cells);
    // Rows without columns are still reported, each with height 0.
    EXPECT_EQ(noColumns.rowHeights, (QList<int>{0, 0, 0}));
}

TEST(TableColumnLayout, TableWidthFromAvailableWidth) {
    struct Case {
        int available;
        bool inPercent;
        int percentage;
        int fixedWidth;
        int controlWidth;
        int expected;
    };
    // The values 40 and 29 lie on either side of the 30 pixels from which a control's width
    // counts.
    const Case cases[] = {
        {400, true, 50, 999, 0, 200},   {400, true, 150, 999, 0, 400},  // above 100 counts as 100
        {400, false, 50, 250, 0, 250},  {400, false, 50, 250, 40, 40},  // the control's own width wins
        {400, false, 50, 250, 29, 250},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TableColumnLayout::TableWidth(c.available, c.inPercent, c.percentage, c.fixedWidth, c.controlWidth),
                  c.expected);
    }
    EXPECT_EQ(TableColumnLayout::InnerWidth(100, 2, 5), 85);
    // The gaps need 15 of the 10 pixels, so the substitute width of 10 is returned.
    EXPECT_EQ(TableColumnLayout::InnerWidth(10, 2, 5), 10);
}

TEST(TableColumnLayout, ColumnTitles) {
    EXPECT_EQ(TableColumnLayout::ColumnTitle(pct(25)), "25%");
    EXPECT_EQ(TableColumnLayout::ColumnTitle(fixed(120)), "120");
    EXPECT_EQ(TableColumnLayout::ColumnTitle(rest()), "*");
    // The number in brackets comes from the argument, not from the column's stored value.
    EXPECT_EQ(TableColumnLayout::ColumnTitle(rest(), 87), "* (87)");
}

TEST(TableNeighbourCell, DirectionsInATwoByThreeGrid) {
    struct Case {
        CellIndex from;
        int direction;
        std::optional<CellIndex> expected;
    };
    // Besides the wraps at row ends, this covers a start outside the grid, (5, 0), and an unknown
    // direction, 9; both give no cell.
    const Case cases[] = {
        {{0, 1}, 1, CellIndex{0, 0}}, {{1, 0}, 1, CellIndex{0, 2}}, {{0, 0}, 1, std::nullopt},
        {{0, 2}, 2, CellIndex{1, 0}}, {{1, 2}, 2, std::nullopt},    {{1, 1}, 3, CellIndex{0, 1}},
        {{0, 1}, 3, std::nullopt},    {{0, 2}, 4, CellIndex{1, 2}}, {{1, 2}, 4, std::nullopt},
        {{0, 0}, 5, CellIndex{1, 2}}, {{1, 2}, 6, CellIndex{0, 0}}, {{1, 2}, 8, CellIndex{0, 0}},
        {{0, 2}, 7, CellIndex{1, 0}}, {{5, 0}, 2, std::nullopt},    {{0, 0}, 9, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NeighbourCell(2, 3, c.from, c.direction), c.expected)
            << c.from.row << "," << c.from.column << " dir " << c.direction;
    }
    // Direction 5 ignores the start cell, so only the check for an empty grid can give no cell
    // here.
    EXPECT_EQ(NeighbourCell(0, 3, {0, 0}, 5), std::nullopt);
}

}  // namespace
}  // namespace render
