/*
 * Lists the published windows by reading the files afresh on each call, and sends requests to the
 * programs behind them. topLevelWindows flattens and sorts what runningPrograms accepts, and both
 * findWindow and foregroundWindow search that list. The request functions only word a command;
 * send looks the window up and either answers in this process or opens a DDE conversation. Nothing
 * is cached, so a handle found by one call may be gone at the next.
 */
#include "platform/desktop/windows.h"

#include "platform/dde/client.h"
#include "platform/desktop/publisher_internal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>

namespace platform::desktop {
namespace {

// The published windows of every running program. Files of ended programs are removed
// on the way; damaged files are left alone and skipped.
std::vector<ProcessEntry> runningPrograms() {
    std::vector<ProcessEntry> programs;
    const QString folder = desktopFolder();
    if (folder.isEmpty()) {
        return programs;
    }
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        bool numeric = false;
        // Drops the five characters of ".json", so "1234.json" gives 1234; names that are not a
        // positive number are passed over.
        const qint64 pid = QStringView(name).chopped(5).toLongLong(&numeric);
        if (!numeric || pid <= 0) {
            continue;
        }
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        auto entry = decodeEntry(file.readAll());
        // An entry counts only under its own pid, so a copy under another name is ignored, and
        // left in place.
        if (!entry || entry->pid != pid) {
            continue;
        }
        // A pid can be given to a new process after the old one ended. The start time tells them
        // apart: the file is stale when it differs or when no such process runs.
        const QString started = processStartTime(pid);
        if (started.isEmpty() || started != entry->startTime) {
            file.close();
            QFile::remove(dir.filePath(name));  // its program has ended
            continue;
        }
        programs.push_back(std::move(*entry));
    }
    return programs;
}

Answer send(quint32 handle, const QString& command, int timeoutMs, const dde::Clock& clock) {
    const auto window = findWindow(handle);
    if (!window) {
        return Answer::Gone;
    }
    // For a window of this process no client is made, so the time-out and the clock play no part.
    if (window->pid == QCoreApplication::applicationPid()) {
        return detail::answerLocally(command) ? Answer::Done : Answer::Refused;
    }
    dde::Client client(timeoutMs, clock);
    try {
        const int channel = client.initiate(requestService(window->pid), QString::fromLatin1(kRequestTopic));
        client.execute(channel, command);
        client.terminate(channel);
        return Answer::Done;
    } catch (const dde::Error& e) {
        switch (e.kind()) {
            case dde::Error::Kind::Timeout:
                return Answer::Hung;
            case dde::Error::Kind::Refused:
                return Answer::Refused;
            // Any other DDE error is taken to mean that the program is no longer there.
            default:
                return Answer::Gone;
        }
    }
}

}  // namespace

std::vector<WindowInfo> topLevelWindows() {
    std::vector<WindowInfo> windows;
    for (ProcessEntry& program : runningPrograms()) {
        std::move(program.windows.begin(), program.windows.end(), std::back_inserter(windows));
    }
    // Windows with equal stamps keep the order in which they were read.
    std::stable_sort(windows.begin(), windows.end(),
                     [](const WindowInfo& a, const WindowInfo& b) { return a.activation > b.activation; });
    return windows;
}

std::optional<WindowInfo> findWindow(quint32 handle) {
    // 0 stands for "no window", so it is answered without reading the files.
    if (handle == 0) {
        return std::nullopt;
    }
    for (WindowInfo& w : topLevelWindows()) {
        if (w.handle == handle) return std::move(w);
    }
    return std::nullopt;
}

quint32 foregroundWindow() {
    // The list is sorted by activation, so the first visible window is the answer; hidden ones
    // with a later stamp are passed over.
    for (const WindowInfo& w : topLevelWindows()) {
        if (w.visible) return w.handle;
    }
    return 0;
}

Answer ping(quint32 handle, int timeoutMs, const dde::Clock& clock) {
    // The command carries no handle, because it asks the program and not the window; the handle
    // only leads to the program.
    return send(handle, QStringLiteral("ping"), timeoutMs, clock);
}

Answer restore(quint32 handle, int timeoutMs, const dde::Clock& clock) {
    return send(handle, QStringLiteral("restore %1").arg(handle), timeoutMs, clock);
}

Answer raise(quint32 handle, int timeoutMs, const dde::Clock& clock) {
    return send(handle, QStringLiteral("raise %1").arg(handle), timeoutMs, clock);
}

Answer setShowState(quint32 handle, ShowState state, int timeoutMs, const dde::Clock& clock) {
    // The state travels as its number: minimising window 7 sends "show 7 2".
    return send(handle, QStringLiteral("show %1 %2").arg(handle).arg(static_cast<int>(state)), timeoutMs, clock);
}

}  // namespace platform::desktop
