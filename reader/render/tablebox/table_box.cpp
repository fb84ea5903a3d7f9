/*
 * Builds a table as a grid of child text boxes, gives them backgrounds and text, and places them
 * for a given width. SetTable must come first, since FillCells indexes the boxes it made;
 * SetAvailableWidth then turns the page's width into a table width and runs the column layout.
 * That layout calls back into the cells through Measure to learn how large their text becomes.
 * Keyboard movement goes the other way: a cell signals that the caret left it, and the table
 * focuses the neighbour.
 */
#include "reader/render/tablebox/table_box.h"

#include <QPainter>
#include <QPaintEvent>

namespace render {

namespace {

constexpr int FilledWidth = 30000;  // no available width equals it, so the first layout runs
// Provisional width a cell has while its text is set; layOut gives it its real geometry later.
constexpr int CellFillWidth = 3000;

// Resets the box to transparent first, so an earlier picture cannot show through and each path
// that sets nothing ends up transparent.
void applyBackground(TAEHbox& box, const TableBackground& background, const TMyyTable::PictureLookup& pictures) {
    box.SetBackgroundPicture({}, false);
    box.SetNoBackground(true);
    if (background.kind == TableBackground::Kind::Colour) {
        box.SetNoBackground(false);
        box.SetBackColor(background.colour);
    } else if (background.kind == TableBackground::Kind::Picture && pictures) {
        // A picture the book lacks leaves the box transparent.
        if (const auto picture = pictures(background.pictureIndex); picture && !picture->image.isNull()) {
            box.SetBackgroundPicture(picture->image, picture->paintsOpaquely);
        }
    }
}

}  // namespace

// Lets the column layout question the real cell boxes. It lives on the stack for one layout and
// only borrows the table.
class TMyyTable::Measure : public TableCellMeasure {
public:
    explicit Measure(TMyyTable& table) : table_(table) {}
    CellExtent LayoutCell(int row, int column, int wantedWidth) override {
        TAEHbox* cell = table_.Cell(row, column);
        if (!cell) {
            // A missing cell reports no extra need: it neither widens its column nor raises its
            // row.
            return {wantedWidth, 0};
        }
        const int height = cell->LayoutForWidth(wantedWidth) + cell->Layout().CellInset();
        // Text that cannot wrap may need more than it was offered: with 97 wanted and 130 needed
        // the answer is 130. It is read after LayoutForWidth, so it belongs to this layout.
        return {std::max(wantedWidth, cell->Layout().NeededWidth()), height};
    }

private:
    TMyyTable& table_;
};

TMyyTable::TMyyTable(QWidget* parent) : TAEHbox(parent) {
    SetCellBox(0);
}

// The cell boxes are child widgets, so QWidget's destructor deletes them; the vectors hold plain
// pointers.
TMyyTable::~TMyyTable() = default;

void TMyyTable::SetTable(const TableSpec& table, const QList<TableBackground>& cellBackgrounds,
                         const PictureLookup& pictures) {
    // Pointers obtained from Cell() before this call are dangling afterwards.
    for (auto& row : cells_) {
        for (TAEHbox* cell : row) {
            delete cell;
        }
    }
    cells_.clear();
    // Stored before the loops because Columns() reads it.
    spec_ = table;
    applyBackground(*this, ClassifyTableBackground(table.background), pictures);
    for (int r = 0; r < table.rows; ++r) {
        std::vector<TAEHbox*> row;
        for (int c = 0; c < Columns(); ++c) {
            auto* cell = new TAEHbox(this);
            cell->SetCellBox(table.cellMarginX);
            // The cells take these settings from the table as it stands now, so they should be set
            // on the table before this call.
            cell->SetPage(Page());
            cell->SetBoxFrameSet(FrameSet());
            cell->SetObjectHost(ObjectHost());  // tables inside cells
            cell->SetBook(BookContext(), BookObjects());
            // Row by row: in a table of two columns, row 1, column 0 is index 2. A list that is
            // too short gives the remaining cells a default background.
            const qsizetype index = static_cast<qsizetype>(r) * Columns() + c;
            applyBackground(*cell, index < cellBackgrounds.size() ? cellBackgrounds[index] : TableBackground{},
                            pictures);
            // The signal carries only the edge, so the lambda remembers which cell sent it.
            connect(cell, &TAEHbox::LeaveCell, this, [this, cell](int edge) { leaveCell(cell, edge); });
            row.push_back(cell);
        }
        cells_.push_back(std::move(row));
    }
    // Forgets the last width, so the new cells are laid out even if the same width comes again.
    lastAvailable_ = -1;
}

void TMyyTable::FillCells(const MarkupCellGrid& grid) {
    for (int r = 0; r < Rows(); ++r) {
        for (int c = 0; c < Columns(); ++c) {
            TAEHbox* cell = cells_[static_cast<size_t>(r)][static_cast<size_t>(c)];
            cell->SetReadOnly(ReadOnly());
            cell->SetLocked(Locked());
            cell->resize(CellFillWidth, cell->height());
            // The box takes over these new paragraph objects, while the grid keeps its own and can
            // fill a table again.
            ParagraphList copy;
            for (const auto& para : grid.cell(r, c)) {
                copy.push_back(std::make_unique<TAEHparag>(*para));
            }
            cell->SetParagraphs(std::move(copy));
        }
    }
    lastAvailable_ = FilledWidth;
}

void TMyyTable::SetAvailableWidth(int available) {
    // Editing a table in use can change its row heights while the width stays the same.
    if (available == lastAvailable_ && !Selected() && !isCurrentControl()) {
        return;
    }
    lastAvailable_ = available;
    layOut(TableColumnLayout::TableWidth(available, spec_.widthInPercent, spec_.widthPercentage, spec_.fixedWidth));
}

void TMyyTable::layOut(int tableWidth) {
    // Measuring and moving cells can cause events that lead back here. A nested call is dropped,
    // as it would replace layout_ while the loops below read it.
    if (layingOut_) {
        return;
    }
    layingOut_ = true;
    Measure measure(*this);
    layout_ = TableColumnLayout::Layout(tableWidth, spec_.spacing, Rows(), spec_.columns, measure);
    // Both limits are checked, so a result with fewer cells than the table leaves the others where
    // they are.
    for (int r = 0; r < Rows() && r < layout_.cells.size(); ++r) {
        for (int c = 0; c < Columns() && c < layout_.cells[r].size(); ++c) {
            cells_[static_cast<size_t>(r)][static_cast<size_t>(c)]->setGeometry(layout_.cells[r][c]);
        }
    }
    resize(layout_.size);
    layingOut_ = false;
}

bool TMyyTable::isCurrentControl() const {
    const BoxFrameSet* frameSet = FrameSet();
    const QWidget* current = frameSet ? frameSet->CurrentControl() : nullptr;
    // The walk goes outwards from the table, so a current control that is one of its own cells
    // does not count.
    for (const QWidget* w = this; current && w; w = w->parentWidget()) {
        if (w == current) {
            return true;
        }
    }
    return false;
}

void TMyyTable::SetTableBorder(int width) {
    // A negative width becomes 0, which paintEvent takes as no frame.
    border_ = std::max(width, 0);
    update();
}

void TMyyTable::paintEvent(QPaintEvent* event) {
    TAEHbox::paintEvent(event);
    const BoxFrameSet* frameSet = FrameSet();
    if (UpdateDepth() > 0 || border_ == 0 || !frameSet || !frameSet->ShowBoundaries() || Locked()) {
        return;
    }
    // A table's frame is raised: light above and left, dark below and right, the
    // opposite of a text box's sunken frame.
    QPainter p(this);
    const QPalette& pal = palette();
    const QColor light = pal.color(QPalette::Light);
    const QColor dark = pal.color(QPalette::Dark);
    // Each pass draws a ring one pixel further in: with border 2 on a 200 × 70 table the rings
    // span 0-199 by 0-69 and 1-198 by 1-68. The dark lines come last and so own the top right and
    // bottom left corners.
    for (int i = 0; i < border_; ++i) {
        const QRect r = rect().adjusted(i, i, -i, -i);
        p.fillRect(r.left(), r.top(), r.width(), 1, light);
        p.fillRect(r.left(), r.top(), 1, r.height(), light);
        p.fillRect(r.left(), r.bottom(), r.width(), 1, dark);
        p.fillRect(r.right(), r.top(), 1, r.height(), dark);
    }
}

TAEHbox* TMyyTable::Cell(int row, int column) const {
    if (row < 0 || row >= Rows() || column < 0 || column >= Columns()) {
        return nullptr;
    }
    return cells_[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

// Finds the sender's place by searching the grid, since a cell box does not know its row and
// column.
void TMyyTable::leaveCell(TAEHbox* cell, int edge) {
    for (int r = 0; r < Rows(); ++r) {
        for (int c = 0; c < Columns(); ++c) {
            if (Cell(r, c) != cell) {
                continue;
            }
            const std::optional<CellIndex> next = NeighbourCell(Rows(), Columns(), {r, c}, edge);
            // At the outer edge there is no neighbour, and the focus stays where it is.
            if (!next) {
                return;
            }
            TAEHbox* target = Cell(next->row, next->column);
            target->setFocus(Qt::OtherFocusReason);
            // Moving back or up lands at the end of the cell's text, forward or down at
            // its start.
            const TextLayout& text = target->Layout();
            if (edge == 1 || edge == 3) {
                const int last = text.Count() - 1;
                if (last >= 0) {
                    // Start and end are the same position, which makes a bare caret with nothing
                    // selected. An empty cell gets the focus alone.
                    target->UpdateSelection(last, text.Paragraph(last).length(), last, text.Paragraph(last).length());
                }
            } else if (text.Count() > 0) {
                target->UpdateSelection(0, 0, 0, 0);
            }
            return;
        }
    }
}

}  // namespace render
