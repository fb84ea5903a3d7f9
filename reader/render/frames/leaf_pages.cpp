/*
 * Gives a leaf frame a page window the first time something is shown or loaded in it, and passes
 * the page calls on to that window. Unloading and text lookup work only with a window that already
 * exists and never create one.
 */
#include "reader/render/frames/leaf_pages.h"

#include "reader/engine/docset/aeh_object.h"

namespace render::frames {

render::TAEHpage* FramePageWindows::pageOf(TAEHFrame& leaf) {
    if (auto* page = qobject_cast<render::TAEHpage*>(leaf.PageWidget())) {
        return page;
    }
    // The frame set's settings are copied only here, when the window is created; a leaf that
    // already holds a page window gets it back unchanged.
    auto* page = new render::TAEHpage(&leaf);
    page->SetFrameSet(&frameSet_);
    page->SetReadOnly(frameSet_.ReadOnly());
    page->SetAnimated(frameSet_.Animated());
    page->SetScrollMode(leaf.ScrollMode());
    if (frameSet_.ShowFramesOnly()) {
        page->SetShowFramesOnly(true);
    }
    leaf.SetPageWidget(page);
    page->show();
    return page;
}

void FramePageWindows::ShowBackground(TAEHFrame& leaf, engine::TAEHoggetto* page) {
    pageOf(leaf)->ShowBackground(page);
}

void FramePageWindows::LoadPage(TAEHFrame& leaf, engine::TAEHoggetto* page) {
    pageOf(leaf)->LoadPage(page);
}

void FramePageWindows::UnloadPage(TAEHFrame& leaf) {
    if (auto* page = qobject_cast<render::TAEHpage*>(leaf.PageWidget())) {
        page->UnloadPage();
    }
}

engine::TAEHtesto* FramePageWindows::BoxText(quint64 boxId) const {
    render::TAEHpage* page = frameSet_.PageOfBox(boxId);
    return page ? page->WorkingCopy() : nullptr;
}

}  // namespace render::frames
