// Windows of another program: found by caption, restored, seen hung, forgotten once it ends.
#include "platform/dde/client.h"
#include "platform/dde/testing/server_thread.h"
#include "platform/desktop/testing/test_window_program.h"
#include "platform/desktop/windows.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

using namespace platform::desktop;
using platform::desktop::testing::TestWindowProgram;

namespace {

// How a caller finds a program by a part of its caption: upper-cased captions, walked
// from the most recently activated window.
quint32 findByCaption(const QString& text) {
    // Only the captions are upper-cased here, so `text` must be given in capitals; "Manual" would
    // match nothing. With several matches, the first in the list wins.
    for (const WindowInfo& w : topLevelWindows()) {
        if (w.caption.toUpper().contains(text)) return w.handle;
    }
    return 0;
}

}  // namespace

TEST(DesktopOtherProgram, AMinimisedReaderIsFoundByCaptionAndRestored) {
    // The trailing spaces are deliberate: the caption must come through the published file without
    // being trimmed.
    TestWindowProgram reader({"--caption", "Carrow and Tessel Cardora Manual   "}, ShowState::Minimised);
    ASSERT_TRUE(reader.ready()) << reader.errors().toStdString();

    const quint32 handle = findByCaption("CARDORA MANUAL");
    ASSERT_EQ(handle, reader.handle());
    WindowInfo entry = *findWindow(handle);
    EXPECT_EQ(entry.pid, reader.pid());
    EXPECT_EQ(entry.caption, "Carrow and Tessel Cardora Manual   ");
    EXPECT_EQ(entry.state, ShowState::Minimised);
    // A minimised window still counts as visible, because QWidget::isVisible() stays true for it.
    EXPECT_TRUE(entry.visible);

    EXPECT_EQ(restore(handle), Answer::Done);
    // No polling is needed: the program rewrites its file before it answers, so the entry is
    // current once restore() returns Done.
    entry = *findWindow(handle);
    EXPECT_EQ(entry.state, ShowState::Normal);
    EXPECT_EQ(foregroundWindow(), handle);

    // Setting the title runs the event filter at once, so the new caption is published before the
    // program prints its "done" line.
    ASSERT_TRUE(reader.command("caption Something else"));
    EXPECT_EQ(findByCaption("CARDORA MANUAL"), 0u);
    EXPECT_EQ(findWindow(handle)->caption, "Something else");
}

TEST(DesktopOtherProgram, AProgramThatStopsAnsweringIsHungAndKeepsItsEntry) {
    TestWindowProgram reader({"--caption", "Carrow and Tessel Cardora Manual   "});
    ASSERT_TRUE(reader.ready()) << reader.errors().toStdString();
    const quint32 handle = reader.handle();
    EXPECT_EQ(ping(handle, 5000), Answer::Done);

    // From here the program sits in a blocking read and its event loop does not run, so requests
    // to it get no answer.
    ASSERT_TRUE(reader.hang());
    platform::dde::testing::SteppingClock clock(100);
    EXPECT_EQ(ping(handle, 500, clock), Answer::Hung);
    EXPECT_EQ(restore(handle, 500, clock), Answer::Hung);
    // A blocked program cannot update its file, but the file is still there and the process still
    // runs, so the window remains listed with its last caption.
    ASSERT_TRUE(findWindow(handle)) << "a hung program's window stays listed";
    EXPECT_EQ(findByCaption("CARDORA MANUAL"), handle);

    // Once the read returns, the same window answers again under the same handle.
    ASSERT_TRUE(reader.wake());
    EXPECT_EQ(ping(handle, 5000), Answer::Done);
}

TEST(DesktopOtherProgram, WindowsOfAnEndedProgramAreForgotten) {
    // Held by pointer so that it can be ended in the middle of the test.
    auto quitting = std::make_unique<TestWindowProgram>(QStringList{"--caption", "Quitting"});
    TestWindowProgram killed({"--caption", "Killed"});
    ASSERT_TRUE(quitting->ready() && killed.ready());
    const quint32 quitHandle = quitting->handle();
    const quint32 killedHandle = killed.handle();
    // The id is taken before the kill, because QProcess reports 0 once the process has ended.
    const qint64 killedPid = killed.pid();
    ASSERT_TRUE(findWindow(quitHandle) && findWindow(killedHandle));

    killed.kill();  // no chance to remove its file
    // This check must come before the first lookup, since the lookups below are expected to clear
    // the file away.
    EXPECT_TRUE(QFile::exists(entryFilePath(killedPid)));
    EXPECT_EQ(ping(killedHandle, 5000), Answer::Gone);
    EXPECT_FALSE(findWindow(killedHandle));
    EXPECT_FALSE(QFile::exists(entryFilePath(killedPid))) << "the ended program's file is cleared away";

    // Here the program ends normally, so its own publisher removes the file on the way out.
    quitting.reset();  // quits and waits for the end
    EXPECT_FALSE(findWindow(quitHandle));
}

// The main window is a tool window with a class name of its own; the owned one is a plain window
// whose parent is the main window, and that parent becomes its published owner.
TEST(DesktopOtherProgram, OwnedToolAndClassAreSeenFromAnotherProcess) {
    TestWindowProgram program({"--caption", "Desktop", "--class", "Progman", "--tool", "--owned", "Owned window"});
    ASSERT_TRUE(program.ready()) << program.errors().toStdString();
    const auto main = findWindow(program.handle());
    ASSERT_TRUE(main);
    EXPECT_EQ(main->className, "Progman");
    EXPECT_TRUE(main->toolWindow);
    // The program prints only the main window's handle, so the owned window has to be found by its
    // caption.
    const quint32 ownedHandle = findByCaption("OWNED WINDOW");
    ASSERT_NE(ownedHandle, 0u);
    EXPECT_EQ(findWindow(ownedHandle)->owner, program.handle());
    EXPECT_FALSE(findWindow(ownedHandle)->toolWindow);
}

TEST(DesktopOtherProgram, TheTestProgramServesDdeAndRecordsWhatItWasGiven) {
    QTemporaryDir dir;
    const QString log = dir.filePath("log.txt");
    // The options come from the environment here, which leaves the two arguments as plain ones to
    // be logged. "Tarnview/NeedHelp" is split at the slash into service and topic.
    TestWindowProgram reader({"/opt/ct/carrowandTessel.aeh", "/Page=12"}, ShowState::Hidden,
                             {"TARN_TEST_WINDOW_DDE=Tarnview/NeedHelp", "TARN_TEST_WINDOW_LOG=" + log,
                              "TARN_TEST_WINDOW_CAPTION=Carrow and Tessel Cardora Manual   "});
    ASSERT_TRUE(reader.ready()) << reader.errors().toStdString();
    EXPECT_EQ(findWindow(reader.handle())->state, ShowState::Hidden);

    platform::dde::Client client;
    // The topic is served as "NeedHelp" and asked for as "needhelp", so the conversation depends
    // on letter case being ignored.
    const int channel = client.initiate("Tarnview", "needhelp");
    client.execute(channel, "Show /opt/ct/CarrowAndTessel.Aeh|12");
    client.poke(channel, "To", "(x)");

    QFile file(log);
    // The log is read once, without waiting, so execute() and poke() must not return before the
    // program has recorded them. The file then holds arguments, state and requests in the order
    // they came.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              "arg /opt/ct/carrowandTessel.aeh\narg /Page=12\nstate hidden\n"
              "execute Show /opt/ct/CarrowAndTessel.Aeh|12\npoke To=(x)\n");
}
