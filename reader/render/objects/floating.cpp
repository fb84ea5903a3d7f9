/*
 * Turns an object record into a frame on the page and fills it with a widget made by a
 * process-wide callback. ApplyObject reads the page number and jump flag, registers with the page,
 * sizes the frame and then rebuilds the content; later resizes stretch that content to fit. Page
 * numbers compared on the way up the parent chain, together with a depth limit, decide whether
 * content is made at all.
 */
#include "reader/render/objects/floating.h"

#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/format/layout.h"

namespace render {

namespace L = engine::layout;

namespace {

FloatingFrameMaker& maker() {
    static FloatingFrameMaker made;
    return made;
}

qint32 pageOf(const TMyyVisual* control) {
    const engine::TAEHtesto* text = control->HoldingText();
    return text ? text->Index() : -1;
}

}  // namespace

void SetFloatingFrameMaker(FloatingFrameMaker made) {
    maker() = std::move(made);
}

TMyyFloating::TMyyFloating(QWidget* parent) : TMyyVisual(parent) {}

// The outermost frame counts 0, so the `< MaxNesting` test fills depths 0 to 7 and leaves a frame
// with eight others above it empty.
int TMyyFloating::Nesting() const {
    int depth = 0;
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (qobject_cast<TMyyFloating*>(up)) {
            ++depth;
        }
    }
    return depth;
}

// Each enclosing frame is checked twice, for the page it shows and for the page it lies on.
bool TMyyFloating::ShowsEnclosingPage() const {
    if (page_ == pageOf(this)) {
        return true;
    }
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* frame = qobject_cast<TMyyFloating*>(up)) {
            if (page_ == frame->ShownPage() || page_ == pageOf(frame)) {
                return true;
            }
        }
    }
    return false;
}

void TMyyFloating::RefreshObject() {
    ApplyObject();
}

void TMyyFloating::ApplyObject() {
    if (!object_) {
        return;
    }
    const engine::TAEHobjectRecord& record = object_->Record();
    page_ = record.int32At(L::input::Page);
    autoJump_ = record.byteAt(L::input::AutoJump) != 0;
    // The flag is set only once a page was found, so a later call retries and none registers
    // twice.
    if (!registered_) {
        if (ObjectPage* page = Page()) {
            page->RegisterFloating(this);
            registered_ = true;
        }
    }
    SetAvailableWidth(availableWidth_);
    // The old content goes before the tests, so a record that now names an enclosing page leaves
    // the frame empty.
    delete nested_;
    nested_ = nullptr;
    // A frame showing its own page or an enclosing one would nest without end.
    if (maker() && !ShowsEnclosingPage() && Nesting() < MaxNesting) {
        nested_ = maker()(*this, page_, autoJump_);
        if (nested_) {
            nested_->setGeometry(rect());
            nested_->show();
        }
    }
}

void TMyyFloating::SetAvailableWidth(int width) {
    TMyyVisual::SetAvailableWidth(width);
    if (!object_) {
        return;
    }
    const engine::TAEHobjectRecord& record = object_->Record();
    int w = record.int16At(L::input::Width);
    int h = record.int16At(L::input::Height);
    // With 600 available, a stored width of 50 gives 600 * 50 / 100 = 300. Without a parent the
    // height comes to 0 and is raised to 1 below.
    if (record.byteAt(L::input::SizeInPercent) != 0) {
        const int boxHeight = parentWidget() ? parentWidget()->contentsRect().height() : 0;
        w = availableWidth_ * w / 100;
        h = boxHeight * h / 100;
    }
    resize(qMax(1, w), qMax(1, h));
}

void TMyyFloating::resizeEvent(QResizeEvent* event) {
    TMyyVisual::resizeEvent(event);
    if (nested_) {
        nested_->setGeometry(rect());
    }
}

}  // namespace render
