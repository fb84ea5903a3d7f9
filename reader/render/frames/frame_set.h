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

class TInsiemeCornici;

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

// Prints a text box for a link whose "onclick" field asks for it; the program registers
// one. Without one such links print nothing.
class TextBoxPrinter {
public:
    virtual ~TextBoxPrinter() = default;
    virtual void PrintTextBox(TInsiemeCornici& frameSet, render::TAEHbox& box) = 0;
};
void SetTextBoxPrinter(TextBoxPrinter* printer);
TextBoxPrinter* CurrentTextBoxPrinter();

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
    // Hands the value to the page windows shown, whose pictures and media stop when it is
    // off, and to the frame sets of their independent frames.
    void SetAnimated(bool on);

    // --- the control in use
    // The control that last had the focus or was selected, or none.
    QWidget* CurrentControlWidget() const { return currentControl_; }
    // Makes `control` current and raises OnSelectionChange; none only forgets.
    void SetCurrentControl(QWidget* control);
    // A box clicked: a different previous box ends its selection mode; the box is kept
    // for arrow-key scrolling while the set is read-only.
    void SetCurrentBox(render::TAEHbox* box);
    render::TAEHbox* ReadOnlyBox() const { return readOnlyBox_; }
    // The text box in use: the first one up from the current control, else the top
    // frame's page when the top frame is a leaf, else the newest page window showing a
    // page with a content box.
    render::TAEHbox* CurrentBox() const;
    // The top frame's page box, else the newest page window showing the main page.
    render::TAEHbox* MainFrameBox() const;
    // The current text box's text attributes; none while a page change is under way.
    render::TAEHTextAttributes* CurrentTextAttributes() const;
    // FocusCurrent, then a current text box leaves its selection mode (true).
    bool FocusCurrentBox();
    // The current control loses the focus and is forgotten.
    void DropFocus();
    // Copies the current text box's selection (or the current control's own copy).
    void CopySelection();
    // Repaints the content of every page window.
    void InvalidatePages();

    // --- in-page search
    render::SearchOptions SearchOptions() const { return searchOptions_; }
    void SetSearchOptions(render::SearchOptions options) { searchOptions_ = options; }
    // From the start of CurrentBox's (MainFrameBox's) page; from the end of the current
    // selection. Answer whether the text was found.
    bool FindInCurrentPage(const QString& text);
    bool FindInMainPage(const QString& text);
    bool FindNextInPage(const QString& text);
    // The caret to the start of CurrentBox's text.
    void ResetCaret();
    // In the page window showing the main page (else CurrentBox's); false when not found.
    bool JumpToAnchor(int anchor);

    // --- temporary view: a page shown in a frame of another page keeps the set
    // read-only and SaveOnExit off until it is switched off.
    bool SaveOnExit() const { return saveOnExit_; }
    void SetSaveOnExit(bool on);
    bool IsShowingTmpFrameSet() const { return showingTmp_; }
    void SetIsShowingTmpFrameSet(bool on);
    // On: refused with a message while the temporary view already shows.
    void SetTemporaryView(bool on);

    // --- showing an object in a frame. Mode 0: the page (or a generated page pointing
    // at another object) in the frame, then its anchor; 1: a page with a map shows its
    // frames inside the frame; other modes show nothing. False when there is no frame.
    bool ShowObjectInFrame(TAEHFrame* frame, engine::TAEHoggetto* object, int anchor, int mode);
    bool ShowObjectInPageFrame(render::TAEHpage* page, engine::TAEHoggetto* object, int anchor, int mode);
    bool ShowObjectInNamedFrame(const QString& name, engine::TAEHoggetto* object, int anchor, int mode);

    std::function<void()> OnSelectionChange;
    // A page control started or stopped being edited.
    std::function<void(QWidget*)> OnEditStart;
    std::function<void(QWidget*)> OnEditStop;
    // Files dropped on an editable box (the box's id).
    std::function<void(const QStringList&, quint64)> OnDropFile;
    // A frame clicked while only the frames are shown.
    std::function<void(TAEHFrame*)> OnClickFrame;
    TAEHFrame* ClickedFrame() const { return clickedFrame_; }

    // --- what the page controls read
    bool AutoJump() const { return navigation_->AutoJump(); }
    void SetAutoJump(bool on) { navigation_->SetAutoJump(on); }  // empties the history
    void SetActivePreview(bool on) { navigation_->SetActivePreview(on); }
    // Frames of text boxes and tables are drawn (true at creation); setting it repaints.
    bool ShowBoundaries() const override { return showBoundaries_; }
    void SetShowBoundaries(bool on);
    // Anchors are shown as icons.
    bool AnchorPreview() const { return anchorPreview_; }
    void SetAnchorPreview(bool on) { anchorPreview_ = on; }
    bool ShowsAnchors() const override { return anchorPreview_; }
    // Copies leave image-map zones out and put only plain text on the clipboard.
    bool Wrapper() const { return wrapper_; }
    void SetWrapper(bool on) { wrapper_ = on; }
    bool WrapperMode() const override { return wrapper_; }

    // Raised for a book file dropped on a read-only box and for an address outside the
    // program; the owning window carries them out.
    std::function<void(const QString&)> OnDropBook;
    std::function<void(const QString&)> OnOpenExternal;
    // The right button on a text box or a page control (the control, the screen point):
    // the owning window shows its pop-up menu for that control.
    std::function<void(QWidget*, const QPoint&)> OnContextMenu;

    // --- PageFrameSet
    engine::TAEHset* DocumentSet() const override { return LinkedAEHset(); }
    engine::TAEHundoIndiciList& PageRegistry() override { return pageRegistry_; }
    int FrameSetNumber() const override { return viewNumber_; }
    quint64 FrameSetId() const override { return navigation_->Id(); }
    bool ActivePreview() const override { return navigation_->ActivePreview(); }
    QWidget* FindFrameByName(const QString& name) override;
    void QueueFollowLink(const render::FollowLinkRequest& request) override;
    const QWidget* CurrentControl() const override { return currentControl_; }
    render::SearchOptions CurrentSearchOptions() const override { return searchOptions_; }
    void SelectionChanged(quint64 boxId) override;
    void Clicked(quint64 boxId) override;
    void OpenDroppedBook(const QString& path) override;
    void FilesDropped(const QStringList& files, quint64 boxId) override;
    void ClickFrame(render::TAEHpage* page) override;
    void OpenExternal(const QString& target) override;
    void ContextMenu(QWidget* control, const QPoint& globalPos) override;

    // --- ObjectFrameSet
    void FollowLink(QWidget* control, engine::TAEHoggetto* link) override;
    void EditStarted(render::TDragCustomControl* control) override;
    void EditStopped(render::TDragCustomControl* control) override;

    // --- FrameSetPages
    Shown ShowPage(qint32 page) override;
    engine::TAEHtesto* BoxText(quint64 boxId) const override;
    void FocusCurrent() override;
    void ForgetCurrentControl() override;
    void PrintBox(const LinkRequest& request) override;

    // --- SetView: the set is cleared or opens another book.
    void ClearForSet() override { Clear(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TAEHFrame* buildTree(engine::TAEHoggetto* page, qint32 pageNumber);
    // The navigation's request for `link` (none: the id `object`) raised by `control`
    // (none: the page's content) of `page`.
    LinkRequest requestFrom(render::TAEHpage& page, QWidget* control, const engine::TAEHoggetto* link,
                            qint32 object) const;
    void freeTop();
    render::TAEHbox* boxById(quint64 boxId) const;
    bool findFrom(render::TAEHbox* box, const QString& text, bool afterSelection);
    // Shows the page of each leaf under `frame` (its own page for a leaf).
    void showLeafPages(TAEHFrame& frame);

    std::unique_ptr<AdvanceTimer> timer_;
    std::unique_ptr<FrameSetNavigation> navigation_;
    std::unique_ptr<LeafPages> defaultLeafPages_;
    LeafPages* leafPages_ = nullptr;
    engine::TAEHundoIndiciList pageRegistry_;
    bool animated_ = true;
    QPointer<TAEHFrame> top_;
    bool showNested_ = true;
    QPointer<QWidget> currentControl_;
    QPointer<render::TAEHbox> readOnlyBox_;
    render::SearchOptions searchOptions_;
    bool saveOnExit_ = false;
    bool showingTmp_ = false;
    bool tmpRequested_ = false;
    bool showBoundaries_ = true;
    bool anchorPreview_ = false;
    bool wrapper_ = false;
    QPointer<TAEHFrame> clickedFrame_;
    struct {
        bool readOnly = false;
        bool saveOnExit = false;
        qint32 page = -1;
    } beforeTmp_;
    int viewNumber_ = -1;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace render::frames
