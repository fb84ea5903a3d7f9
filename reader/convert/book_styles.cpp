/*
 * Looks up a book's paragraph styles by index, turning a record into a style object on first use
 * and answering from the cache afterwards.
 */
#include "reader/convert/book_styles.h"

#include "reader/engine/docset/aeh_set.h"

namespace convert {

namespace {
constexpr int StyleKind = 17;
}

const render::StyleObject* BookStyles::styleObject(int index) const {
    auto found = styles_.find(index);
    if (found != styles_.end()) {
        return found->second.get();
    }
    const engine::TAEHoggetto* object = set_ ? set_->GetObject(StyleKind, index) : nullptr;
    if (!object || object->IsDeleted()) {
        // Index 0 must stop here with the default, or the fallback would call itself without end.
        return index == 0 ? &render::DefaultStyleObject() : styleObject(0);
    }
    auto style = std::make_unique<render::StyleObject>(render::StyleObject::fromRecord(index, object->Record()));
    const render::StyleObject* result = style.get();
    styles_.emplace(index, std::move(style));
    return result;
}

}  // namespace convert
