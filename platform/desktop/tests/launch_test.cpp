// Starting a program in a start state, and the started program reading it.
#include "platform/desktop/launch.h"
#include "platform/desktop/testing/test_window_program.h"
#include "platform/desktop/windows.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

using namespace platform::desktop;
using platform::desktop::testing::TestWindowProgram;
using platform::desktop::testing::testWindowProgramPath;

namespace {

// Reads the test program's log once it holds `lines` lines (bounded only to fail).
QStringList waitForLog(const QString& path, int lines) {
    // The file is read afresh each round, as the program may not have created it yet. On a
    // time-out the lines read so far are returned, so the failed comparison shows them.
    const QDeadlineTimer deadline(30000);
    QStringList read;
    while (!deadline.hasExpired()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            read = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
            if (read.size() >= lines) break;
        }
        QThread::msleep(10);
    }
    return read;
}

// launch() starts the program detached and gives back only its id, so the window is looked for
// until it has been published.
std::optional<WindowInfo> waitForWindowOf(qint64 pid) {
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        for (const WindowInfo& w : topLevelWindows()) {
            if (w.pid == pid) return w;
        }
        QThread::msleep(10);
    }
    return std::nullopt;
}

}  // namespace

// The spaces, semicolon and $(...) would be split or expanded by a shell; finding them unchanged
// in the log shows that each argument arrives whole.
TEST(DesktopLaunch, AProgramStartedHiddenGetsItsArgumentsAsGivenAndStartsHidden) {
    QTemporaryDir dir;
    const QString log = dir.filePath("log.txt");
    // The started program inherits this variable, which is the way it learns its log file. It is
    // unset right after the launch so that programs started later do not write there.
    qputenv("TARN_TEST_WINDOW_LOG", log.toUtf8());
    const Launched started =
        launch(testWindowProgramPath(), {"/opt/Carrow Tessel/carrowandTessel.aeh", "/Page=12", "a b;c $(rm -rf x)"},
               ShowState::Hidden, dir.path());
    qunsetenv("TARN_TEST_WINDOW_LOG");
    ASSERT_TRUE(started) << started.error.toStdString();
    ASSERT_GT(started.pid, 0);

    // Four lines are expected: three arguments, then the start state, which the program records
    // after them.
    EXPECT_EQ(waitForLog(log, 4), QStringList({"arg /opt/Carrow Tessel/carrowandTessel.aeh", "arg /Page=12",
                                               "arg a b;c $(rm -rf x)", "state hidden"}));
    const auto window = waitForWindowOf(started.pid);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->state, ShowState::Hidden);
    EXPECT_FALSE(window->visible);
    // The window is hidden already, so this changes nothing visible; it shows that a hidden window
    // still answers requests.
    EXPECT_EQ(setShowState(window->handle, ShowState::Hidden), Answer::Done);
    ::kill(static_cast<pid_t>(started.pid), SIGTERM);  // the program this test started, by its id
}

// The raw value is put in the environment directly, with no start state given to the constructor,
// so that odd spellings reach the program as they are.
TEST(DesktopLaunch, TheStartStateReachesTheStartedProgramWhateverItsLetterCase) {
    const struct {
        const char* value;
        const char* logged;
        ShowState shown;
    } cases[] = {
        {"MINIMISED", "state minimised", ShowState::Minimised},
        {"maximised", "state maximised", ShowState::Maximised},
        {"sideways", "state none", ShowState::Normal},
        {"", "state none", ShowState::Normal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // A new folder for each case keeps the logs apart, because the program appends to its log.
        QTemporaryDir dir;
        const QString log = dir.filePath("log.txt");
        TestWindowProgram program({}, std::nullopt,
                                  {QString("TARN_START_STATE=") + c.value, "TARN_TEST_WINDOW_LOG=" + log});
        ASSERT_TRUE(program.ready()) << program.errors().toStdString();
        EXPECT_EQ(waitForLog(log, 1), QStringList({c.logged}));
        // The program prints its "ready" line after applying the start state, so the state can be
        // read without polling. An unknown or empty value counts as no request, and the window is
        // shown normally.
        EXPECT_EQ(findWindow(program.handle())->state, c.shown);
    }
}

TEST(DesktopLaunch, AProgramThatCannotBeStartedIsNamedInTheError) {
    QTemporaryDir dir;
    // Nothing is ever created under this name in the new folder, so the start must fail. The error
    // has to contain the full path, and pid keeps its default of 0.
    const QString missing = dir.filePath("Tarnview");
    const Launched started = launch(missing, {"x"}, ShowState::Normal);
    EXPECT_FALSE(started);
    EXPECT_EQ(started.pid, 0);
    EXPECT_TRUE(started.error.contains(missing)) << started.error.toStdString();
}
