#pragma once
// `TInsiemeCornici`: the frame set through which windows show the pages of an open book.
// Each page change builds a new tree of frames (from the page's frame map with
// `ShowNested`, else one frame), gives every leaf its page in two passes (first only
// backgrounds, so that every frame name exists before any page's start-up links run,
// then the pages), and frees the old tree only after the new one stands. What happens
// between pages (history, links, automatic advance) is `FrameSetNavigation`; the page
// windows of the leaves come from `LeafPages` (by default a `TAEHpage` in each leaf).
//
// Page windows, text boxes and object controls reach the frame set through
// `PageFrameSet`, `BoxFrameSet` and `ObjectFrameSet`; their links become the navigation's
// id-carrying requests at once (a box's checked against its page window's generation) and
// are followed from the event loop.

#include "reader/engine/docset/object_views.h"
#include "reader/render/frames/aeh_frame.h"
#include "reader/render/frames/frame_navigation.h"
#include "reader/render/page/page_window.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace engine {
class TAEHset;
class TAEHoggetto;
}  // namespace engine

namespace render::frames {

// The page windows of the leaves; the page window module provides them.
class LeafPages {
public:
    virtual ~LeafPages() = default;
    // First pass: the leaf shows only the background of its page (none: nothing).
    virtual void ShowBackground(TAEHFrame& leaf, engine::TAEHoggetto* page) = 0;
    // Second pass: the page itself.
    virtual void LoadPage(TAEHFrame& leaf, engine::TAEHoggetto* page) = 0;
    // Leaving a page: the leaf's page window lets its page go.
    virtual void UnloadPage(TAEHFrame& leaf) = 0;
    // The page text shown by a text box of the current page.
    virtual engine::TAEHtesto* BoxText(quint64) const { return nullptr; }
};

class TInsiemeCornici : public TAEHFramePanel,
                        public FrameSetPages,
                        public engine::SetView,
                        public render::PageFrameSet {
    Q_OBJECT

public:
    explicit TInsiemeCornici(QWidget* parent = nullptr);
    ~TInsiemeCornici() override;

    // Replaces the page windows of the leaves (tests record them); none: the default.
    void SetLeafPages(LeafPages* pages) { leafPages_ = pages ? pages : defaultLeafPages_.get(); }
    FrameSetNavigation& Navigation() { return *navigation_; }

    engine::TAEHset* LinkedAEHset() const { return navigation_->LinkedAEHset(); }
    // Leaves the old set's list of views (the old set must still exist) and enters the
    // new one's; shows no page.
    void SetLinkedAEHset(engine::TAEHset* set);
    // The frame set's number in its set's list of views, -1 none.
    int ViewNumber() const { return viewNumber_; }
    qint32 MainPageNumber() const { return navigation_->MainPageNumber(); }
    void SetMainPageNumber(qint32 page) { navigation_->SetMainPageNumber(page); }
    qint32 GoBack() { return navigation_->GoBack(); }
    // Shows no page and empties the history.
    void Clear() { navigation_->Clear(); }
    // The book's cover or summary page; answer its number.
    qint32 ShowCoverPage();
    qint32 ShowSummaryPage();
    // Shows the page again from the event loop (-1: the current one), after a Clear.
    void ReloadPage(qint32 page);
    bool ShowNested() const { return showNested_; }
    // Shows the current page again.
    void SetShowNested(bool on);
    void SetReadOnly(bool readOnly) override;
    void SetShowFramesOnly(bool on) override;

    TAEHFrame* TopFrame() const { return top_; }
    // The leaves of the tree, depth first.
    std::vector<TAEHFrame*> Leaves() const;
    TAEHFrame* FindFrameByName(const QByteArray& name) const;
    // The page windows of the leaves, depth first.
    std::vector<render::TAEHpage*> PageWindows() const;
    // The page window whose content box, or a box among its controls, has this id.
    render::TAEHpage* PageOfBox(quint64 boxId) const;
    render::TAEHpage* PageWindowById(quint64 id) const;

    bool ReadOnly() const override { return readOnly_; }
    bool Animated() const override { return animated_; }
    void SetAnimated(bool on) { animated_ = on; }

    // Raised for a book file dropped on a read-only box and for an address outside the
    // program; the owning window carries them out.
    std::function<void(const QString&)> OnDropBook;
    std::function<void(const QString&)> OnOpenExternal;

    // --- PageFrameSet
    engine::TAEHset* DocumentSet() const override { return LinkedAEHset(); }
    engine::TAEHundoIndiciList& PageRegistry() override { return pageRegistry_; }
    int FrameSetNumber() const override { return viewNumber_; }
    quint64 FrameSetId() const override { return navigation_->Id(); }
    bool ActivePreview() const override { return navigation_->ActivePreview(); }
    QWidget* FindFrameByName(const QString& name) override;
    void QueueFollowLink(const render::FollowLinkRequest& request) override;
    void SelectionChanged(quint64) override {}
    void Clicked(quint64) override {}
    void OpenDroppedBook(const QString& path) override;
    void FilesDropped(const QStringList&, quint64) override {}
    void OpenExternal(const QString& target) override;

    // --- ObjectFrameSet
    void FollowLink(QWidget* control, engine::TAEHoggetto* link) override;
    void EditStarted(render::TDragCustomControl*) override {}
    void EditStopped(render::TDragCustomControl*) override {}

    // --- FrameSetPages
    Shown ShowPage(qint32 page) override;
    engine::TAEHtesto* BoxText(quint64 boxId) const override;
    void FocusCurrent() override;

    // --- SetView: the set is cleared or opens another book.
    void ClearForSet() override { Clear(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TAEHFrame* buildTree(engine::TAEHoggetto* page, qint32 pageNumber);
    // The navigation's request for `link` (none: the id `object`) raised by `control`
    // (none: the page's content) of `page`.
    LinkRequest requestFrom(render::TAEHpage& page, QWidget* control, const engine::TAEHoggetto* link,
                            qint32 object) const;
    void freeTop();

    std::unique_ptr<AdvanceTimer> timer_;
    std::unique_ptr<FrameSetNavigation> navigation_;
    std::unique_ptr<LeafPages> defaultLeafPages_;
    LeafPages* leafPages_ = nullptr;
    engine::TAEHundoIndiciList pageRegistry_;
    bool animated_ = true;
    QPointer<TAEHFrame> top_;
    bool showNested_ = true;
    int viewNumber_ = -1;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace render::frames
