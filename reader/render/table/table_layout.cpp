/*
 * Works out a table's column widths, row heights and cell rectangles by having a TableCellMeasure
 * lay out the cells at trial widths. Layout first finds natural widths for the fixed and rest
 * columns, divides what they leave among the percentage columns, then widens each column to its
 * widest cell and finally places the cells. Grid carries the state between these steps,
 * remembering each cell's last wanted width and resulting size; heights and positions must
 * therefore be read only after the last width change. NeighbourCell is separate index arithmetic
 * for moving from cell to cell.
 */
#include "reader/render/table/table_layout.h"

#include <algorithm>

namespace render {

namespace {

// One cell's state during a layout: the width it was last laid out at (-1: never) and
// the size that layout gave.
struct CellState {
    // Layout never asks for a width below 0, so -1 cannot match a real request and a cell's first
    // layOut is sure to measure.
    int wanted = -1;
    CellExtent extent;
};

class Grid {
public:
    Grid(int rows, int columns, TableCellMeasure& measure)
        : rows_(rows), columns_(columns), measure_(measure), cells_(static_cast<qsizetype>(rows) * columns) {}

    // Cells lie row after row in one list: with 3 columns, cell (1, 2) is at 1 * 3 + 2 = 5. There
    // is no range check here.
    CellState& at(int row, int column) { return cells_[static_cast<qsizetype>(row) * columns_ + column]; }

    // Lays the cell out again only when its wanted width changes; a cell laid out at the
    // same width keeps its size (it is only moved).
    const CellExtent& layOut(int row, int column, int wanted) {
        CellState& cell = at(row, column);
        if (cell.wanted != wanted) {
            CellExtent extent = measure_.LayoutCell(row, column, wanted);
            // The final pass advances by these sizes directly, so a negative one would pull the
            // next cell back over this one.
            extent.width = std::max(extent.width, 0);
            extent.height = std::max(extent.height, 0);
            cell.extent = extent;
            cell.wanted = wanted;
        }
        return cell.extent;
    }

    // Uses the sizes from the latest layouts, so the column's cells must be laid out first. With
    // no rows the result is atLeast.
    int widestInColumn(int column, int atLeast) {
        int widest = atLeast;
        for (int row = 0; row < rows_; ++row) {
            widest = std::max(widest, at(row, column).extent.width);
        }
        return widest;
    }

    int tallestInRow(int row) {
        int tallest = 0;
        for (int column = 0; column < columns_; ++column) {
            tallest = std::max(tallest, at(row, column).extent.height);
        }
        return tallest;
    }

private:
    int rows_;
    int columns_;
    TableCellMeasure& measure_;
    QList<CellState> cells_;
};

bool isPercent(const TableColumn& column) {
    return column.mode == ColumnMode::Percent;
}

}  // namespace

int TableColumnLayout::InnerWidth(int tableWidth, int columnCount, int spacing) {
    // The gaps include both outer edges, hence one more than the columns: width 100, 2 columns and
    // spacing 5 give 100 - 15 = 85. Only a negative result is replaced by 10; exactly 0 stays 0.
    const qint64 inner = static_cast<qint64>(tableWidth) - static_cast<qint64>(columnCount + 1) * spacing;
    return inner < 0 ? 10 : static_cast<int>(std::min<qint64>(inner, INT_MAX));
}

int TableColumnLayout::TableWidth(int available, bool widthInPercent, int percentage, int fixedWidth,
                                  int controlWidth) {
    // The control's own width counts only in this branch; in percent mode both it and the fixed
    // width are ignored.
    if (!widthInPercent) {
        return controlWidth >= 30 ? controlWidth : fixedWidth;
    }
    const int pct = std::clamp(percentage, 0, 100);
    return static_cast<int>(static_cast<qint64>(available) * pct / 100);
}

QList<int> TableColumnLayout::PercentShares(int width, const QList<int>& percents) {
    const qint64 left = std::max(width, 0);
    qint64 total = 0;
    for (int pct : percents) {
        total += std::max(pct, 0);
    }
    QList<int> shares;
    shares.reserve(percents.size());
    qint64 remainders = 0;
    for (int pct : percents) {
        const qint64 p = std::max(pct, 0);
        if (total == 0) {
            // No column asks for any share: nothing to divide.
            shares.append(0);
            continue;
        }
        // Width 5 shared 3:3:3 has a total of 9, and each column gets 15 / 9 = 1 with remainder 6.
        // The remainders run 6, then 12, which exceeds 9 and adds a pixel, leaving 3, then 9,
        // which does not exceed it. The shares are 1, 2, 1, so their sum can end one pixel below
        // the width but never above it.
        qint64 share = left * p / total;
        remainders += left * p % total;
        if (remainders > total) {
            ++share;
            remainders -= total;
        }
        shares.append(static_cast<int>(share));
    }
    return shares;
}

TableLayoutResult TableColumnLayout::Layout(int tableWidth, int spacing, int rows, const QList<TableColumn>& columns,
                                            TableCellMeasure& cells) {
    const int columnCount = static_cast<int>(columns.size());
    rows = std::max(rows, 0);
    spacing = std::max(spacing, 0);
    const int inner = InnerWidth(tableWidth, columnCount, spacing);
    Grid grid(rows, columnCount, cells);

    // Natural widths of the fixed and rest columns: the widest cell at the stored width
    // (fixed) or at 30 pixels (rest).
    QList<int> widths(columnCount, 0);
    bool anyPercent = false;
    for (int c = 0; c < columnCount; ++c) {
        if (isPercent(columns[c])) {
            anyPercent = true;
            continue;
        }
        // A rest column starts at 30 whatever its stored value, so an earlier computed width has
        // no influence.
        const int start = columns[c].mode == ColumnMode::Rest ? 30 : std::max(columns[c].value, 0);
        for (int r = 0; r < rows; ++r) {
            grid.layOut(r, c, start);
        }
        widths[c] = grid.widestInColumn(c, start);
    }

    // What the percentage columns share.
    qint64 others = 0;
    QList<int> percents;
    for (int c = 0; c < columnCount; ++c) {
        if (isPercent(columns[c])) {
            percents.append(columns[c].value);
        } else {
            others += widths[c];
        }
    }
    // Fixed columns may need more than there is: 300 pixels in an inner width of 100 would leave
    // -200, and the percentage columns then share 0.
    const int left = static_cast<int>(std::clamp<qint64>(inner - others, 0, INT_MAX));
    const QList<int> shares = PercentShares(left, percents);

    // First pass, row by row.
    for (int r = 0; r < rows; ++r) {
        int share = 0;
        for (int c = 0; c < columnCount; ++c) {
            // shares has one entry per percentage column, in column order, so its index moves only
            // on those columns and restarts with each row.
            grid.layOut(r, c, isPercent(columns[c]) ? shares[share++] : widths[c]);
        }
    }

    // Second pass, column by column: each column becomes as wide as its widest cell. A
    // rest column is left to the end, unless percentage columns take up the rest.
    int restColumn = -1;
    // Only the first rest column is held back; a further one is handled like a fixed column at its
    // natural width.
    if (!anyPercent) {
        for (int c = 0; c < columnCount && restColumn < 0; ++c) {
            if (columns[c].mode == ColumnMode::Rest) {
                restColumn = c;
            }
        }
    }
    qint64 remaining = inner;
    for (int c = 0; c < columnCount; ++c) {
        if (c == restColumn) {
            continue;
        }
        // A share of 20 holding a 45 pixel word becomes 45 here. The other shares are not reduced
        // in return, so the table can end up wider than tableWidth.
        widths[c] = grid.widestInColumn(c, 0);
        for (int r = 0; r < rows; ++r) {
            // Narrower cells are laid out again at the common width, which lines them up and may
            // change their heights.
            grid.layOut(r, c, widths[c]);
        }
        remaining -= widths[c];
    }
    if (restColumn >= 0) {
        widths[restColumn] = grid.widestInColumn(restColumn, 0);
        // The rest column only ever grows here. With 40 pixels remaining, a column already 70 wide
        // keeps its 70 and the table overflows.
        if (widths[restColumn] < remaining) {
            for (int r = 0; r < rows; ++r) {
                grid.layOut(r, restColumn, static_cast<int>(remaining));
            }
            widths[restColumn] = grid.widestInColumn(restColumn, 0);
        }
    }

    // Final pass: row heights and the cells' places.
    TableLayoutResult result;
    result.columnWidths = widths;
    int x = spacing;
    int y = spacing;
    for (int r = 0; r < rows; ++r) {
        // Heights are final only now, since any later layOut could wrap a text differently.
        const int height = grid.tallestInRow(r);
        QList<QRect> row;
        x = spacing;
        for (int c = 0; c < columnCount; ++c) {
            const int width = grid.at(r, c).extent.width;
            row.append(QRect(x, y, width, height));
            x += width + spacing;
        }
        result.rowHeights.append(height);
        result.cells.append(row);
        y += height + spacing;
    }
    // Without rows the loop above never moved x past the first gap, so the table's width is added
    // up from the columns instead.
    if (rows == 0) {
        for (int c = 0; c < columnCount; ++c) {
            x += widths[c] + spacing;
        }
    }
    // x and y already include the gap after the last column and row, so they are the outer size.
    result.size = QSize(x, y);
    return result;
}

QString TableColumnLayout::ColumnTitle(const TableColumn& column, std::optional<int> computedWidth) {
    switch (column.mode) {
        case ColumnMode::Percent:
            return QString::number(column.value) + QLatin1Char('%');
        case ColumnMode::Rest:
            return computedWidth ? QStringLiteral("* (%1)").arg(*computedWidth) : QStringLiteral("*");
        case ColumnMode::Fixed:
            break;
    }
    return QString::number(column.value);
}

std::optional<CellIndex> NeighbourCell(int rows, int columns, CellIndex from, int direction) {
    if (rows <= 0 || columns <= 0) {
        return std::nullopt;
    }
    // Only directions 1 to 4 depend on this; 5 to 8 name a fixed cell and ignore from.
    const bool inside = from.row >= 0 && from.row < rows && from.column >= 0 && from.column < columns;
    const int linear = from.row * columns + from.column;
    switch (direction) {
        case 1:
            if (!inside || linear == 0) {
                return std::nullopt;
            }
            // Counting cells in reading order makes the wrap automatic: in a grid of 3 columns,
            // (1, 0) is number 3, and number 2 is (0, 2).
            return CellIndex{(linear - 1) / columns, (linear - 1) % columns};
        case 2:
            if (!inside || linear + 1 >= rows * columns) {
                return std::nullopt;
            }
            return CellIndex{(linear + 1) / columns, (linear + 1) % columns};
        case 3:
            if (!inside || from.row == 0) {
                return std::nullopt;
            }
            return CellIndex{from.row - 1, from.column};
        case 4:
            if (!inside || from.row + 1 >= rows) {
                return std::nullopt;
            }
            return CellIndex{from.row + 1, from.column};
        case 5:
            return CellIndex{rows - 1, columns - 1};
        case 6:
        case 8:
            return CellIndex{0, 0};
        case 7:
            return CellIndex{rows - 1, 0};
        default:
            return std::nullopt;
    }
}

}  // namespace render
