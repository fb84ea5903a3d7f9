#pragma once
// Column layout of a table: how wide each column is, how tall each row is and where each
// cell sits, for a given table width. The cells' texts are laid out by whoever owns them
// (the on-screen table's cell boxes, the printed table's cells); this class only asks
// them, through `TableCellMeasure`, how large a cell becomes at a wanted width.

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace render {

// How a column's width is given: a share of the width left by the other columns, a fixed
// number of pixels, or whatever the other columns leave over.
enum class ColumnMode : quint8 { Percent = 0, Fixed = 1, Rest = 2 };

struct TableColumn {
    ColumnMode mode = ColumnMode::Percent;
    int value = 0;  // percent, pixels, or (rest column) the last computed width
};

// The size a cell's text takes when laid out at a wanted width. The width may exceed the
// wanted one (a long word, a picture); it is never narrower.
struct CellExtent {
    int width = 0;
    int height = 0;
};

class TableCellMeasure {
public:
    virtual ~TableCellMeasure() = default;
    // Lays the text of cell (row, column) out at `wantedWidth` pixels.
    virtual CellExtent LayoutCell(int row, int column, int wantedWidth) = 0;
};

struct TableLayoutResult {
    QList<int> columnWidths;    // the width each column got in this layout
    QList<int> rowHeights;      // the height of each row
    QList<QList<QRect>> cells;  // [row][column]: the cell's place inside the table
    QSize size;                 // the table's own size
};

class TableColumnLayout {
public:
    // The width the columns share: the table width less the spacing around and between
    // them; 10 when the spacing leaves nothing.
    static int InnerWidth(int tableWidth, int columnCount, int spacing);

    // The table width for an available width: the fixed width, or (width in percent) the
    // percentage of the available width, a percentage above 100 counting as 100. A width
    // given to the control itself (30 pixels or more) wins over the fixed width.
    static int TableWidth(int available, bool widthInPercent, int percentage, int fixedWidth, int controlWidth = 0);

    // The widths of percentage columns sharing `width`: each gets width × pct / (sum of
    // pcts), and the rounding remainders, added up from the first column on, give a
    // column one pixel more each time their total exceeds the sum. Percentages of 0 (or
    // below) get nothing; a negative width shares 0.
    static QList<int> PercentShares(int width, const QList<int>& percents);

    // Lays a table of `rows` rows and the given columns out to `tableWidth` with
    // `spacing` pixels around and between the cells.
    static TableLayoutResult Layout(int tableWidth, int spacing, int rows, const QList<TableColumn>& columns,
                                    TableCellMeasure& cells);

    // The title of a column in the column header: "25%", "120", "*", or after a layout
    // "* (87)" for a rest column that got 87 pixels.
    static QString ColumnTitle(const TableColumn& column, std::optional<int> computedWidth = std::nullopt);
};

// A cell of the grid.
struct CellIndex {
    int row = 0;
    int column = 0;
    bool operator==(const CellIndex&) const = default;
};

// The cell next to `from` in a direction: 1 previous (wrapping to the end of the
// previous row), 2 next (wrapping to the start of the next row), 3 one row up, 4 one row
// down, 5 the last cell, 6 and 8 the first cell, 7 the first cell of the last row. None
// when there is no such cell, the grid is empty or `from` lies outside it.
std::optional<CellIndex> NeighbourCell(int rows, int columns, CellIndex from, int direction);

}  // namespace render
