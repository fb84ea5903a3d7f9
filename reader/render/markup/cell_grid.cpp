/*
 * Keeps a table's cell texts in one vector, row after row, and moves them between markup and
 * paragraphs. Cells come into being either by reading or on the first writable access; until then
 * the grid counts as not loaded and is written as the bare mark "<@>".
 */
#include "reader/render/markup/cell_grid.h"

namespace render {

MarkupCellGrid::MarkupCellGrid(MarkupContext& context, int rows, int columns)
    : context_(context), rows_(qMax(rows, 0)), columns_(qMax(columns, 0)) {}

const ParagraphList& MarkupCellGrid::cell(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_ || !loaded_) {
        return none_;
    }
    // Row 1, column 2 of a three-column grid is entry 1 * 3 + 2 = 5.
    return cells_[static_cast<size_t>(row * columns_ + column)];
}

ParagraphList& MarkupCellGrid::cell(int row, int column) {
    if (!loaded_) {
        cells_.resize(static_cast<size_t>(rows_ * columns_));
        loaded_ = true;
    }
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) {
        none_.clear();
        return none_;
    }
    return cells_[static_cast<size_t>(row * columns_ + column)];
}

void MarkupCellGrid::readCells(MarkupStream& stream, const PasteTranslation* translation, bool readOnly, bool locked) {
    if (reading_) {
        return;
    }
    reading_ = true;
    readOnly_ = readOnly;
    locked_ = locked;
    std::vector<ParagraphList> cells(static_cast<size_t>(rows_ * columns_));
    for (ParagraphList& cell : cells) {
        if (stream.atEnd()) {
            // The cells not reached stay empty, so the grid keeps its full size even when the text
            // ends early.
            break;
        }
        ReadParagraphs(stream, cell, MainText, context_, translation);
    }
    cells_ = std::move(cells);
    loaded_ = true;
    reading_ = false;
}

void MarkupCellGrid::readNoCells() {
    if (!reading_) {
        cells_.clear();
        loaded_ = false;
    }
}

std::vector<const ParagraphList*> MarkupCellGrid::cellTexts() const {
    std::vector<const ParagraphList*> texts;
    for (const ParagraphList& cell : cells_) {
        texts.push_back(&cell);
    }
    return texts;
}

void MarkupCellGrid::writeCells(QByteArray& out) const {
    if (!loaded_ || writing_) {
        out.append("<@>");
        return;
    }
    writing_ = true;
    for (const ParagraphList& cell : cells_) {
        WriteText(out, cell);
        out.append("<T>");
    }
    writing_ = false;
}

}  // namespace render
