#pragma once
// `TMyyTable`: a table shown on a page. It is a rich text box that holds a grid of
// further rich text boxes, one per cell; the column layout decides where each cell goes,
// asking the cell boxes how large their text becomes at a width.

#include "reader/render/markup/cell_grid.h"
#include "reader/render/richtext/aeh_box.h"
#include "reader/render/table/table_spec.h"

#include <QImage>

#include <functional>
#include <optional>
#include <vector>

namespace render {

class TMyyTable : public TAEHbox {
    Q_OBJECT
public:
    explicit TMyyTable(QWidget* parent = nullptr);
    ~TMyyTable() override;

    // A background picture as the book gives it for an image index.
    struct Picture {
        QImage image;
        bool paintsOpaquely = false;
    };
    using PictureLookup = std::function<std::optional<Picture>(qint32 index)>;

    // Makes rows × columns cell boxes and gives the table and each cell its background:
    // a colour (red in the low byte), a picture looked up by its index (transparent when
    // the book has none), or transparent.
    void SetTable(const TableSpec& table, const QList<TableBackground>& cellBackgrounds,
                  const PictureLookup& pictures = {});
    // Gives each cell box a copy of its text from the grid, with the table's read-only
    // and locked state; the first layout then always runs.
    void FillCells(const MarkupCellGrid& grid);
    // Lays the grid out for an available width; skipped when the width is unchanged,
    // unless the table is selected or is (or lies inside) the frame set's current control.
    void SetAvailableWidth(int available);
    // The width of the table's frame, drawn while the frame set shows boundaries.
    void SetTableBorder(int width);

    TAEHbox* Cell(int row, int column) const;
    int Rows() const { return spec_.rows; }
    int Columns() const { return static_cast<int>(spec_.columns.size()); }
    const TableLayoutResult& LastLayout() const { return layout_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Measure;
    bool isCurrentControl() const;
    void layOut(int tableWidth);
    void leaveCell(TAEHbox* cell, int edge);

    TableSpec spec_;
    std::vector<std::vector<TAEHbox*>> cells_;  // children of the table
    TableLayoutResult layout_;
    int lastAvailable_ = -1;
    bool layingOut_ = false;
    int border_ = 0;
};

}  // namespace render
