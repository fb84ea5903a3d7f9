#pragma once
// What a rich text box needs from the page window that holds it and from the frame set
// that shows the page. Both are interfaces so that the box can be driven offscreen; the
// page window and frame set implement them.

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace engine {
class TAEHtesto;
}

namespace render {

class MarkupContext;
class TAEHbox;

// A link object as the page's text object resolves a link value.
struct LinkInfo {
    int kind = 0;
    QString description;  // shown as the hint while the mouse is over the link
    QString target;       // the address of a kind-1 link
};

// Following a link never happens inside the click that asked for it: the request is
// queued and carried out later. It names the box and the page by id and by the page's
// generation, so a page replaced in between is recognised and the request dropped.
struct FollowLinkRequest {
    quint64 boxId = 0;
    quint32 pageGeneration = 0;
    qint32 link = -1;

    bool operator==(const FollowLinkRequest&) const = default;
};

class BoxPage {
public:
    virtual ~BoxPage() = default;
    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;
    // Counts up whenever the page shows something else.
    virtual quint32 Generation() const = 0;
    virtual QPoint ScrollPosition() const = 0;
    virtual void ScrollBy(int dx, int dy) = 0;
    // The scroll ranges for a text of this size (the whole height).
    virtual void SetScrollRanges(int horizontal, int vertical) = 0;
    // Scrolls so that the rectangle (box coordinates) is visible.
    virtual void EnsureVisible(const QRect& rect) = 0;
    virtual std::optional<LinkInfo> ResolveLink(qint32 link) const = 0;
    // The page's text was changed by the box (or is about to be, with an undo record
    // named by the caption).
    virtual void SetModified(bool) {}
    virtual void MakeUndoRecord(TAEHbox&, const QString&) {}
};

// The text object a box is loaded from and saved to: the working copy of the page.
class BoxTextObject {
public:
    virtual ~BoxTextObject() = default;
    virtual MarkupContext& Context() = 0;
    // 2 for the current markup; older texts are upgraded before they reach a box.
    virtual int TextVersion() const = 0;
    // The stored texts, each ended by a zero byte; the linked ones are empty when absent.
    virtual QByteArray MainContent() = 0;
    virtual QByteArray LeadingContent() = 0;
    virtual QByteArray TrailingContent() = 0;
    // Replaces the main content and marks it as the current markup.
    virtual void StoreContent(const QByteArray& bytes) = 0;
    // The working copy whose marks the text holds, for converters; none by default.
    virtual engine::TAEHtesto* SourceText() { return nullptr; }
};

class BoxFrameSet {
public:
    virtual ~BoxFrameSet() = default;
    virtual bool Enabled() const { return true; }
    virtual bool ShowBoundaries() const { return false; }
    virtual bool ReadOnly() const { return true; }
    // Copies put only plain text on the clipboard and drops are ignored.
    virtual bool WrapperMode() const { return false; }
    // The control being edited, if any.
    virtual const QWidget* CurrentControl() const { return nullptr; }
    virtual void QueueFollowLink(const FollowLinkRequest& request) = 0;
    virtual void SelectionChanged(quint64 boxId) = 0;
    virtual void Clicked(quint64 boxId) = 0;
    // A book file dropped on a read-only box.
    virtual void OpenDroppedBook(const QString& path) = 0;
    // Files dropped on an editable box.
    virtual void FilesDropped(const QStringList& files, quint64 targetBoxId) = 0;
    // A kind-1 link to an address outside the program, opened by the desktop.
    virtual void OpenExternal(const QString& target) = 0;
    // The right button (or the menu key) asks for the page's menu over `control`.
    virtual void ContextMenu(QWidget* /*control*/, const QPoint& /*globalPos*/) {}
};

// Carries queued link requests out after the event that made them has returned, and
// only while the page they name is still the one shown.
class FollowLinkQueue {
public:
    using IsCurrent = std::function<bool(const FollowLinkRequest&)>;
    using Follow = std::function<void(const FollowLinkRequest&)>;

    FollowLinkQueue(IsCurrent isCurrent, Follow follow);
    ~FollowLinkQueue();
    FollowLinkQueue(const FollowLinkQueue&) = delete;
    FollowLinkQueue& operator=(const FollowLinkQueue&) = delete;

    // Queues the request; it runs from the event loop.
    void Post(const FollowLinkRequest& request);
    // Runs what is queued now (the event loop calls this).
    void Dispatch();
    int Pending() const { return static_cast<int>(pending_.size()); }

private:
    IsCurrent isCurrent_;
    Follow follow_;
    std::vector<FollowLinkRequest> pending_;
    std::shared_ptr<bool> alive_;
};

}  // namespace render
