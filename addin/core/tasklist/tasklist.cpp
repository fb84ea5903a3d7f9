/*
 * Keeps a numbered list of the desktop's task windows and acts on single entries. Refresh drops
 * entries whose window is gone, then asks the TaskDesktop for the windows from the top down,
 * filters them by mode and adds or updates each. The other methods work on that stored list until
 * the next Refresh, so a caller sets the mode and refreshes first. Used entries fill the front of
 * the vector; handle 0 marks one for removal, and compact() closes the gap.
 */
#include "addin/core/tasklist/tasklist.h"

#include "platform/desktop/windows.h"

#include <QApplication>
#include <QPixmap>
#include <QStyle>

namespace addin {
namespace {

class PublishedDesktop : public TaskDesktop {
public:
    std::vector<quint32> windowsTopDown() override {
        std::vector<quint32> handles;
        for (const auto& info : platform::desktop::topLevelWindows()) handles.push_back(info.handle);
        return handles;
    }
    std::optional<TaskWindow> window(quint32 handle) override {
        const auto info = platform::desktop::findWindow(handle);
        if (!info) return std::nullopt;
        // hasParent is always false here, as these are top-level windows; ownerIsTool is filled in
        // below when there is an owner.
        TaskWindow window{info->handle, info->visible, false, info->owner, false, info->toolWindow, info->className};
        if (info->owner != 0) {
            const auto owner = platform::desktop::findWindow(info->owner);
            window.ownerIsTool = owner && owner->toolWindow;
        }
        return window;
    }
    std::optional<QString> caption(quint32 handle, int timeoutMs) override {
        // The ping comes first so that a window that does not answer gives nothing, even though
        // its published caption could still be read.
        if (platform::desktop::ping(handle, timeoutMs) != platform::desktop::Answer::Done) return std::nullopt;
        const auto info = platform::desktop::findWindow(handle);
        if (!info) return std::nullopt;
        return info->caption;
    }
    std::pair<QIcon, QIcon> icons(quint32 handle, int timeoutMs) override {
        const auto info = platform::desktop::findWindow(handle);
        // QPixmap needs a running QGuiApplication; without one the icons stay empty.
        if (!info || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
        const auto icon = [](const QImage& image) {
            return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
        };
        return {icon(info->largeIcon), icon(info->smallIcon)};
    }
    bool answers(quint32 handle, int timeoutMs) override {
        return platform::desktop::ping(handle, timeoutMs) == platform::desktop::Answer::Done;
    }
    bool minimised(quint32 handle) override {
        const auto info = platform::desktop::findWindow(handle);
        return info && info->state == platform::desktop::ShowState::Minimised;
    }
    void restore(quint32 handle, int timeoutMs) override { platform::desktop::restore(handle, timeoutMs); }
    void setForeground(quint32 handle, int timeoutMs) override { platform::desktop::raise(handle, timeoutMs); }
    quint32 foreground() override { return platform::desktop::foregroundWindow(); }
};

QIcon standardIcon(QStyle::StandardPixmap which) {
    // Styles belong to QApplication, so a program without widgets gets an empty icon.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return {};
    return QApplication::style()->standardIcon(which);
}

}  // namespace

std::shared_ptr<TaskDesktop> publishedDesktop() {
    return std::make_shared<PublishedDesktop>();
}

CTaskList::CTaskList(std::shared_ptr<TaskDesktop> desktop)
    : desktop_(std::move(desktop)),
      entries_(kGrowth),
      logoIcon_(standardIcon(QStyle::SP_ComputerIcon)),
      applicationIcon_(standardIcon(QStyle::SP_TitleBarMenuButton)) {}

void CTaskList::setHungTimeout(qint32 milliseconds) {
    if (milliseconds >= 1) hungTimeout_ = milliseconds;
}

void CTaskList::setMode(qint32 mode) {
    if (mode == 0 || mode == 1) mode_ = mode;
}

const CTaskList::Entry* CTaskList::entry(int index) const {
    // Callers count from 1 and the vector from 0. The limit is count_, not the vector's size,
    // because unused room lies behind the last entry.
    return index >= 1 && index <= count_ ? &entries_[size_t(index - 1)] : nullptr;
}

QString CTaskList::Caption(int index) const {
    const Entry* e = entry(index);
    return e ? e->caption : QString();
}

quint32 CTaskList::hwnd(int index) const {
    const Entry* e = entry(index);
    return e ? e->handle : 0;
}

QIcon CTaskList::hIcon(int index) const {
    const Entry* e = entry(index);
    if (!e) return {};
    if (!e->large.isNull()) return e->large;
    return mode_ == 0 ? logoIcon_ : applicationIcon_;
}

QIcon CTaskList::hIconSm(int index) const {
    const Entry* e = entry(index);
    if (!e) return {};
    return e->small.isNull() ? hIcon(index) : e->small;
}

int CTaskList::Status(int index) {
    const Entry* e = entry(index);
    if (!e) return 0;
    lastStatus_ = desktop_->answers(e->handle, hungTimeout_) ? 0 : 1;
    return lastStatus_;
}

// A handle other than 0 wins and the index is then ignored, even when the handle is not found.
int CTaskList::positionOf(int index, quint32 handle) const {
    if (handle != 0) {
        for (int i = 0; i < count_; ++i) {
            if (entries_[size_t(i)].handle == handle) return i;
        }
        return -1;
    }
    return index >= 1 && index <= count_ ? index - 1 : -1;
}

bool CTaskList::Valid(int index, quint32 handle) {
    const int position = positionOf(index, handle);
    if (position < 0) return false;
    if (isTaskWindow(entries_[size_t(position)].handle)) return true;
    // Removal moves the later entries up by one: when entry 2 goes, the old entry 3 becomes 2, so
    // a caller walking the list must not step on after it.
    entries_[size_t(position)].handle = 0;
    compact();
    return false;
}

bool CTaskList::Activate(int index, quint32 handle) {
    const int position = positionOf(index, handle);
    if (position < 0) return false;
    const Entry& e = entries_[size_t(position)];
    if (e.caption.isEmpty()) return false;
    // Restored first, so that the window brought to the front is not still minimised.
    if (desktop_->minimised(e.handle)) desktop_->restore(e.handle, hungTimeout_);
    desktop_->setForeground(e.handle, hungTimeout_);
    // Asks the desktop again, since the request to come to the front may not have been followed.
    return desktop_->foreground() == e.handle;
}

// Moves the kept entries forward in their order: handles 5, 0, 7 become 5, 7 and count_ drops from
// 3 to 2. The places left over are cleared to release their icons, and the capacity stays.
void CTaskList::compact() {
    int kept = 0;
    for (int i = 0; i < count_; ++i) {
        if (entries_[size_t(i)].handle != 0) {
            if (kept != i) entries_[size_t(kept)] = std::move(entries_[size_t(i)]);
            ++kept;
        }
    }
    for (int i = kept; i < count_; ++i) entries_[size_t(i)] = Entry{};
    count_ = kept;
}

// Known windows keep their place and new ones are added behind them, so the order is not the
// z-order after the first call. An entry goes here only when its window no longer exists; Valid
// applies the full test.
void CTaskList::Refresh() {
    for (int i = 0; i < count_; ++i) {
        Entry& e = entries_[size_t(i)];
        if (e.handle != 0 && !desktop_->window(e.handle)) e.handle = 0;
    }
    compact();
    for (quint32 handle : desktop_->windowsTopDown()) {
        if (isTaskWindow(handle)) addOrUpdate(handle);
    }
}

bool CTaskList::isTaskWindow(quint32 handle) {
    const auto w = desktop_->window(handle);
    if (!w || !w->visible || w->hasParent) return false;
    // Mode 0 also takes windows owned by a tool window; mode 1 takes only windows without an
    // owner, and refuses a tool window only when its class is Progman.
    if (mode_ == 0) {
        return (w->owner == 0 || w->ownerIsTool) && !w->tool;
    }
    if (w->owner != 0) return false;
    return !w->tool || w->className.left(255) != QLatin1String("Progman");
}

void CTaskList::addOrUpdate(quint32 handle) {
    const int found = positionOf(0, handle);
    const std::optional<QString> caption = desktop_->caption(handle, hungTimeout_);
    if (!caption || caption->isEmpty()) return;  // a hung window keeps its old entry
    const auto w = desktop_->window(handle);
    // An owned window shows its owner's icons, while the handle and caption remain its own.
    const quint32 iconWindow = w && w->owner != 0 ? w->owner : handle;
    auto [large, small] = desktop_->icons(iconWindow, hungTimeout_);
    // Grown before the reference below is taken, because resizing can move the entries. With 20 of
    // 20 used, the vector grows to 40 and the new entry goes to position 20.
    if (found < 0 && count_ == int(entries_.size())) entries_.resize(entries_.size() + kGrowth);
    Entry& e = entries_[size_t(found >= 0 ? found : count_)];
    if (found < 0) ++count_;
    e = Entry{handle, std::move(large), std::move(small), *caption};
}

}  // namespace addin
