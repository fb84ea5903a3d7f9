#pragma once
// The page windows of a frame set's leaves: each leaf frame gets a `TFramePage` that
// shows its page and is the page the object controls on it register with (start-up
// links, anchors, independent frames).

#include "reader/render/frames/frame_set.h"
#include "reader/render/objects/object_host.h"
#include "reader/render/page/page_window.h"

namespace render::frames {

class TFramePage : public render::TAEHpage, public render::ObjectPage {
    Q_OBJECT
public:
    explicit TFramePage(QWidget* parent = nullptr) : TAEHpage(parent) {}

    // --- ObjectPage
    void RegisterStartupLink(render::TMyyVisual* control) override;
    void RegisterAnchor(render::TMyyVisual* control) override;
    void RegisterFloating(render::TMyyFloating* control) override;
    void Unregister(render::TMyyVisual* control) override;
};

// Puts a `TFramePage` in every leaf and hands it the leaf's page.
class FramePageWindows : public LeafPages {
public:
    explicit FramePageWindows(TInsiemeCornici& frameSet) : frameSet_(frameSet) {}

    void ShowBackground(TAEHFrame& leaf, engine::TAEHoggetto* page) override;
    void LoadPage(TAEHFrame& leaf, engine::TAEHoggetto* page) override;
    void UnloadPage(TAEHFrame& leaf) override;
    engine::TAEHtesto* BoxText(quint64 boxId) const override;

private:
    TFramePage* pageOf(TAEHFrame& leaf);
    TInsiemeCornici& frameSet_;
};

}  // namespace render::frames
