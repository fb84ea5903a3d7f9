#pragma once
// The cell texts of a table as paragraphs: rows × columns texts that follow the table's
// object mark. The table control keeps one to read and write its cells.

#include "reader/render/markup/paragraph.h"

namespace render {

class MarkupCellGrid : public MarkupTable {
public:
    MarkupCellGrid(MarkupContext& context, int rows, int columns);

    void readCells(MarkupStream& stream, const PasteTranslation* translation, bool readOnly, bool locked) override;
    void readNoCells() override;
    void writeCells(QByteArray& out) const override;
    std::vector<const ParagraphList*> cellTexts() const override;

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    // Whether cell texts were read (false for a table marked "<@>").
    bool hasCells() const { return loaded_; }
    // The cell's paragraphs; empty outside the grid.
    const ParagraphList& cell(int row, int column) const;
    ParagraphList& cell(int row, int column);
    bool readOnly() const { return readOnly_; }
    bool locked() const { return locked_; }

private:
    MarkupContext& context_;
    int rows_;
    int columns_;
    std::vector<ParagraphList> cells_;
    ParagraphList none_;
    bool loaded_ = false;
    bool readOnly_ = true;
    bool locked_ = false;
    // A damaged text may name the table again inside its own cells: such a mark is
    // neither read nor written as cells a second time.
    bool reading_ = false;
    mutable bool writing_ = false;
};

}  // namespace render
