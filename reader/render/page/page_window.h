#pragma once
// `TAEHpage`: the scrolling window inside a leaf frame that shows one page. It has the
// page's working copy make its content control (the rich text box), keeps the
// registries its controls enter (numbered controls, anchors, start-up links, nested frame
// sets), follows start-up links, jumps to anchors and searches the page's text, table
// cells included.

#include "reader/engine/docset/object_views.h"
#include "reader/engine/docset/undo.h"
#include "reader/render/objects/object_host.h"
#include "reader/render/page/page_search.h"
#include "reader/render/richtext/aeh_box.h"

#include <QAbstractScrollArea>
#include <QPointer>

#include <memory>
#include <vector>

namespace engine {
class TAEHoggetto;
class TAEHset;
class TAEHtesto;
}  // namespace engine

namespace render {

class TAEHbox;
class TAEHpage;
class PageBook;

// What a page window and the controls on it need of the frame set that shows the page.
// The frame set implements it. Links are followed through `ObjectFrameSet::FollowLink`
// (control, link object), which queues a request by ids and generations.
class PageFrameSet : public BoxFrameSet, public ObjectFrameSet {
public:
    // A read-only frame set never edits its controls.
    void EditStarted(TDragCustomControl*) override {}
    void EditStopped(TDragCustomControl*) override {}
    bool Animated() const override { return true; }
    virtual engine::TAEHset* DocumentSet() const = 0;
    // The frame set's page windows, numbered.
    virtual engine::TAEHundoIndiciList& PageRegistry() = 0;
    // The frame set's number in its document set's view registry.
    virtual int FrameSetNumber() const = 0;
    virtual quint64 FrameSetId() const = 0;
    virtual bool ActivePreview() const { return false; }
    virtual SearchOptions CurrentSearchOptions() const { return {}; }
    // A click on a window in frames-only mode.
    virtual void ClickFrame(TAEHpage*) {}
    // A frame set found by name among the frame set's frames (nested sets: after their
    // children); none here.
    virtual QWidget* FindFrameByName(const QString&) { return nullptr; }
};

// `TAEHsfondo`: paints a page's background (its picture tiled over its colour) while a
// frame map is being built.
class TAEHsfondo : public QWidget {
    Q_OBJECT
public:
    TAEHsfondo(QWidget* parent, std::shared_ptr<const QImage> picture, bool pictureOpaque, quint32 colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const QImage> picture_;
    bool opaque_;
    quint32 colour_;
};

// Tiles `picture` over `clip` with its size as the step, from the tile row and column at
// or before the clip's top left; an empty picture draws nothing. The background colour
// fills first when the picture is not opaque. Shared by the page window and its first-pass
// background.
void PaintPageBackground(QPainter& painter, const QRect& clip, const QImage& picture, bool pictureOpaque,
                         quint32 colour, QPoint origin = {});

class TAEHpage : public QAbstractScrollArea,
                 public engine::PageWindow,
                 public BoxPage,
                 public ObjectPage,
                 public FrameSetHolder {
    Q_OBJECT
public:
    static constexpr int ScrollStep = 10;

    explicit TAEHpage(QWidget* parent = nullptr);
    ~TAEHpage() override;

    quint64 Id() const { return id_; }
    // The frame set: the one set here, else the nearest ancestor that is one.
    PageFrameSet* GetFrameSet() const;
    void SetFrameSet(PageFrameSet* frameSet) { frameSet_ = frameSet; }
    int Number() const { return number_; }

    // Shows a page: a registered page through its working copy, anything else (or an
    // empty generated page for none) as it is.
    void LoadPage(engine::TAEHoggetto* page);
    // Shows a generated page that the window keeps until it is unloaded.
    void LoadOwnedPage(std::unique_ptr<engine::TAEHtesto> page);
    void ShowBackground(engine::TAEHoggetto* page);
    void UnloadPage();
    void ForgetPage() { pageObject_ = nullptr; }
    void FollowStartLinks();
    bool JumpToAnchor(int n);

    engine::TAEHoggetto* PageObject() const { return pageObject_; }
    // The page's number in the set; -1 for a generated page or none.
    qint32 PageNumber() const { return pageNumber_; }
    engine::TAEHtesto* WorkingCopy() const { return workingCopy_; }
    bool Generated() const { return generated_; }
    bool Modified() const { return modified_; }
    TAEHbox* ContentBox() const { return box_; }
    PageBook* Book() const { return book_; }
    void SetBook(PageBook* book) { book_ = book; }

    virtual void SetReadOnly(bool readOnly);
    bool ReadOnly() const { return readOnly_; }
    virtual void SetAnimated(bool animated);
    bool Animated() const { return animated_; }
    void SetShowFramesOnly(bool on);
    bool ShowFramesOnly() const { return framesOnly_; }
    void SetScrollMode(int mode);
    int ScrollMode() const { return scrollMode_; }

    // --- registries
    engine::TAEHundoIndiciList& Controls() { return controls_; }
    void AddAnchor(QWidget* control, int anchorNumber);
    void RemoveAnchor(QWidget* control);
    void AddStartLink(QWidget* control);
    void RemoveStartLink(QWidget* control);
    void AddNestedFrameSet(QWidget* frameSet);
    void RemoveNestedFrameSet(QWidget* frameSet);
    int AnchorCount() const { return static_cast<int>(anchors_.size()); }
    int StartLinkCount() const { return static_cast<int>(startLinks_.size()); }
    int NestedFrameSetCount() const { return static_cast<int>(nested_.size()); }
    QWidget* FindFrameInNested(const QString& name) const;

    // --- search
    void BeginSearch();
    void StartAfterSelection(TAEHbox* box, TextPosition selStart, TextPosition selEnd);
    bool FindText(const QString& text);
    // The box that holds the last hit of FindText, or none.
    TAEHbox* LastHitBox() const { return lastHit_; }

    // --- BoxPage
    int ClientWidth() const override;
    int ClientHeight() const override;
    quint32 Generation() const override { return generation_; }
    QPoint ScrollPosition() const override;
    void ScrollBy(int dx, int dy) override;
    void SetScrollRanges(int horizontal, int vertical) override;
    void EnsureVisible(const QRect& rect) override;
    std::optional<LinkInfo> ResolveLink(qint32 link) const override;
    void SetModified(bool modified) override { modified_ = modified; }
    void MakeUndoRecord(TAEHbox& box, const QString& caption) override;

    // --- ObjectPage: anchors take their number from their name field, else their title
    // ("a" and digits, or digits); start-up links and floating frames enter their lists.
    void RegisterStartupLink(TMyyVisual* control) override;
    void RegisterAnchor(TMyyVisual* control) override;
    void RegisterFloating(TMyyFloating* control) override;
    void Unregister(TMyyVisual* control) override;

    // --- FrameSetHolder
    FrameSetLink* HeldFrameSet() override { return GetFrameSet(); }

protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    struct Entry {
        QPointer<QWidget> control;
        qint32 value = 0;  // anchor number
    };
    void placeContent();
    void applyScrollMode();
    void setScrollBarsShown(bool shown);
    void unload(bool emptyUndoList);

    quint64 id_;
    PageFrameSet* frameSet_ = nullptr;
    int number_ = -1;
    engine::TAEHundoIndiciList controls_;
    std::vector<Entry> anchors_;
    std::vector<Entry> startLinks_;
    std::vector<QPointer<QWidget>> nested_;
    engine::TAEHoggetto* pageObject_ = nullptr;
    qint32 pageNumber_ = -1;
    engine::TAEHtesto* workingCopy_ = nullptr;
    std::unique_ptr<engine::TAEHtesto> ownedCopy_;         // a display copy made here
    std::unique_ptr<engine::TAEHoggetto> generatedPage_;  // an empty page made here
    QPointer<TAEHbox> box_;
    PageBook* book_ = nullptr;
    QPointer<TAEHsfondo> background_;
    bool saved_ = false;
    bool generated_ = false;
    bool modified_ = false;
    bool framesOnly_ = false;
    bool readOnly_ = false;
    bool animated_ = true;
    int scrollMode_ = 3;
    quint32 generation_ = 0;
    std::unique_ptr<PageSearch> search_;
    QPointer<TAEHbox> lastHit_;
};

}  // namespace render
