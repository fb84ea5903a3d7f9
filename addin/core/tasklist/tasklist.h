#pragma once
// CTaskList: the desktop's task windows (those a task bar shows) with caption, handle
// and icons; tests whether they answer and brings one to the front. The help link finds
// the running manual reader with it: set Mode, Refresh, then walk Count, Caption, hwnd.
// Entries are numbered 1 to Count; an index outside gives the empty result.
//
// The desktop is reached through TaskDesktop; the program's one (publishedDesktop) lists
// the windows our programs publish (platform/desktop). Every question to another window
// waits at most HungTimeout milliseconds, so a hung program never blocks the add-in: its
// window keeps its old entry or stays out of the list.

#include <QIcon>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace addin {

// One top-level window as the list judges it.
struct TaskWindow {
    quint32 handle = 0;
    bool visible = false;
    bool hasParent = false;
    quint32 owner = 0;
    bool ownerIsTool = false;
    bool tool = false;
    QString className;
};

class TaskDesktop {
public:
    virtual ~TaskDesktop() = default;
    // The top-level windows from the top of the z-order down.
    virtual std::vector<quint32> windowsTopDown() = 0;
    // Nothing when the window no longer exists.
    virtual std::optional<TaskWindow> window(quint32 handle) = 0;
    // The caption; nothing when the window does not answer within the time-out.
    virtual std::optional<QString> caption(quint32 handle, int timeoutMs) = 0;
    // The large and small icon of a window; null icons when it has none or does not answer.
    virtual std::pair<QIcon, QIcon> icons(quint32 handle, int timeoutMs) = 0;
    virtual bool answers(quint32 handle, int timeoutMs) = 0;
    virtual bool minimised(quint32 handle) = 0;
    virtual void restore(quint32 handle, int timeoutMs) = 0;
    virtual void setForeground(quint32 handle, int timeoutMs) = 0;
    virtual quint32 foreground() = 0;
};

// The windows our programs publish.
std::shared_ptr<TaskDesktop> publishedDesktop();

class CTaskList {
public:
    explicit CTaskList(std::shared_ptr<TaskDesktop> desktop = publishedDesktop());

    void setHungTimeout(qint32 milliseconds);  // 0 and below are ignored
    qint32 HungTimeout() const { return hungTimeout_; }
    void setMode(qint32 mode);  // 0 or 1; other values are ignored
    qint32 Mode() const { return mode_; }
    QString Caption(int index) const;
    int Count() const { return count_; }
    quint32 hwnd(int index) const;
    // The entry's icons; without one of its own, the large icon is the system's logo
    // (mode 0) or the application icon (mode 1), the small one the large one.
    QIcon hIcon(int index) const;
    QIcon hIconSm(int index) const;
    // 1 when the entry's window does not answer within HungTimeout, else 0.
    int Status(int index);
    // Chooses the entry by handle when it is not 0, else by index. False, and the entry
    // removed, when its window is no task window any more.
    bool Valid(int index, quint32 handle = 0);
    // Restores a minimised window and brings it to the front; true when it is then the
    // foreground window. An entry without caption is left alone.
    bool Activate(int index, quint32 handle = 0);
    void Refresh();

    // Room in the list: 20 at first, growing by 20.
    int capacity() const { return int(entries_.size()); }

private:
    struct Entry {
        quint32 handle = 0;
        QIcon large;
        QIcon small;
        QString caption;
    };
    static constexpr int kGrowth = 20;

    bool isTaskWindow(quint32 handle);
    void addOrUpdate(quint32 handle);
    void compact();
    int positionOf(int index, quint32 handle) const;  // 0-based, -1 when out of range
    const Entry* entry(int index) const;

    std::shared_ptr<TaskDesktop> desktop_;
    std::vector<Entry> entries_;
    int count_ = 0;
    qint32 mode_ = 0;
    qint32 hungTimeout_ = 500;
    QIcon logoIcon_;
    QIcon applicationIcon_;
    int lastStatus_ = 0;
};

}  // namespace addin
