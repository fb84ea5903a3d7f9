#include "reader/render/frames/leaf_pages.h"

#include "reader/engine/docset/aeh_object.h"
#include "reader/render/objects/floating.h"
#include "reader/render/objects/visual.h"

namespace render::frames {

void TFramePage::RegisterStartupLink(render::TMyyVisual* control) {
    if (control->Object()) {
        AddStartLink(control, control->Object()->GetId());
    }
}

void TFramePage::RegisterAnchor(render::TMyyVisual* control) {
    if (control->Object()) {
        AddAnchor(control, control->Object()->Index());
    }
}

void TFramePage::RegisterFloating(render::TMyyFloating* control) {
    AddNestedFrameSet(control);
}

void TFramePage::Unregister(render::TMyyVisual* control) {
    RemoveAnchor(control);
    RemoveStartLink(control);
    RemoveNestedFrameSet(control);
}

TFramePage* FramePageWindows::pageOf(TAEHFrame& leaf) {
    if (auto* page = qobject_cast<TFramePage*>(leaf.PageWidget())) {
        return page;
    }
    auto* page = new TFramePage(&leaf);
    page->SetFrameSet(&frameSet_);
    page->SetReadOnly(frameSet_.ReadOnly());
    page->SetAnimated(frameSet_.Animated());
    page->SetScrollMode(leaf.ScrollMode());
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
    if (auto* page = qobject_cast<TFramePage*>(leaf.PageWidget())) {
        page->UnloadPage();
    }
}

engine::TAEHtesto* FramePageWindows::BoxText(quint64 boxId) const {
    render::TAEHpage* page = frameSet_.PageOfBox(boxId);
    return page ? page->WorkingCopy() : nullptr;
}

}  // namespace render::frames
