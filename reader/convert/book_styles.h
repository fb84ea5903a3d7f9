#pragma once
// The paragraph-style objects (kind 17) of a book as the markup readers need them, read
// from their records on first use and kept for the conversion.

#include "reader/render/markup/markup_context.h"
#include "reader/render/measure/text_measurer.h"

#include <map>
#include <memory>

namespace engine {
class TAEHset;
}

namespace convert {

class BookStyles : public render::MarkupContext {
public:
    explicit BookStyles(engine::TAEHset* set = nullptr) : set_(set) {}

    // The style with this index, else style 0, else the built-in default.
    const render::StyleObject* styleObject(int index) const override;
    render::MarkupObject* controlAt(int) override { return nullptr; }
    const render::TextMeasurer& measurer() const override { return measurer_; }
    // Works on another book (or the same one again, reading its styles anew).
    void reset(engine::TAEHset* set) {
        set_ = set;
        styles_.clear();
    }

private:
    engine::TAEHset* set_;
    render::FixedMetricMeasurer measurer_;
    mutable std::map<int, std::unique_ptr<render::StyleObject>> styles_;
};

}  // namespace convert
