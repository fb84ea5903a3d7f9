#pragma once
// The page windows of a frame set's leaves: each leaf frame gets a `TAEHpage` that shows
// its page (and is the page its object controls register with).

#include "reader/render/frames/frame_set.h"

namespace render::frames {

// Puts a page window in every leaf and hands it the leaf's page.
class FramePageWindows : public LeafPages {
public:
    explicit FramePageWindows(TInsiemeCornici& frameSet) : frameSet_(frameSet) {}

    void ShowBackground(TAEHFrame& leaf, engine::TAEHoggetto* page) override;
    void LoadPage(TAEHFrame& leaf, engine::TAEHoggetto* page) override;
    void UnloadPage(TAEHFrame& leaf) override;
    engine::TAEHtesto* BoxText(quint64 boxId) const override;

private:
    render::TAEHpage* pageOf(TAEHFrame& leaf);
    TInsiemeCornici& frameSet_;
};

}  // namespace render::frames
