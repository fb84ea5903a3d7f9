/*
 * Drives whole main windows through the ways a reader gets to a page, from the command line, help
 * requests, dropped files and links to the history, frames and search, and then checks the book,
 * the page, the history and the frames shown. The fixture writes two books before each of its
 * tests, and further books are built from plans where a test needs special links. Where time
 * matters a hand-driven timer is passed in, so a help request sent from another thread waits until
 * the test fires that timer. The list of recent books is also tested alone, without a window.
 */
#include "reader/app/main_form.h"

#include "platform/dde/client.h"
#include "platform/desktop/publisher.h"
#include "platform/desktop/windows.h"
#include "platform/registry/registry.h"
#include "reader/app/search_window.h"
#include "reader/app/secondary_window.h"
#include "reader/app/tests/app_fixture.h"
#include "reader/app/tests/search_book.h"
#include "reader/widgets/docks/dock.h"
#include "reader/widgets/docks/toolbar_button.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/util/registry_options.h"
#include "reader/render/frames/frame_set.h"
#include "reader/render/markup/paragraph.h"
#include "reader/render/richtext/aeh_box.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

namespace readerapp {
namespace {

using testing::ManualTimer;
using testing::offThread;
using testing::writeBook;

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::freshMainWindowSettings();
        // Each window starts where it is put, not where the last test left one.
        platform::registry::Key::remove(platform::registry::Root::CurrentUser, kFormsKey);
        // The manual lies in a folder of its own, which makeWindow passes on as the program's
        // folder. A bare "manual.AEH" on the command line is found there.
        manual_ = writeBook("program/Manual.aeh", 20);
        other_ = writeBook("books/Other Book.aeh", 10);
    }
    // The timer moves into the window, so a pointer got through `timer` must not be used after the
    // window is destroyed. No toolbars are passed; the tests that need some build their window
    // themselves.
    std::unique_ptr<TMainForm> makeWindow(QStringList arguments, ManualTimer** timer = nullptr) {
        auto tick = std::make_unique<ManualTimer>();
        if (timer) *timer = tick.get();
        return std::make_unique<TMainForm>(std::move(arguments), QFileInfo(manual_).path(), nullptr, nullptr,
                                           std::move(tick));
    }
    // This only delivers the request. The window follows it when its timer fires, so the caller
    // has to fire that timer before looking at the page.
    static void sendHelp(const QString& command) {
        offThread([command] {
            platform::dde::Client client;
            const int channel = client.initiate("Tarnview", "needhelp");
            client.execute(channel, command);
        });
    }
    QString manual_;
    QString other_;
};

render::frames::TInsiemeCornici& editorOf(TMainForm& window) {
    auto* editor = window.findChild<render::frames::TInsiemeCornici*>("Editor");
    EXPECT_NE(editor, nullptr);
    return *editor;
}

// The pages shown by the frames of the main window, left to right.
std::vector<qint32> shownPages(TMainForm& window) {
    std::vector<qint32> pages;
    for (render::TAEHpage* page : editorOf(window).PageWindows()) pages.push_back(page->PageNumber());
    return pages;
}

// Clicks the link on `words` in the frame of the main window showing `page`.
void clickLink(TMainForm& window, qint32 page, const QByteArray& words) {
    testing::clickLinkIn(editorOf(window), page, words);
}

using testing::RecordingShell;

TEST_F(MainFormTest, OpensCommandLineBookAtPageAndNamesIt) {
    // Both the file name and the option differ in case from the usual spelling, yet the book must
    // be known afterwards by its real path, `manual_`.
    auto window = makeWindow({"manual.AEH", "/page=12"});
    auto splashTimer = std::make_unique<ManualTimer>();
    // The reference is taken before the timer moves into the window, since the unique_ptr is empty
    // after that.
    ManualTimer& splashTick = *splashTimer;
    window->AdoptSplash(std::make_unique<QWidget>(), std::move(splashTimer));
    window->show();
    ASSERT_NE(window->Splash(), nullptr);
    splashTick.fire();
    EXPECT_EQ(window->Splash(), nullptr);
    EXPECT_EQ(window->Set().AEHFileName(), manual_);
    EXPECT_EQ(window->View().mainPage(), 12);
    EXPECT_EQ(window->windowTitle(), "Manual.aeh - Carrow and Tessel Cardora Manual   ");
    EXPECT_TRUE(window->StartupDone());
}

TEST_F(MainFormTest, HelpRequestBeforeFirstShowingWinsAndIsFollowedOnce) {
    ManualTimer* timer = nullptr;
    auto window = makeWindow({manual_, "/Page=3"}, &timer);
    // Publishing puts the window on the list of top-level windows although it has not been shown
    // yet.
    platform::desktop::publishWindow(window.get());
    // Started hidden, the reader is found by its caption.
    bool found = false;
    for (const auto& info : platform::desktop::topLevelWindows())
        found = found || info.caption.toUpper().contains("CARDORA MANUAL");
    EXPECT_TRUE(found);

    auto splashTimer = std::make_unique<ManualTimer>();
    ManualTimer& splashTick = *splashTimer;
    window->AdoptSplash(std::make_unique<QWidget>(), std::move(splashTimer));
    sendHelp("Show " + other_ + "|7");
    // Sending alone changes nothing: the window stays hidden until the tick below, which then
    // shows it on the requested page instead of page 3 from the command line.
    EXPECT_FALSE(window->isVisible());
    timer->fire();
    // Following the request took the splash away at once.
    EXPECT_EQ(window->Splash(), nullptr);
    // No start means the splash was removed directly and not left to run out its time.
    EXPECT_EQ(splashTick.starts, 0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Set().AEHFileName(), other_);
    EXPECT_EQ(window->View().mainPage(), 7);

    // Shown again later, the window stays where the reader went.
    window->View().setMainPage(2);
    window->hide();
    window->show();
    EXPECT_EQ(window->View().mainPage(), 2);
    EXPECT_EQ(window->Set().AEHFileName(), other_);

    // Minimised, a request brings it back maximised on the asked page.
    window->showMinimized();
    // "VISUALIZZA" is a second word for the same command and takes a path and page in the same
    // form as "Show".
    sendHelp("VISUALIZZA " + manual_ + "|13");
    timer->fire();
    EXPECT_EQ(window->Set().AEHFileName(), manual_);
    EXPECT_EQ(window->View().mainPage(), 13);
    EXPECT_FALSE(window->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
}

TEST_F(MainFormTest, HistoryInsertsAfterCurrentItem) {
    auto window = makeWindow({manual_});
    window->show();
    for (int page : {1, 2, 3}) window->View().setMainPage(page);
    QComboBox* combo = window->HistoryCombo();
    const QString base = "vexo://" + manual_ + "|";
    ASSERT_EQ(combo->count(), 4);  // the cover, then pages 1 to 3
    // Choosing an entry moves within the list and adds nothing to it, so the current position is
    // now 1, with pages 2 and 3 still behind it.
    window->GoToHistoryIndex(1);
    EXPECT_EQ(window->View().mainPage(), 1);
    // The new entry goes to position 2, right after the current one. Pages 2 and 3 are not cut off
    // but move to positions 3 and 4.
    window->View().setMainPage(9);
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items.append(combo->itemText(i));
    EXPECT_EQ(items, (QStringList{base + "0", base + "1", base + "9", base + "2", base + "3"}));
    EXPECT_EQ(combo->currentIndex(), 2);
}

TEST_F(MainFormTest, WindowTextsComeFromTheBlockAndPasswordsCanBeReset) {
    auto window = makeWindow({manual_});
    window->show();
    auto* open = window->findChild<QAction*>("Open1");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->text(), "&Open...");
    EXPECT_EQ(open->statusTip(), "Opens an e-book");
    EXPECT_EQ(window->findChild<QAction*>("BPrecedente")->toolTip(), "Previous page");

    // A hint takes the status bar's place; without one the panels come back.
    auto* text = window->findChild<QLabel*>("StatusPanel2");
    EXPECT_EQ(text->text(), "Text for Carrow and Tessel here.....................!");
    EXPECT_EQ(window->findChild<QLabel*>("StatusPanel1")->width(), 30);
    auto* statusBar = window->findChild<QStatusBar*>("StatusBar");
    // Qt sends such an event when the mouse passes over an action; here it is sent by hand, so no
    // mouse is needed.
    QStatusTipEvent hint(open->statusTip());
    QCoreApplication::sendEvent(window.get(), &hint);
    EXPECT_EQ(statusBar->currentMessage(), "Opens an e-book");
    EXPECT_FALSE(text->isVisible());
    // The braces matter: with round ones this line would declare a function and not an object. An
    // empty tip is what ends a hint.
    QStatusTipEvent noHint{QString()};
    QCoreApplication::sendEvent(window.get(), &noHint);
    EXPECT_TRUE(statusBar->currentMessage().isEmpty());
    EXPECT_TRUE(text->isVisible());

    // The password file stands beside the book under the same base name. An empty one will do, as
    // the test asks only whether it still exists.
    const QString passwords = QFileInfo(manual_).path() + "/Manual.erp";
    QFile file(passwords);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    auto* reset = window->findChild<QAction*>("Resetpasswords1");
    {
        // The script answering No ends with this block, before the one answering Yes is set up, so
        // the two do not stand at the same time.
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(platform::dialogs::Kind::Question, platform::dialogs::Button::No);
        reset->trigger();
        EXPECT_EQ(dialogs.seen().at(0).text, "Are you sure?\rYou will not undo.");
    }
    EXPECT_TRUE(QFile::exists(passwords));
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(platform::dialogs::Kind::Question, platform::dialogs::Button::Yes);
    reset->trigger();
    EXPECT_FALSE(QFile::exists(passwords));
}

TEST_F(MainFormTest, WindowComesBackWhereItWasClosed) {
    {
        auto window = makeWindow({manual_});
        window->show();
        window->move(123, 77);
        window->resize(500, 400);
        window->close();
    }
    // The stored places were removed in SetUp, so this position and size can come only from the
    // window closed above.
    auto window = makeWindow({manual_});
    window->show();
    EXPECT_EQ(window->pos(), QPoint(123, 77));
    EXPECT_EQ(window->size(), QSize(500, 400));
}

// A "cddrive:" link forgets a stored CD folder that no longer exists, and keeps one that
// does; the book on it opens either way when it is there.
TEST_F(MainFormTest, CdDriveLinkForgetsAMissingFolder) {
    const QString cd = QFileInfo(other_).path();
    // With the stored folder present, "cddrive:/Other Book.aeh" becomes the path of `other_`. With
    // a folder that is gone, the stored value is emptied and the book already open stays.
    const struct {
        QString stored;
        QString kept;
        QString opened;
    } cases[] = {
        {cd, cd, other_},
        {cd + "/gone", "", manual_},
    };
    auto window = makeWindow({manual_});
    window->show();
    for (const auto& c : cases) {
        // Each round starts from the manual. Without this the second case would begin with the
        // other book left open by the first, and "nothing was opened" could not be told apart.
        window->OpenEbook(manual_);
        auto key = platform::registry::Key::open(platform::registry::Root::CurrentUser, "\\SOFTWARE\\OW\\VexoRD\\",
                                                 true);
        ASSERT_TRUE(key);
        key->writeString("cddrive", c.stored);
        window->GoToLink("vexo://cddrive:/Other Book.aeh|4");
        EXPECT_EQ(key->readString("cddrive").value_or("<none>"), c.kept) << c.stored.toStdString();
        EXPECT_EQ(window->Set().AEHFileName(), c.opened);
    }
}

TEST_F(MainFormTest, OnlyAFirstDroppedBookOpens) {
    auto window = makeWindow({manual_});
    window->show();
    // The ending in capitals must count as a book too. QFile::copy makes no folders, but this one
    // exists, as SetUp wrote the other book into it.
    const QString shouted = testsupport::scratchDir() + "/books/SHOUT.AEH";
    QFile::copy(other_, shouted);
    // A book in second place is ignored, because the first file dropped decides; below, the first
    // is a book and the text file after it does no harm.
    window->EditorDropFile({"/tmp/notes.txt", other_});
    EXPECT_EQ(window->Set().AEHFileName(), manual_);
    window->EditorDropFile({shouted, "/tmp/notes.txt"});
    EXPECT_EQ(window->Set().AEHFileName(), shouted);
    // A book dropped on a page comes the same way.
    editorOf(*window).OpenDroppedBook(other_);
    EXPECT_EQ(window->Set().AEHFileName(), other_);
}

// Toolbars that do nothing except fail when their layout is saved, which happens while the window
// closes. The exception must not keep the steps around it from being carried out.
class FailingToolbars final : public ReaderToolbars {
public:
    void install(QWidget*, const ToolbarPlaces&, QToolBar*, QToolBar*) override {}
    void setBackground(const QPixmap&) override {}
    void saveLayout(QWidget*, const QString&) override { throw std::runtime_error("registry full"); }
};

TEST_F(MainFormTest, RecentBooksAndLastFileSurviveAFailingToolbarSave) {
    {
        TMainForm window({manual_}, {}, std::make_unique<FailingToolbars>());
        window.show();
        window.OpenEbook(other_);
        window.close();
    }
    EXPECT_EQ(engine::ReadOption("LastFile"), other_);
    RecentFiles recent;
    recent.Load();
    // The newest book stands last, so the manual from the command line comes before the one opened
    // after it.
    EXPECT_EQ(recent.Paths(), (QStringList{manual_, other_}));
}

TEST_F(MainFormTest, DockedToolbarsHoldTheButtonsAndWriteTheirLayoutAtClosing) {
    const QString manual = QStringLiteral(TARN_MANUAL_PATH);
    // When the variable is not set the text is empty and no pictures are written; the checks do
    // not depend on it.
    const QString shots = qEnvironmentVariable("TARN_SHOT_DIR");  // to look at them
    {
        auto tick = std::make_unique<ManualTimer>();
        ManualTimer& helpTimer = *tick;
        TMainForm window({manual, "/page=7"}, {}, std::make_unique<DockedToolbars>(), nullptr, std::move(tick));
        // A fixed size before the first showing gives the geometry checks below the same layout on
        // each run.
        window.resize(900, 640);
        window.show();
        const auto docks = window.findChildren<widgets::docks::TDockToolbar*>();
        ASSERT_GE(docks.size(), 2);
        EXPECT_FALSE(window.findChildren<widgets::docks::TDockToolbarButton*>().isEmpty());
        EXPECT_NE(window.findChild<QComboBox*>(), nullptr) << "the history combo moved into its dock";
        // The top dock sits between the menu bar and the page, which fills the rest.
        auto* top = window.findChild<widgets::docks::TDockArea*>("TopDock");
        QWidget* editor = window.View().widget();
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->height(), 27);
        EXPECT_EQ(window.findChild<widgets::docks::TDockToolbar*>("ToolbarFile")->height(), 26);
        EXPECT_EQ(window.findChild<widgets::docks::TDockToolbarButton*>("BPrecedente")->pos(), QPoint(11, 2));
        // QRect::bottom() is the last row inside the rectangle, so the page has to start one row
        // lower. A dock at 20 with height 27 has its bottom at 46, and the page begins at 47.
        EXPECT_EQ(editor->geometry().top(), top->geometry().bottom() + 1);
        EXPECT_EQ(editor->width(), window.width());
        // The drawn glyphs: the open button lights up under the mouse, "Show frames" is down.
        auto* open = window.findChild<widgets::docks::TDockToolbarButton*>("BFileOpen");
        QTest::mouseMove(open, QPoint(8, 8));
        EXPECT_TRUE(open->IsHot());
        EXPECT_TRUE(window.findChild<widgets::docks::TDockToolbarButton*>("NestedButton")->Down());
        if (!shots.isEmpty()) window.grab().save(shots + "/main-window-docks-contents.png");

        sendHelp("Show " + manual + "|13");
        helpTimer.fire();
        EXPECT_EQ(window.View().mainPage(), 13);
        if (!shots.isEmpty()) window.grab().save(shots + "/main-window-help-13.png");
        window.close();
    }
    // Looked at after the window has been closed and destroyed, so the key and the option below
    // are what really stayed behind.
    EXPECT_TRUE(platform::registry::Key::exists(platform::registry::Root::CurrentUser, kRegistryToolbarKey))
        << "the toolbar layout is written when the window closes";
    EXPECT_EQ(engine::ReadOption("LastFile"), manual);
}

TEST_F(MainFormTest, DamagedBookIsDroppedFromRecentBooks) {
    const QString damaged = testsupport::scratchDir() + "/books/Damaged.aeh";
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("ORVO but nothing more");
    }
    // The list is stored before the window is built, because the window reads it when it starts. A
    // damaged book stays listed until somebody tries to open it, as the first check on the list
    // shows.
    RecentFiles seeded;
    seeded.Add(damaged);
    seeded.Save();
    auto window = makeWindow({});
    window->show();
    ASSERT_EQ(window->Recent().Paths(), QStringList{damaged});
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(platform::dialogs::Kind::Information);
    window->OpenEbook(damaged);
    EXPECT_TRUE(window->Recent().Paths().isEmpty());
    EXPECT_EQ(window->windowTitle(), "Untitled - Carrow and Tessel Cardora Manual   ");
    ASSERT_FALSE(dialogs.seen().empty());
    EXPECT_TRUE(dialogs.seen()[0].text.contains("Damaged.aeh")) << dialogs.seen()[0].text.toStdString();
}

// The shipped manual opens on its contents beside the cover, in the frames of its map:
// the cover's picture on the left, the contents with its table on the right. Its page
// links change the main page, and Previous comes back to the frames.
TEST_F(MainFormTest, ManualShowsItsFramesAndFollowsItsLinks) {
    const QString manual = QStringLiteral(TARN_MANUAL_PATH);
    auto window = makeWindow({manual});
    window->resize(900, 640);
    window->show();
    EXPECT_EQ(window->View().mainPage(), 0);
    // Two pages are on show, but the main page is still 0; page 7 merely fills the second frame
    // and is not a page visited.
    EXPECT_EQ(shownPages(*window), (std::vector<qint32>{0, 7}));
    render::frames::TInsiemeCornici& editor = editorOf(*window);
    ASSERT_NE(editor.FindFrameByName(QStringLiteral("Cover")), nullptr);
    ASSERT_NE(editor.FindFrameByName(QStringLiteral("pag")), nullptr);
    const std::vector<render::TAEHpage*> frames = editor.PageWindows();
    EXPECT_GT(frames[0]->Controls().Count(), 0) << "the cover's picture";
    EXPECT_GT(frames[1]->Controls().Count(), 0) << "the contents' table";
    EXPECT_LT(frames[0]->width(), frames[1]->width());

    // "Companies" in the contents frame.
    clickLink(*window, 7, "Companies");
    EXPECT_EQ(window->View().mainPage(), 8);
    EXPECT_EQ(shownPages(*window), (std::vector<qint32>{8}));
    auto* previous = window->findChild<QAction*>("BPrecedente");
    ASSERT_TRUE(previous->isEnabled());
    // Its text's next-page link goes on in the book's order.
    clickLink(*window, 8, "Next page");
    EXPECT_EQ(window->View().mainPage(), 9);
    // The pages visited are 0, 8 and 9, so it takes two steps back. The first page must come back
    // with both frames, not alone.
    previous->trigger();
    previous->trigger();
    EXPECT_EQ(window->View().mainPage(), 0);
    EXPECT_EQ(shownPages(*window), (std::vector<qint32>{0, 7}));

    // "Show frames" up: the page alone, without a new history entry; down: the frames.
    const int entries = window->HistoryCombo()->count();
    auto* frameButton = window->findChild<QAction*>("NestedButton");
    auto* frameItem = window->findChild<QAction*>("Showframes1");
    EXPECT_FALSE(frameItem->isVisible()) << "hidden while reading";
    frameButton->trigger();
    EXPECT_EQ(shownPages(*window), (std::vector<qint32>{0}));
    // The menu item is hidden here, but its check mark still has to follow the button.
    EXPECT_FALSE(frameItem->isChecked());
    frameButton->trigger();
    EXPECT_EQ(shownPages(*window), (std::vector<qint32>{0, 7}));
    EXPECT_EQ(window->HistoryCombo()->count(), entries);

    if (qEnvironmentVariableIsSet("TARN_SHOT_DIR"))  // to look at it
        window->grab().save(qEnvironmentVariable("TARN_SHOT_DIR") + QStringLiteral("/main-window-manual.png"));
}

// Links that are not pages of the open book reach the window through the frame set: a
// book link opens the other book at its page, an address goes to the desktop.
TEST_F(MainFormTest, LinksToOtherBooksAndAddressesLeaveTheFrames) {
    // <$01000000> and <$01000001> name the objects of kind 1 by their order in the plan, so the
    // loop below must add the book link first and the web address second. The address itself is
    // stored as the object's title.
    aehbuild::BookPlan plan;
    aehbuild::ObjectPlan first;
    first.kind = 0;
    first.title = "Links";
    first.content = QByteArray("<Z S0 >see <$01000000>the other book<%> or <$01000001>the web<%>.") + '\0';
    plan.objects.append(first);
    for (const QByteArray& text : {("vexo://" + other_ + "|3").toUtf8(), QByteArray("https://example.org/help")}) {
        aehbuild::ObjectPlan target;
        target.kind = 1;
        target.title = text;
        plan.objects.append(target);
    }
    const QString linking = testsupport::scratchDir() + "/books/Linking.aeh";
    {
        QFile file(linking);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(aehbuild::build(plan).bytes);
    }
    auto window = makeWindow({linking});
    auto shell = std::make_unique<RecordingShell>();
    RecordingShell& opened = *shell;
    window->SetShell(std::move(shell));
    window->show();
    clickLink(*window, 0, "the web");
    EXPECT_EQ(opened.opened, QStringList{"https://example.org/help"});
    // This goes straight to the frame set, without a click, and must reach the same shell. The
    // open book does not change.
    editorOf(*window).OpenExternal("mailto:help@example.org");
    EXPECT_EQ(opened.opened.last(), "mailto:help@example.org");
    EXPECT_EQ(window->Set().AEHFileName(), linking);
    // Clicked last, because it replaces the book and with it the page that holds these links.
    clickLink(*window, 0, "the other book");
    EXPECT_EQ(window->Set().AEHFileName(), other_);
    EXPECT_EQ(window->View().mainPage(), 3);
    EXPECT_EQ(shownPages(*window), (std::vector<qint32>{3}));
}

// The search commands reach the search window; its finds select the word in the shown
// page's text box, and a page search past the last occurrence says so.
TEST_F(MainFormTest, SearchCommandsFindWordsInTheShownPages) {
    aehbuild::BookPlan plan;
    for (const QByteArray& text : {QByteArray("<Z S0 >A quiet start"), QByteArray("<Z S0 >Lanterns and more lanterns")}) {
        aehbuild::ObjectPlan page;
        page.kind = 0;
        page.title = "Page";
        page.content = text + '\0';
        plan.objects.append(page);
    }
    const QString path = testsupport::scratchDir() + "/books/Lanterns.aeh";
    WritePlannedBook(path, plan);
    // A fatal failure inside a helper function leaves just that helper, so the test has to ask for
    // it and stop here itself.
    ASSERT_FALSE(HasFatalFailure());
    auto window = makeWindow({path});
    window->show();
    window->View().setMainPage(0);
    TFcerca* search = window->OpenSearchWindow(true);
    ASSERT_NE(search, nullptr);
    search->Edit2->setEditText(QStringLiteral("LANTERNS"));
    // The search starts on page 0, which does not have the word, so the find must turn to page 1.
    // The capitals typed above also show that case is ignored.
    window->findChild<QAction*>(QStringLiteral("Searchebook1"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->View().mainPage(), 1);
    // The frames are searched anew at each call, since a find may change the page on show. The
    // cast gives both return statements the same type, which a lambda without a declared return
    // type requires.
    auto selectedBox = [&] {
        for (render::TAEHpage* page : editorOf(*window).PageWindows())
            if (page->ContentBox() && page->ContentBox()->HasSelection()) return page->ContentBox();
        return static_cast<render::TAEHbox*>(nullptr);
    };
    ASSERT_NE(selectedBox(), nullptr);
    EXPECT_EQ(selectedBox()->GetSelStart(), (std::pair<int, int>{0, 0}));
    QAction* again = window->findChild<QAction*>(QStringLiteral("Searchagain1"));
    again->trigger();
    ASSERT_NE(selectedBox(), nullptr);
    // The pair is paragraph and character. In "Lanterns and more lanterns" the second occurrence
    // begins after 8 + 1 + 3 + 1 + 4 + 1 = 18 characters.
    EXPECT_EQ(selectedBox()->GetSelStart(), (std::pair<int, int>{0, 18}));
    EXPECT_EQ(search->BCNellaPagina->text(), QStringLiteral("&Continue in page  F3"));
    // Nothing follows the occurrence at 18, so this search ends the run: the button is disabled
    // and the status bar says so.
    again->trigger();
    EXPECT_FALSE(search->BCNellaPagina->isEnabled());
    EXPECT_EQ(window->findChild<QStatusBar*>(QStringLiteral("StatusBar"))->currentMessage(),
              QStringLiteral("Page search complete"));

}

TEST(RecentFilesTest, KeepsFiveNewestAndReadsBackShrunk) {
    RecentFiles recent;
    for (const char* path : {"/a", "/b", "/c", "/d", "/e"}) recent.Add(path);
    // Adding a known path moves it to the newest end without making the list longer. "/f" is then
    // a sixth entry and pushes out "/a", the oldest.
    recent.Add("/b");
    EXPECT_EQ(recent.Paths(), (QStringList{"/a", "/c", "/d", "/e", "/b"}));
    recent.Add("/f");
    EXPECT_EQ(recent.Paths(), (QStringList{"/c", "/d", "/e", "/b", "/f"}));
    recent.Save();
    recent.Remove("/d");
    recent.Remove("/e");
    // Five entries were stored before and three are stored now. Reading back must give just these
    // three, with nothing left over from the longer list.
    recent.Save();
    RecentFiles reread;
    reread.Load();
    EXPECT_EQ(reread.Paths(), (QStringList{"/c", "/b", "/f"}));
}

// A page in two named frames, "Menu" (page 1, with the links) and "Body" (page 0, the main
// page). "Show" links carry out where they ask: in the frame named by the link, in the
// frame that holds the clicked text, and in a secondary window for a name no frame has;
// the main page and the pages visited stay as they were.
TEST_F(MainFormTest, ShowLinksChangeOnlyTheFrameTheyName) {
    using namespace render::frames;
    aehbuild::BookPlan plan;
    aehbuild::ObjectPlan main;
    main.kind = 0;
    main.content = QByteArray("<Z S0 >The body") + '\0';
    // Links this page to the first frame map of the book, which is what brings up the two frames.
    // The menu page has no map of its own.
    main.patches = {aehbuild::Patch::int32(engine::layout::page::FrameMap, 0)};
    aehbuild::ObjectPlan menu;
    menu.kind = 0;
    // The first two digits, 0A, are 10 in hexadecimal, the kind of the "show" links; the rest
    // counts them in the order they are added below. "named" is therefore number 0, "beside" 1 and
    // "nowhere" 2.
    menu.content =
        QByteArray("<Z S0 ><$0A000000>named<%> <$0A000001>beside<%> <$0A000002>nowhere<%>") + '\0';
    plan.objects = {main, menu};
    for (const QByteArray& text : {QByteArray("Second"), QByteArray("Third, <$00000002>on<%>")}) {
        aehbuild::ObjectPlan page;
        page.kind = 0;
        page.content = "<Z S0 >" + text + '\0';
        plan.objects.append(page);
    }
    plan.objects.append(testing::menuAndBodyMap(1, 0));
    // Kind 10: "show" page 2 in the frame "Body", page 3 in the clicked text's frame, page 2
    // in a frame "Nowhere".
    plan.objects.append(testing::showLink(1, 2, "Body"));
    plan.objects.append(testing::showLink(0, 3, ""));
    plan.objects.append(testing::showLink(1, 2, "Nowhere"));
    const QString path = testsupport::scratchDir() + "/books/Framed.aeh";
    WritePlannedBook(path, plan);
    ASSERT_FALSE(HasFatalFailure());
    auto window = makeWindow({path});
    window->resize(900, 640);
    window->show();
    ASSERT_EQ(window->View().mainPage(), 0);
    ASSERT_EQ(shownPages(*window), (std::vector<qint32>{1, 0}));
    const int entries = window->HistoryCombo()->count();

    // No frame has this name, so page 2 goes to a new secondary window that bears it, and both
    // frames keep their pages.
    clickLink(*window, 1, "nowhere");
    EXPECT_EQ(shownPages(*window), (std::vector<qint32>{1, 0}));
    ASSERT_EQ(window->Secondaries().Windows().size(), 1u);
    EXPECT_EQ(window->Secondaries().Windows()[0]->WindowName(), "Nowhere");
    EXPECT_EQ(window->Secondaries().Windows()[0]->MainPage(), 2);
    clickLink(*window, 1, "named");
    EXPECT_EQ(shownPages(*window), (std::vector<qint32>{1, 2}));
    // The link was clicked in "Menu", so that frame changes to page 3, while "Body" keeps page 2
    // from the link before. The link on page 3 can be clicked from here on.
    clickLink(*window, 1, "beside");
    EXPECT_EQ(shownPages(*window), (std::vector<qint32>{3, 2}));
    if (qEnvironmentVariableIsSet("TARN_SHOT_DIR"))  // to look at it
        window->grab().save(qEnvironmentVariable("TARN_SHOT_DIR") + QStringLiteral("/main-window-frame-links.png"));
    // The frame keeps its name although it now shows another page, so later links can still find
    // it.
    EXPECT_NE(editorOf(*window).FindFrameByName(QStringLiteral("Menu")), nullptr);
    EXPECT_EQ(window->View().mainPage(), 0);
    EXPECT_EQ(window->HistoryCombo()->count(), entries);

    // A page link after them changes the main page and is a page visited; Previous
    // comes back to the frames.
    clickLink(*window, 3, "on");
    EXPECT_EQ(window->View().mainPage(), 2);
    EXPECT_EQ(shownPages(*window), (std::vector<qint32>{2}));
    EXPECT_EQ(window->HistoryCombo()->count(), entries + 1);
    window->findChild<QAction*>("BPrecedente")->trigger();
    EXPECT_EQ(window->View().mainPage(), 0);
    // The frames return with the pages of their map, 1 and 0, not with 3 and 2 as the "show" links
    // had left them.
    EXPECT_EQ(shownPages(*window), (std::vector<qint32>{1, 0}));
}

}  // namespace
}  // namespace readerapp
