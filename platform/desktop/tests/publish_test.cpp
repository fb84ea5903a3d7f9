// Publishing this program's own windows, and requests to them (served directly).
#include "platform/desktop/publisher.h"
#include "platform/desktop/windows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <memory>
#include <set>

using namespace platform::desktop;

namespace {

// When the handle is not listed, the expectation fails but the test runs on with a default
// WindowInfo, so the checks that follow compare against handle 0 and a hidden state instead of
// reading an empty optional.
WindowInfo entryOf(quint32 handle) {
    const auto found = findWindow(handle);
    EXPECT_TRUE(found) << "window " << handle << " not published";
    return found.value_or(WindowInfo{});
}

}  // namespace

TEST(DesktopPublish, TheEntryFollowsCaptionAndShowStateByItself) {
    QWidget window;
    const quint32 handle = publishWindow(&window);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(publishWindow(&window), handle) << "publishing again keeps the handle";

    // The rows run in order on one window, and each starts from the state the row before left:
    // "retitled" still expects Maximised, and "normal" still expects the caption "Other". The
    // trailing blanks in the first caption must come back unchanged.
    const struct {
        const char* step;
        std::function<void()> act;
        QString caption;
        ShowState state;
        bool visible;
    } steps[] = {
        {"created", [] {}, "", ShowState::Hidden, false},
        {"titled", [&] { window.setWindowTitle("Carrow and Tessel Cardora Manual   "); },
         "Carrow and Tessel Cardora Manual   ", ShowState::Hidden, false},
        {"shown", [&] { window.show(); }, "Carrow and Tessel Cardora Manual   ", ShowState::Normal, true},
        {"minimised", [&] { window.showMinimized(); }, "Carrow and Tessel Cardora Manual   ", ShowState::Minimised,
         true},
        {"maximised", [&] { window.showMaximized(); }, "Carrow and Tessel Cardora Manual   ", ShowState::Maximised,
         true},
        {"retitled", [&] { window.setWindowTitle("Other"); }, "Other", ShowState::Maximised, true},
        {"hidden", [&] { window.hide(); }, "Other", ShowState::Hidden, false},
        {"normal", [&] { window.showNormal(); }, "Other", ShowState::Normal, true},
    };
    // The entry is read back right after each act, without publishing again or running the event
    // loop, so the change has to be in the published file by the time the Qt call returns.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        const WindowInfo entry = entryOf(handle);
        EXPECT_EQ(entry.caption, s.caption);
        EXPECT_EQ(entry.state, s.state);
        EXPECT_EQ(entry.visible, s.visible);
        EXPECT_EQ(entry.pid, QCoreApplication::applicationPid());
    }
}

TEST(DesktopPublish, OwnerToolFlagClassAndIconsArePublished) {
    QWidget main;
    main.setWindowTitle("Main");
    const quint32 mainHandle = publishWindow(&main, {"TMainForm"});
    // The picture is neither of the two published sizes, so the 32 and 16 pixel icons checked
    // below have to be scaled from 48.
    QPixmap picture(48, 48);
    picture.fill(Qt::red);
    main.setWindowIcon(QIcon(picture));
    // Declared after its parent, the dialog is destroyed first; in the other order the parent
    // would delete an object that lives on the stack.
    QDialog owned(&main);
    owned.setWindowTitle("Owned");
    const quint32 ownedHandle = publishWindow(&owned);
    // A tool window without a parent, so the tool flag and an owner of 0 are seen together.
    QWidget palette(nullptr, Qt::Tool);
    palette.setWindowTitle("Palette");
    const quint32 paletteHandle = publishWindow(&palette);

    const WindowInfo m = entryOf(mainHandle);
    EXPECT_EQ(m.className, "TMainForm");
    EXPECT_EQ(m.owner, 0u);
    EXPECT_FALSE(m.toolWindow);
    EXPECT_EQ(m.largeIcon.size(), QSize(32, 32));
    EXPECT_EQ(m.smallIcon.size(), QSize(16, 16));
    EXPECT_EQ(m.largeIcon.pixelColor(16, 16), QColor(Qt::red));

    const WindowInfo o = entryOf(ownedHandle);
    EXPECT_EQ(o.owner, mainHandle);
    EXPECT_EQ(o.className, "QDialog");
    // This one asserts, because reading a pixel of a null image below would make no sense.
    ASSERT_FALSE(o.largeIcon.isNull()) << "an owned window without an icon of its own shows its owner's";
    EXPECT_EQ(o.largeIcon.pixelColor(16, 16), QColor(Qt::red));

    const WindowInfo p = entryOf(paletteHandle);
    EXPECT_TRUE(p.toolWindow);
    EXPECT_EQ(p.owner, 0u);
}

TEST(DesktopPublish, HandlesAreNonzeroAndDistinctAndADestroyedWindowLeavesTheList) {
    std::vector<std::unique_ptr<QWidget>> windows;
    std::set<quint32> handles;
    for (int i = 0; i < 25; ++i) {
        windows.push_back(std::make_unique<QWidget>());
        handles.insert(publishWindow(windows.back().get()));
    }
    EXPECT_EQ(handles.size(), 25u);
    EXPECT_EQ(handles.count(0), 0u);
    // The handle is noted before the widget goes, as it cannot be asked for afterwards.
    const quint32 gone = publishedHandle(windows[3].get());
    // Erasing destroys the fourth widget and moves the later ones down by one, so windows[3] is
    // now the widget that was at index 4 and must still be listed.
    windows.erase(windows.begin() + 3);
    EXPECT_FALSE(findWindow(gone));
    EXPECT_TRUE(findWindow(publishedHandle(windows[3].get())));

    // Here the widget lives on and only its publication ends, after which its handle reads as 0.
    unpublishWindow(windows[0].get());
    EXPECT_EQ(publishedHandle(windows[0].get()), 0u);
}

TEST(DesktopPublish, RequestsToOwnWindowsRestoreRaiseAndChangeTheShowState) {
    QWidget first;
    first.setWindowTitle("First");
    QWidget second;
    second.setWindowTitle("Second");
    const quint32 a = publishWindow(&first);
    const quint32 b = publishWindow(&second);
    // Maximised first and minimised second, so that restore has an earlier state to return to
    // other than Normal. The second window is shown last and therefore has the latest activation.
    first.showMaximized();
    first.showMinimized();
    second.show();
    EXPECT_EQ(foregroundWindow(), b);
    EXPECT_EQ(topLevelWindows().front().handle, b) << "the list starts with the window activated last";

    EXPECT_EQ(restore(a), Answer::Done);
    EXPECT_EQ(entryOf(a).state, ShowState::Maximised) << "restored to what it was before it was minimised";
    EXPECT_EQ(foregroundWindow(), a);

    EXPECT_EQ(raise(b), Answer::Done);
    EXPECT_EQ(foregroundWindow(), b);
    EXPECT_EQ(setShowState(b, ShowState::Minimised), Answer::Done);
    EXPECT_EQ(entryOf(b).state, ShowState::Minimised);
    EXPECT_EQ(setShowState(b, ShowState::Hidden), Answer::Done);
    EXPECT_FALSE(entryOf(b).visible);
    // The window was minimised before it was hidden, yet restoring must give Normal, not
    // Minimised.
    EXPECT_EQ(restore(b), Answer::Done);
    EXPECT_EQ(entryOf(b).state, ShowState::Normal);
    EXPECT_EQ(ping(b, 500), Answer::Done);

    // Neither handle is listed, so the lookup ends both requests with Gone before a command is
    // carried out.
    EXPECT_EQ(restore(0), Answer::Gone);
    EXPECT_EQ(restore(0x7fffffff), Answer::Gone);
}

TEST(DesktopPublish, EntriesOfEndedProgramsAreIgnoredAndDamagedFilesSkipped) {
    QWidget mine;
    mine.setWindowTitle("Mine");
    const quint32 handle = publishWindow(&mine);

    ProcessEntry ended;
    ended.pid = 1;  // a running process, but not the one that wrote the file
    ended.startTime = "not its start time";
    WindowInfo ghost;
    ghost.handle = 0x7ffffff0;
    ghost.caption = "Carrow and Tessel Cardora Manual   ";
    ghost.state = ShowState::Normal;
    ghost.visible = true;
    ended.windows.push_back(ghost);
    // The file name and the pid inside the entry have to agree, because a file where they differ
    // is skipped before its start time is looked at and would not be removed. That is why
    // ended.pid is changed along with the path for the second file.
    const QString reused = entryFilePath(1);
    QFile file(reused);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(encodeEntry(ended));
    file.close();
    ended.pid = 4194304 + 1;  // above any process id the system gives
    const QString gone = entryFilePath(ended.pid);
    QFile file2(gone);
    ASSERT_TRUE(file2.open(QIODevice::WriteOnly));
    file2.write(encodeEntry(ended));
    file2.close();
    QFile damaged(entryFilePath(77));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The JSON breaks off inside the array, so decoding fails as a whole. Such a file is skipped
    // but not deleted, which is why the test removes it itself at the end.
    damaged.write("{\"pid\": 77, \"windows\": [");
    damaged.close();

    const auto windows = topLevelWindows();
    for (const WindowInfo& w : windows) {
        EXPECT_NE(w.handle, ghost.handle);
    }
    // The valid entry must still be found with the damaged file beside it.
    EXPECT_TRUE(findWindow(handle));
    EXPECT_FALSE(QFile::exists(reused));
    EXPECT_FALSE(QFile::exists(gone));
    QFile::remove(entryFilePath(77));
}
