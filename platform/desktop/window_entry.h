#pragma once
// The published form of top-level windows: each of our programs keeps one file in the
// per-user runtime folder "tarn-desktop", named by its process id, listing its windows.
// Files of processes that have ended are ignored (and removed when seen).

#include <QImage>
#include <QString>
#include <optional>
#include <vector>

namespace platform::desktop {

// How a window is shown. The numbers are the show commands of a window's placement.
enum class ShowState { Hidden = 0, Normal = 1, Minimised = 2, Maximised = 3 };

struct WindowInfo {
    quint32 handle = 0;  // nonzero, unique among the windows of this user's programs
    QString caption;
    ShowState state = ShowState::Hidden;
    bool visible = false;  // shown (a minimised window is visible too)
    qint64 pid = 0;
    quint32 owner = 0;        // the handle of the published window that owns it, or 0
    bool toolWindow = false;  // a tool window (a palette), which a task bar leaves out
    QString className;        // the window's class name (its widget class unless given)
    QImage largeIcon;         // 32 x 32, null when the window has no icon
    QImage smallIcon;         // 16 x 16, null when the window has no icon
    qint64 activation = 0;    // when it was last shown, raised or activated (monotonic µs)
};

struct ProcessEntry {
    qint64 pid = 0;
    QString startTime;  // the process's start time, so that a reused process id is told apart
    std::vector<WindowInfo> windows;
};

// The folder holding the published files; empty when it cannot be made.
QString desktopFolder();
QString entryFilePath(qint64 pid);

QByteArray encodeEntry(const ProcessEntry& entry);
// Nothing when the bytes are not a well-formed entry.
std::optional<ProcessEntry> decodeEntry(const QByteArray& bytes);

// The start time of a running process as the system records it; empty when no such
// process runs (or it has ended and waits to be reaped).
QString processStartTime(qint64 pid);

// Monotonic microseconds, comparable between processes: activation stamps.
qint64 monotonicMicroseconds();

// The DDE service and topic on which a program answers requests about its windows.
QString requestService(qint64 pid);
inline constexpr const char* kRequestTopic = "windows";

}  // namespace platform::desktop
