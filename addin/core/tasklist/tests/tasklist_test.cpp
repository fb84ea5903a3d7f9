/*
 * Exercises CTaskList against an in-memory desktop, and once against the window of a separate test
 * program. FakeDesktop answers the calls a list makes on its TaskDesktop from plain records, so a
 * test changes a record, calls Refresh and reads the entries back through indexes that start at 1.
 * The list and the test share the desktop through a shared_ptr, which is how later changes to the
 * records reach the list. Entries appear only after Refresh; a list that was never refreshed is
 * empty.
 */
#include "addin/core/tasklist/tasklist.h"

#include "platform/desktop/testing/test_window_program.h"
#include "platform/desktop/windows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <map>

using addin::CTaskList;
using addin::TaskWindow;

namespace {

// A desktop of plain records, top of the z-order first.
class FakeDesktop : public addin::TaskDesktop {
public:
    struct Window {
        TaskWindow facts;
        QString caption;
        bool hung = false;
        bool minimised = false;
    };
    // The vector's order is the z-order that windowsTopDown reports, so a window added earlier
    // lies above one added later.
    std::vector<Window> windows;
    quint32 front = 0;

    // Appends a window at the bottom of the z-order, numbering handles from 0x1000 by the count of
    // windows present, and makes it visible whatever the facts say. The reference points into the
    // vector and holds only until the next add or close, so callers set hung or minimised on it at
    // once.
    Window& add(const QString& caption, TaskWindow facts = {}) {
        facts.handle = quint32(0x1000 + windows.size());
        facts.visible = true;
        windows.push_back({facts, caption});
        return windows.back();
    }
    void close(quint32 handle) {
        std::erase_if(windows, [&](const Window& w) { return w.facts.handle == handle; });
    }
    Window* find(quint32 handle) {
        for (Window& w : windows)
            if (w.facts.handle == handle) return &w;
        return nullptr;
    }

    std::vector<quint32> windowsTopDown() override {
        std::vector<quint32> handles;
        for (const Window& w : windows) handles.push_back(w.facts.handle);
        return handles;
    }
    std::optional<TaskWindow> window(quint32 handle) override {
        Window* w = find(handle);
        return w ? std::optional(w->facts) : std::nullopt;
    }
    // Fails at once for a hung window instead of waiting; the int arguments of these overrides are
    // ignored.
    std::optional<QString> caption(quint32 handle, int) override {
        Window* w = find(handle);
        return w && !w->hung ? std::optional(w->caption) : std::nullopt;
    }
    // No window has icons of its own here, which forces the list to use its substitutes.
    std::pair<QIcon, QIcon> icons(quint32, int) override { return {}; }
    bool answers(quint32 handle, int) override { return find(handle) && !find(handle)->hung; }
    bool minimised(quint32 handle) override { return find(handle) && find(handle)->minimised; }
    void restore(quint32 handle, int) override {
        if (Window* w = find(handle)) w->minimised = false;
    }
    // A hung window does not come to the front; the previous front window stays.
    void setForeground(quint32 handle, int) override {
        if (find(handle) && !find(handle)->hung) front = handle;
    }
    quint32 foreground() override { return front; }
};

QStringList captions(const CTaskList& list) {
    QStringList result;
    for (int i = 1; i <= list.Count(); ++i) result << list.Caption(i);
    return result;
}

}  // namespace

// The first block tries values just outside the range and expects the defaults 0 and 500 to
// survive; the second uses 1, the smallest accepted timeout. The desktop is empty, so the index
// checks cover reads past the end: they give an empty or false result.
TEST(TaskList, PropertiesIgnoreValuesOutsideTheirRange) {
    CTaskList list(std::make_shared<FakeDesktop>());
    list.setMode(2);
    list.setHungTimeout(0);
    list.setHungTimeout(-5);
    EXPECT_EQ(list.Mode(), 0);
    EXPECT_EQ(list.HungTimeout(), 500);
    list.setMode(1);
    list.setHungTimeout(1);
    EXPECT_EQ(list.Mode(), 1);
    EXPECT_EQ(list.HungTimeout(), 1);
    EXPECT_EQ(list.Caption(1), "");
    EXPECT_EQ(list.hwnd(0), 0u);
    EXPECT_TRUE(list.hIcon(1).isNull());
    EXPECT_FALSE(list.Valid(1));
    EXPECT_FALSE(list.Activate(1));
}

TEST(TaskList, TaskWindowsByMode) {
    auto desktop = std::make_shared<FakeDesktop>();
    desktop->add("Plain");
    desktop->add("");  // no caption: never listed
    TaskWindow hidden;
    hidden.visible = false;
    // Pushed directly, because add would make it visible. It still counts for the next handle:
    // Palette is the fourth window and gets 0x1000 + 3 = 0x1003, the owner named further down.
    desktop->windows.push_back({hidden, "Hidden"});
    desktop->windows.back().facts.handle = 0x2000;
    TaskWindow tool;
    tool.tool = true;
    desktop->add("Palette", tool);
    TaskWindow owned;
    // This is the handle of Plain, the first window added. An untooled owner keeps the dialog out
    // of the list in both modes.
    owned.owner = 0x1000;
    desktop->add("Owned dialog", owned);
    TaskWindow ownedByTool;
    ownedByTool.owner = 0x1003;
    // The fake does not work this out from the owner's record, so it has to be set along with the
    // handle.
    ownedByTool.ownerIsTool = true;
    desktop->add("Owned by a palette", ownedByTool);
    TaskWindow progman;
    // Palette is a tool window too, yet mode 1 lists Palette and leaves this one out.
    progman.tool = true;
    progman.className = "Progman";
    desktop->add("Program Manager", progman);

    CTaskList list(desktop);
    list.Refresh();
    EXPECT_EQ(captions(list), (QStringList{"Plain", "Owned by a palette"}));

    CTaskList modeOne(desktop);
    modeOne.setMode(1);
    modeOne.Refresh();
    EXPECT_EQ(captions(modeOne), (QStringList{"Plain", "Palette"}));
    // Without own icons: the logo in mode 0, the application icon in mode 1.
    EXPECT_FALSE(list.hIcon(1).isNull());
    // Copies of one QIcon share a cache key, so equal keys show that the small and the large icon
    // are the same one.
    EXPECT_EQ(list.hIconSm(1).cacheKey(), list.hIcon(1).cacheKey());
    EXPECT_NE(list.hIcon(1).cacheKey(), modeOne.hIcon(1).cacheKey());
}

TEST(TaskList, RefreshGrowsCompactsAndKeepsHungWindows) {
    auto desktop = std::make_shared<FakeDesktop>();
    for (int i = 1; i <= 25; ++i) desktop->add(QString("Window %1").arg(i));
    CTaskList list(desktop);
    EXPECT_EQ(list.capacity(), 20);
    list.Refresh();
    // 25 windows do not fit the initial capacity of 20, so this refresh has to grow the storage.
    EXPECT_EQ(list.Count(), 25);
    EXPECT_EQ(list.capacity(), 40);
    EXPECT_EQ(list.Caption(25), "Window 25");

    // A closed window goes and those after it move up; a refresh does not list twice.
    const quint32 third = list.hwnd(3);
    desktop->close(third);
    list.Refresh();
    EXPECT_EQ(list.Count(), 24);
    EXPECT_EQ(list.Caption(3), "Window 4");

    // A hung window keeps its old entry; a new hung one is not added.
    FakeDesktop::Window* first = desktop->find(list.hwnd(1));
    first->caption = "Renamed";
    first->hung = true;
    desktop->add("Newcomer").hung = true;
    list.Refresh();
    EXPECT_EQ(list.Caption(1), "Window 1");
    EXPECT_EQ(list.Status(1), 1);
    EXPECT_EQ(list.Status(2), 0);
    EXPECT_EQ(list.Count(), 24);

    // Valid by handle removes an entry whose window is no task window any more.
    const quint32 second = list.hwnd(2);
    desktop->find(second)->facts.visible = false;
    // Index 0 means that the entry is looked up by the handle in the second argument.
    EXPECT_FALSE(list.Valid(0, second));
    EXPECT_EQ(list.Count(), 23);
    EXPECT_EQ(list.Caption(2), "Window 4");
    EXPECT_TRUE(list.Valid(2));
}

TEST(TaskList, ActivateRestoresAndBringsToTheFront) {
    auto desktop = std::make_shared<FakeDesktop>();
    desktop->add("Reader").minimised = true;
    CTaskList list(desktop);
    list.Refresh();
    EXPECT_TRUE(list.Activate(0, list.hwnd(1)));
    EXPECT_FALSE(desktop->find(list.hwnd(1))->minimised);
    EXPECT_EQ(desktop->front, list.hwnd(1));
}

// The real desktop: another program publishes the manual reader's window.
TEST(TaskList, FindsActivatesAndSeesAHungReaderOfAnotherProgram) {
    // The blanks at the end of the caption are deliberate input: the last caption check expects
    // them back untrimmed.
    platform::desktop::testing::TestWindowProgram reader({"--caption", "Carrow and Tessel Cardora Manual   "},
                                                         platform::desktop::ShowState::Minimised);
    ASSERT_TRUE(reader.ready()) << reader.errors().toStdString();

    CTaskList list;
    list.setHungTimeout(300);
    list.Refresh();
    int found = 0;
    for (int i = 1; i <= list.Count(); ++i) {
        if (list.Caption(i).toUpper().contains("CARDORA MANUAL")) found = i;
    }
    // The checks below use found as an index, so the test has to stop here when the window is not
    // listed.
    ASSERT_NE(found, 0);
    EXPECT_EQ(list.hwnd(found), reader.handle());
    EXPECT_EQ(list.Status(found), 0);

    EXPECT_TRUE(list.Activate(found));
    const auto info = platform::desktop::findWindow(reader.handle());
    ASSERT_TRUE(info);
    EXPECT_NE(info->state, platform::desktop::ShowState::Minimised);

    ASSERT_TRUE(reader.hang());
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(list.Status(found), 1);
    // The limit is ten times the hung timeout of 300, which leaves room for a slow machine but
    // still catches a call that waits for the reader to wake.
    EXPECT_LT(clock.elapsed(), 3000);
    // Refreshing while the reader hangs must leave its entry at the same index with the same
    // handle and caption.
    list.Refresh();
    EXPECT_EQ(list.hwnd(found), reader.handle());
    EXPECT_EQ(list.Caption(found), "Carrow and Tessel Cardora Manual   ");
    reader.wake();
}
