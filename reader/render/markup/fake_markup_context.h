#pragma once
// A markup context without a book, for tests, fuzzing and benchmarks: style objects and
// controls are added by hand, text measures with fixed metrics, and damaged values are
// counted instead of shown.

#include "reader/render/markup/cell_grid.h"
#include "reader/render/markup/markup_context.h"

#include <map>
#include <memory>

namespace render {

class FakeMarkupObject : public MarkupObject {
public:
    FakeMarkupObject(int index, int width, int height) : index_(index), width_(width), height_(height) {}
    int controlIndex() const override { return index_; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    MarkupTable* table() const override { return grid_.get(); }

    std::unique_ptr<MarkupCellGrid> grid_;

private:
    int index_;
    int width_;
    int height_;
};

class FakeMarkupContext : public MarkupContext {
public:
    // Holds the two default styles 0 ("[no style]") and 1 ("[no style intab]"). Text
    // measures with fixed metrics unless another measurer (kept by the caller) is given.
    explicit FakeMarkupContext(const TextMeasurer* measurer = nullptr);

    const StyleObject* styleObject(int index) const override;
    MarkupObject* controlAt(int index) override;
    const TextMeasurer& measurer() const override { return measurer_ ? *measurer_ : fixed_; }
    void reportTruncatedLine(bool asError) override { ++(asError ? truncatedErrors : truncatedInformations); }

    StyleObject& addStyle(const StyleObject& style);
    FakeMarkupObject& addObject(int index, int width, int height);
    MarkupCellGrid& addTable(int index, int rows, int columns, int width = 100, int height = 40);

    int truncatedErrors = 0;
    int truncatedInformations = 0;

private:
    FixedMetricMeasurer fixed_;
    const TextMeasurer* measurer_;
    std::map<int, std::unique_ptr<StyleObject>> styles_;
    std::map<int, std::unique_ptr<FakeMarkupObject>> controls_;
};

}  // namespace render
