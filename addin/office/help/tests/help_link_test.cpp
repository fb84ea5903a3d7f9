// The help link against a stand-in reader: a real second program that publishes its
// window, serves "Tarnview"/"NeedHelp" over DDE and records its arguments and requests.
#include "addin/core/state/state.h"
#include "addin/office/help/help_link.h"
#include "platform/dde/testing/server_thread.h"
#include "platform/desktop/testing/test_window_program.h"
#include "platform/desktop/window_entry.h"
#include "platform/desktop/windows.h"
#include "platform/testsupport/test_env.h"
#include "platform/wordproc/application.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <csignal>
#include <functional>

using namespace addin;
using namespace addin::office;
using platform::desktop::ShowState;
using platform::desktop::testing::TestWindowProgram;
using platform::desktop::testing::testWindowProgramPath;

namespace {

// The search text CARDORA MANUAL stands here in mixed case, with words before it and blanks after
// it, so the link finds this window only by comparing in capitals and by part of the caption.
// TearDown compares the whole string, blanks included.
const QString kCaption = "Carrow and Tessel Cardora Manual   ";

// Each test plays an add-in installed in a folder of its own, with an empty manual already there.
// A test adds the reader itself, either with installReader for the link to start or as a
// TestWindowProgram that is already running, and then reads the reader's log.
class HelpLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetState();
        folder_ = testsupport::scratchDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        QDir().mkpath(folder_);
        setLibraryFolder(folder_);
        log_ = folder_ + "/reader.log";
        publieken().WordApp = &app_;
        // The link keeps its timing in a variable that outlives a test, so the defaults are put
        // back here: 5000 ms of waiting, one try every 100 ms, the system clock.
        setHelpLinkTiming({});
        QFile manual(folder_ + "/" + kManualFile);
        ASSERT_TRUE(manual.open(QIODevice::WriteOnly));
        // The link starts the reader, not the test, so these settings reach it through the
        // inherited environment. The topic is written NeedHelp while the link asks for needhelp,
        // so letter case must not matter in the conversation.
        qputenv("TARN_TEST_WINDOW_DDE", "Tarnview/NeedHelp");
        qputenv("TARN_TEST_WINDOW_LOG", log_.toLocal8Bit());
        qputenv("TARN_TEST_WINDOW_CAPTION", kCaption.toLocal8Bit());
    }
    void TearDown() override {
        // A reader the link started ends with the test, before the next test looks.
        for (const auto& window : platform::desktop::topLevelWindows()) {
            // Windows of the test process are passed over, because the signal would otherwise end
            // the test run itself.
            if (window.caption == kCaption && window.pid != QCoreApplication::applicationPid()) {
                ::kill(pid_t(window.pid), SIGTERM);
                // kill only sends the signal. The loop asks every 20 ms until the process has no
                // start time any more, and gives up after 10 seconds so that a stuck reader cannot
                // hang the run.
                QDeadlineTimer deadline(10000);
                while (!platform::desktop::processStartTime(window.pid).isEmpty() && !deadline.hasExpired()) {
                    QThread::msleep(20);
                }
            }
        }
        for (const char* name : {"TARN_TEST_WINDOW_DDE", "TARN_TEST_WINDOW_LOG", "TARN_TEST_WINDOW_CAPTION"}) {
            qunsetenv(name);
        }
        resetState();
    }

    // The reader program in the add-in's folder: the stand-in itself, or a script.
    void installReader(const QString& script = {}) {
        const QString path = folder_ + "/" + kReaderProgram;
        if (script.isEmpty()) {
            // A symbolic link is enough, since the file checks in FindHelpFiles follow it to the
            // real program.
            ASSERT_TRUE(QFile::link(testWindowProgramPath(), path));
            return;
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script.toUtf8());
        // Without the execute permission FindHelpFiles would pass over the script and go on to the
        // next folder.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A log that was never written reads as an empty list. Blank lines are dropped, so an index
    // counts the recorded entries.
    QStringList logLines() const {
        QFile file(log_);
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QString manual() const { return folder_ + "/" + kManualFile; }

    platform::wordproc::Application app_;
    QString folder_;
    QString log_;
};

}  // namespace

TEST_F(HelpLinkTest, StartsTheReaderOnThePageAndSendsItTheSamePage) {
    installReader();
    ShowHelpPage(nullptr, "12");
    // The order matters: two arguments, the hidden start, then the request. The page is sent again
    // although the command line already had it.
    EXPECT_EQ(logLines(),
              (QStringList{"arg " + manual(), "arg /Page=12", "state hidden", "execute Show " + manual() + "|12"}));
    EXPECT_NE(publieken().HelpDdeChannel, 0);
}

TEST_F(HelpLinkTest, ASlowReaderIsWaitedFor) {
    installReader("#!/bin/sh\nsleep 1\nexec '" + testWindowProgramPath() + "' \"$@\"\n");
    ShowHelpPage(nullptr, "3");
    // Entry 3 is the request, after the two arguments and the window state.
    EXPECT_EQ(logLines().value(3), "execute Show " + manual() + "|3");
}

TEST_F(HelpLinkTest, AReaderStartedHiddenThatNeverAnswersIsShownOrTheUserIsTold) {
    // The wait ends on the clock, not on the wall; the command line had the page.
    const struct {
        const char* name;
        bool window;  // the reader makes its window but serves no help requests
    } cases[] = {{"a window without a help service", true}, {"no window at all", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A reader left by the previous case must go first, because QFile::link does not replace
        // an existing file.
        QFile::remove(folder_ + "/" + kReaderProgram);
        resetState();
        publieken().WordApp = &app_;
        if (c.window) {
            // The reader inherits the environment, so without this variable it makes its window
            // but offers no service.
            qunsetenv("TARN_TEST_WINDOW_DDE");
            installReader();
        } else {
            installReader("#!/bin/sh\nexit 0\n");
        }
        platform::dde::testing::SteppingClock clock(1000);
        // The stand-in's window must be up before the link stops waiting for its service.
        setHelpLinkTiming(c.window ? HelpLinkTiming{3000, 50, nullptr} : HelpLinkTiming{5000, 1, &clock});
        if (c.window) {
            EXPECT_NO_THROW(ShowHelpPage(nullptr, "4"));
            const quint32 handle = FindWindowByCaption(kManualCaption);
            ASSERT_NE(handle, 0u);
            // The reader was started hidden, so a normal window shows that ShowHelpPage gave up on
            // the channel, looked for the window and restored it.
            EXPECT_EQ(GetShowCommand(handle), int(ShowState::Normal));
        } else {
            try {
                ShowHelpPage(nullptr, "4");
                ADD_FAILURE() << "the reader never showed, yet the user was not told";
            } catch (const HelpLinkError& error) {
                EXPECT_TRUE(error.message().contains("does not answer")) << error.what();
            }
            EXPECT_LE(clock.readings(), 10);
        }
        // A failed attempt leaves 0 rather than a dead channel, so the next ShowHelpPage call
        // tries to open a conversation again.
        EXPECT_EQ(publieken().HelpDdeChannel, 0);
    }
}

TEST_F(HelpLinkTest, TheReaderAndTheManualAreFoundInTheirDocumentedOrder) {
    // The add-in in <prefix>/lib/duruduz, the reader and manual in <prefix>/bin; a reader on
    // PATH; a link beside the add-in to a reader built elsewhere with its manual.
    const QString prefix = folder_ + "/prefix";
    const QString lib = prefix + "/lib/duruduz";
    const QString bin = prefix + "/bin";
    const QString path = folder_ + "/on-path";
    const QString built = folder_ + "/built";
    for (const QString& f : {lib, bin, path, built}) QDir().mkpath(f);
    auto program = [](const QString& file) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("#!/bin/sh\n");
        out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    auto touch = [](const QString& file) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    };
    // PATH holds nothing but the test's folder, so a tarnview installed on the machine cannot be
    // found instead.
    testsupport::ScopedEnvironmentVariable pathVariable("PATH", path.toLocal8Bit());
    setLibraryFolder(lib);
    const struct {
        const char* name;
        std::function<void()> lay;
        QString reader;
        QString manual;
    } cases[] = {
        {"reader on PATH, manual beside it",
         [&] {
             program(path + "/tarnview");
             touch(path + "/" + kManualFile);
         },
         path + "/tarnview", path + "/" + kManualFile},
        {"installed in the prefix's bin",
         [&] {
             program(bin + "/tarnview");
             touch(bin + "/" + kManualFile);
         },
         bin + "/tarnview", bin + "/" + kManualFile},
        {"a link beside the add-in, the manual where the reader was built",
         [&] {
             program(built + "/tarnview");
             touch(built + "/" + kManualFile);
             // The reader is reported under the link's own path, while the manual is found by
             // following the link to the folder called built. The manual still lying in the
             // prefix's bin is not considered, as the reader no longer comes from there.
             ASSERT_TRUE(QFile::link(built + "/tarnview", lib + "/tarnview"));
         },
         lib + "/tarnview", built + "/" + kManualFile},
        {"the manual beside the add-in comes first", [&] { touch(lib + "/" + kManualFile); }, lib + "/tarnview",
         lib + "/" + kManualFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.lay();
        const HelpFiles found = FindHelpFiles();
        EXPECT_EQ(found.reader, c.reader);
        EXPECT_EQ(found.manual, c.manual);
    }
}

TEST_F(HelpLinkTest, AMinimisedReaderWithAChannelGetsOneRequestAndIsRestored) {
    // Captions are compared in capitals.
    TestWindowProgram reader({}, ShowState::Minimised, {"TARN_TEST_WINDOW_CAPTION=carrow and tessel cardora manual"});
    ASSERT_TRUE(reader.ready()) << reader.errors().toStdString();
    EXPECT_EQ(FindWindowByCaption(kManualCaption), reader.handle());
    // The window is found, so nothing is started and the channel is opened with a single try. The
    // manual named is the one in the test's folder, whether or not FindHelpFiles finds a reader
    // program.
    ShowHelpPage(nullptr, "7");
    const qint32 channel = publieken().HelpDdeChannel;
    ASSERT_NE(channel, 0);
    EXPECT_EQ(GetShowCommand(reader.handle()), 1);

    ASSERT_EQ(platform::desktop::setShowState(reader.handle(), ShowState::Minimised), platform::desktop::Answer::Done);
    EXPECT_EQ(GetShowCommand(reader.handle()), 2);
    ShowHelpPage(nullptr, "");  // an empty page is still sent
    EXPECT_EQ(publieken().HelpDdeChannel, channel);
    // There are no argument entries, because the link did not start this reader. One request for
    // each call shows that a successful send is not repeated.
    EXPECT_EQ(logLines(),
              (QStringList{"state minimised", "execute Show " + manual() + "|7", "execute Show " + manual() + "|"}));
    EXPECT_EQ(GetShowCommand(reader.handle()), 1);
    EXPECT_EQ(GetShowCommand(0), 0);
}

TEST_F(HelpLinkTest, AStaleChannelIsOpenedAgainOnce) {
    auto first = std::make_unique<TestWindowProgram>(QStringList{});
    ASSERT_TRUE(first->ready()) << first->errors().toStdString();
    ShowHelpPage(nullptr, "1");
    const qint32 stale = publieken().HelpDdeChannel;
    // The state still holds the channel of the ended reader. The next request on it fails, and
    // ShowHelpPage then opens a new channel and sends the page again.
    first.reset();  // the user closes the reader and starts it again
    TestWindowProgram second({});
    ASSERT_TRUE(second.ready()) << second.errors().toStdString();
    ShowHelpPage(nullptr, "2");
    EXPECT_NE(publieken().HelpDdeChannel, stale);
    // Both readers write to the same log, so the last entry is the one that belongs to the second
    // call.
    EXPECT_EQ(logLines().last(), "execute Show " + manual() + "|2");
}

TEST_F(HelpLinkTest, AMissingReaderOrManualIsNamed) {
    try {
        ShowHelpPage(nullptr, "1");
        ADD_FAILURE() << "no reader, yet no error";
    } catch (const HelpLinkError& error) {
        // Several folders are searched, but the message leads with the path in the add-in's
        // folder, which is checked here.
        EXPECT_TRUE(error.message().contains(folder_ + "/" + kReaderProgram)) << error.what();
    }
    installReader();
    // With the reader in place the search gets as far as the manual. FindHelpFiles raises its
    // error before anything is launched.
    QFile::remove(manual());
    try {
        ShowHelpPage(nullptr, "1");
        ADD_FAILURE() << "no manual, yet no error";
    } catch (const HelpLinkError& error) {
        EXPECT_TRUE(error.message().contains(manual())) << error.what();
    }
}
