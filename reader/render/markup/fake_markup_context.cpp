/*
 * Fills and searches two maps keyed by index, one for styles and one for controls; a lookup that
 * finds nothing gives null.
 */
#include "reader/render/markup/fake_markup_context.h"

namespace render {

FakeMarkupContext::FakeMarkupContext(const TextMeasurer* measurer) : measurer_(measurer) {
    StyleObject plain;
    plain.index = 0;
    plain.name = "[no style]";
    plain.fontName = "Times New Roman";
    plain.fontSize = 12;
    addStyle(plain);
    StyleObject inTable = plain;
    inTable.index = 1;
    inTable.name = "[no style intab]";
    addStyle(inTable);
}

const StyleObject* FakeMarkupContext::styleObject(int index) const {
    const auto it = styles_.find(index);
    return it == styles_.end() ? nullptr : it->second.get();
}

MarkupObject* FakeMarkupContext::controlAt(int index) {
    const auto it = controls_.find(index);
    return it == controls_.end() ? nullptr : it->second.get();
}

StyleObject& FakeMarkupContext::addStyle(const StyleObject& style) {
    auto& slot = styles_[style.index];
    // The object lives on the heap, so the returned reference survives later additions. Adding the
    // same index again destroys the old object and ends references to it.
    slot = std::make_unique<StyleObject>(style);
    return *slot;
}

FakeMarkupObject& FakeMarkupContext::addObject(int index, int width, int height) {
    auto& slot = controls_[index];
    slot = std::make_unique<FakeMarkupObject>(index, width, height);
    return *slot;
}

MarkupCellGrid& FakeMarkupContext::addTable(int index, int rows, int columns, int width, int height) {
    FakeMarkupObject& object = addObject(index, width, height);
    // The grid reads its cells through this same context, so cell texts can name the styles and
    // controls added here.
    object.grid_ = std::make_unique<MarkupCellGrid>(*this, rows, columns);
    return *object.grid_;
}

}  // namespace render
