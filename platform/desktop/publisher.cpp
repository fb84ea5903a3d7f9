/*
 * Keeps a list of this program's published windows, mirrors it to a file for other programs, and
 * lets them act on the windows through a request server. One Publisher, made on first use and
 * owned by the application object, holds the list, the server and the file name. Publishing a
 * window starts the server if needed, takes a handle and installs an event filter. After that,
 * window events, requests and destruction update the list or the widget and then rewrite the whole
 * file through write(). The application object must exist before the first call.
 */
#include "platform/desktop/publisher.h"

#include "platform/dde/server.h"
#include "platform/desktop/launch.h"
#include "platform/desktop/publisher_internal.h"
#include "platform/desktop/widget_probe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QIcon>
#include <QPointer>
#include <QSaveFile>
#include <QWidget>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform::desktop {
namespace {

// Handles are numbered per user, from a counter file kept under a lock, so that no two
// windows of any two programs share one; 0 is never given.
quint32 allocateHandle() {
    const QString folder = desktopFolder();
    // Used when there is no folder or the counter file cannot be opened. The first such handle is
    // 0x10001, and it is unique within this process only.
    static quint32 fallback = 0x10000;
    if (folder.isEmpty()) {
        return ++fallback;
    }
    // The lock taken after opening covers both the read and the rewrite, so two programs cannot be
    // handed the same number; closing the descriptor releases it.
    const int fd = ::open(QFile::encodeName(folder + "/next-handle").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return ++fallback;
    }
    ::flock(fd, LOCK_EX);
    // The zeroed buffer is one byte longer than the read, so strtoul finds a terminator. A new,
    // empty file counts as 0, which is raised to 0x10000 (65536), and 65537 is stored for the next
    // caller.
    char text[16] = {};
    const ssize_t read = ::pread(fd, text, sizeof(text) - 1, 0);
    quint32 handle = read > 0 ? static_cast<quint32>(std::strtoul(text, nullptr, 10)) : 0;
    if (handle < 0x10000) {
        handle = 0x10000;  // low numbers look like counts or indexes, not handles
    }
    // Adding 1 to 0xffffffff would give 0, the value that means "no handle", so the count starts
    // again at 0x10000.
    const quint32 next = handle == 0xffffffffU ? 0x10000 : handle + 1;
    const QByteArray nextText = QByteArray::number(next);
    // Truncating first matters when the number gets shorter: 65536 written over 4294967295 would
    // otherwise read back as 6553667295.
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, nextText.constData(), nextText.size(), 0) != nextText.size()) {
        qWarning("Cannot update the window handle counter in %s", qPrintable(folder));
    }
    ::close(fd);
    return handle;
}

// Hidden is tested first because a hidden widget can still carry the minimised or maximised flag.
ShowState stateOf(const QWidget* w) {
    if (!w->isVisible()) return ShowState::Hidden;
    if (w->isMinimized()) return ShowState::Minimised;
    if (w->isMaximized()) return ShowState::Maximised;
    return ShowState::Normal;
}

class Publisher final : public QObject {
public:
    static Publisher& instance() {
        // The QPointer turns null when the application object deletes the publisher, so no
        // dangling pointer is left here.
        static QPointer<Publisher> publisher;
        if (!publisher) {
            publisher = new Publisher;  // owned by the application object
        }
        return *publisher;
    }

    ~Publisher() override {
        // The server goes first because its handlers call into this object.
        server_.reset();
        if (!file_.isEmpty()) QFile::remove(file_);
    }

    quint32 publish(QWidget* window, const WindowAttributes& attributes) {
        // Publishing a known window again changes only its attributes; the handle stays, and no
        // second filter or connection is added.
        if (Entry* known = find(window)) {
            known->attributes = attributes;
            write();
            return known->handle;
        }
        // The server is started before the window is written to the file, so a listed window
        // already has its server set up.
        startServer();
        Entry entry;
        entry.widget = window;
        entry.handle = allocateHandle();
        entry.attributes = attributes;
        entry.activation = monotonicMicroseconds();
        takeIcon(entry);
        entries_.push_back(entry);
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, this, [this](QObject* gone) { forget(gone); });
        write();
        return entry.handle;
    }

    void unpublish(QWidget* window) {
        if (find(window)) {
            window->removeEventFilter(this);
            // Without this, the later destruction of an unpublished widget would still call
            // forget() and rewrite the file.
            disconnect(window, &QObject::destroyed, this, nullptr);
            forget(window);
        }
    }

    quint32 handleOf(const QWidget* window) const {
        for (const Entry& e : entries_) {
            if (e.widget == window) return e.handle;
        }
        return 0;
    }

    // Requests from other programs (over the server) and from this one (directly).
    bool answer(const QString& command) {
        const QStringList words = command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() == 1 && words[0] == QLatin1String("ping")) {
            return true;
        }
        // Everything but "ping" needs a decimal handle as its second word. "restore abc" leaves ok
        // false, and an unknown handle finds no entry; both are refused.
        bool ok = false;
        const quint32 handle = words.size() >= 2 ? words[1].toUInt(&ok) : 0;
        Entry* entry = ok ? findHandle(handle) : nullptr;
        if (!entry || !entry->widget) {
            return false;
        }
        QWidget* w = entry->widget;
        if (words[0] == QLatin1String("restore") && words.size() == 2) {
            // Only the minimised flag is cleared, so a window that was maximised before comes back
            // maximised.
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
            w->show();
            bringToFront(*entry);
        } else if (words[0] == QLatin1String("raise") && words.size() == 2) {
            bringToFront(*entry);
        } else if (words[0] == QLatin1String("show") && words.size() == 3) {
            const int state = words[2].toInt(&ok);
            // The range check comes before the cast, so "show 65536 4" is refused instead of
            // producing a value outside ShowState.
            if (!ok || state < 0 || state > 3) return false;
            applyShowState(w, static_cast<ShowState>(state));
            if (state == int(ShowState::Normal) || state == int(ShowState::Maximised)) bringToFront(*entry);
        } else {
            return false;
        }
        // raise() need not cause an event that the filter handles, so the new activation time is
        // written here, before the request is answered.
        write();
        return true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::WindowActivate:
                if (Entry* e = find(watched)) e->activation = monotonicMicroseconds();
                write();
                break;
            case QEvent::WindowIconChange:
                if (Entry* e = find(watched)) takeIcon(*e);
                write();
                break;
            case QEvent::Hide:
            case QEvent::WindowTitleChange:
            case QEvent::WindowStateChange:
            case QEvent::ParentChange:
                write();
                break;
            default:
                break;
        }
        // Returning false lets the widget handle the event as usual; the filter only observes.
        return false;
    }

private:
    struct Entry {
        QPointer<QWidget> widget;
        quint32 handle = 0;
        WindowAttributes attributes;
        qint64 activation = 0;
        QImage largeIcon;
        QImage smallIcon;
    };

    Publisher() : QObject(QCoreApplication::instance()) {}

    // The pointer is good only until entries_ grows or shrinks, so do not keep it across publish()
    // or forget().
    Entry* find(const QObject* window) {
        for (Entry& e : entries_) {
            if (e.widget == window) return &e;
        }
        return nullptr;
    }
    Entry* findHandle(quint32 handle) {
        for (Entry& e : entries_) {
            if (e.handle == handle) return &e;
        }
        return nullptr;
    }

    void forget(QObject* window) {
        // When destroyed is emitted the QPointer is already null, so comparing addresses would
        // miss the entry; the null test catches it.
        std::erase_if(entries_, [window](const Entry& e) { return e.widget == window || !e.widget; });
        write();
    }

    // The images are kept in the entry so that write(), which runs on every title or state change,
    // need not render the icon again.
    void takeIcon(Entry& entry) {
        const QIcon icon = entry.widget->windowIcon();
        entry.largeIcon = icon.isNull() ? QImage() : icon.pixmap(32, 32).toImage();
        entry.smallIcon = icon.isNull() ? QImage() : icon.pixmap(16, 16).toImage();
    }

    void bringToFront(Entry& entry) {
        entry.widget->raise();
        entry.widget->activateWindow();
        entry.activation = monotonicMicroseconds();
    }

    void startServer() {
        if (server_) return;
        dde::Handlers handlers;
        handlers.execute = [this](const QString& command) { return answer(command); };
        handlers.request = [](const QString& item) -> std::optional<QString> {
            if (item == QLatin1String(kWidgetsItem) && widgetProbeEnabled()) return describeWidgets();
            return std::nullopt;
        };
        server_ = std::make_unique<dde::Server>(requestService(QCoreApplication::applicationPid()),
                                                QString::fromLatin1(kRequestTopic), handlers);
        // A failure is only reported: the windows are still listed in the file, and as server_
        // stays set, later windows do not try again.
        if (!server_->listen()) {
            qWarning("Other programs cannot reach this program's windows: %s", qPrintable(server_->errorString()));
        }
    }

    void write() {
        const qint64 pid = QCoreApplication::applicationPid();
        if (file_.isEmpty()) {
            file_ = entryFilePath(pid);
            // With no path nothing is published, and the next change tries again.
            if (file_.isEmpty()) return;
        }
        if (startTime_.isEmpty()) {
            startTime_ = processStartTime(pid);
        }
        ProcessEntry process;
        process.pid = pid;
        process.startTime = startTime_;
        for (const Entry& e : entries_) {
            if (!e.widget) continue;
            QWidget* w = e.widget;
            WindowInfo info;
            info.handle = e.handle;
            info.caption = w->windowTitle();
            info.state = stateOf(w);
            info.visible = w->isVisible();
            info.pid = pid;
            // The parent may be a widget inside a window, so its top-level window is looked up; an
            // unpublished one gives owner 0.
            info.owner = w->parentWidget() ? handleOf(w->parentWidget()->window()) : 0;
            info.toolWindow = w->windowType() == Qt::Tool;
            info.className = e.attributes.className.isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                              : e.attributes.className;
            info.largeIcon = e.largeIcon;
            info.smallIcon = e.smallIcon;
            info.activation = e.activation;
            process.windows.push_back(std::move(info));
        }
        // QSaveFile replaces the old file only at commit(), so a reader sees either the old list
        // or the complete new one.
        QSaveFile out(file_);
        if (!out.open(QIODevice::WriteOnly) || out.write(encodeEntry(process)) < 0 || !out.commit()) {
            qWarning("Cannot publish this program's windows in %s: %s", qPrintable(file_),
                     qPrintable(out.errorString()));
        }
    }

    std::vector<Entry> entries_;
    std::unique_ptr<dde::Server> server_;
    QString file_;
    QString startTime_;
};

}  // namespace

namespace detail {
// Goes straight to the parser the server uses, without needing the server. With no window
// published, only "ping" succeeds.
bool answerLocally(const QString& command) {
    return Publisher::instance().answer(command);
}
}  // namespace detail

quint32 publishWindow(QWidget* window, const WindowAttributes& attributes) {
    return window ? Publisher::instance().publish(window, attributes) : 0;
}

void unpublishWindow(QWidget* window) {
    if (window) Publisher::instance().unpublish(window);
}

quint32 publishedHandle(const QWidget* window) {
    return window ? Publisher::instance().handleOf(window) : 0;
}

}  // namespace platform::desktop
