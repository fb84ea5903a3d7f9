/*
 * Runs the built program as a separate process and checks what can be seen from outside: its
 * printed text, exit code and top-level window. The window test starts the program hidden, polls
 * until its window exists, then sends a DDE request and polls again until the same process shows
 * the asked manual.
 */
#include "platform/dde/client.h"
#include "platform/desktop/launch.h"
#include "platform/desktop/windows.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>
#include <signal.h>

namespace {

using platform::desktop::WindowInfo;

// Matching on the pid keeps windows of other running readers out; the caption is compared in
// capitals, so its case does not matter.
std::optional<WindowInfo> readerWindow(qint64 pid) {
    for (const WindowInfo& info : platform::desktop::topLevelWindows()) {
        if (info.pid == pid && info.caption.toUpper().contains("CARDORA MANUAL")) return info;
    }
    return std::nullopt;
}

// Waits for a condition on another process, for at most 30 s.
template <class F>
bool eventually(F condition) {
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        if (condition()) return true;
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    // One last check after the deadline catches a condition that came true during the final sleep.
    return condition();
}

TEST(ProgramTest, HelpAndVersionPrintAndExit) {
    const struct {
        const char* option;
        const char* starts;
    } cases[] = {{"--help", "Usage: tarnview"}, {"-h", "Usage: tarnview"}, {"--version", "tarnview "}};
    for (const auto& c : cases) {
        QProcess program;
        program.start(TARN_TARNVIEW_PATH, {c.option});
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitCode(), 0);
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        EXPECT_TRUE(out.startsWith(c.starts)) << c.option;
    }
}

TEST(ProgramTest, ReaderStartedHiddenIsFoundAndShowsTheAskedPage) {
    const auto started = platform::desktop::launch(TARN_TARNVIEW_PATH, {"carrowandtessel.aeh", "/Page=6"},
                                                   platform::desktop::ShowState::Hidden);
    ASSERT_TRUE(started) << started.error.toStdString();
    std::optional<WindowInfo> window;
    // The assignment inside the condition leaves the found window in the outer variable for the
    // checks below.
    ASSERT_TRUE(eventually([&] { return (window = readerWindow(started.pid)).has_value(); }));
    EXPECT_FALSE(window->visible);

    // A window does not prove that the DDE server answers yet, so an error counts as "not yet" and
    // a new client is made on the next try.
    ASSERT_TRUE(eventually([] {
        try {
            platform::dde::Client client(2000);
            const int channel = client.initiate("Tarnview", "needhelp");
            client.execute(channel, QStringLiteral("Show ") + TARN_MANUAL_PATH + "|13");
            return true;
        } catch (const platform::dde::Error&) {
            return false;
        }
    }));
    // Shown by the request, on the manual found in the program's folder.
    EXPECT_TRUE(eventually([&] {
        // Looked up afresh on every poll, since a WindowInfo fetched earlier would keep its old
        // caption and visibility.
        window = readerWindow(started.pid);
        return window && window->visible && window->caption.startsWith("CarrowAndTessel.aeh - ");
    })) << (window ? window->caption.toStdString() : "no window");
    ::kill(static_cast<pid_t>(started.pid), SIGTERM);
}

}  // namespace
