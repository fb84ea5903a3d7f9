/*
 * Runs the windows that a main window opens beside itself against real books and real Qt events. A
 * test plans pages and link objects, windowOn writes them to a book and opens a main window on it,
 * and clickLink presses a link and lets the queued work run. The test then looks at the list
 * behind Secondaries() to see which window was opened, reused or closed, and what it shows.
 * Windows are freed by deferred deletion, so settle has to run before a test may expect a closed
 * one to be gone.
 */
#include "reader/app/secondary_window.h"

#include "platform/registry/registry.h"
#include "reader/app/main_form.h"
#include "reader/app/tests/app_fixture.h"
#include "reader/app/tests/search_book.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/util/registry_options.h"
#include "reader/render/frames/frame_set.h"
#include "reader/render/markup/paragraph.h"
#include "reader/render/richtext/aeh_box.h"

#include <QApplication>
#include <QComboBox>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace readerapp {
namespace {

namespace special = engine::layout::specialLink;
using testing::ManualTimer;
using testing::showLink;
using testing::writeBook;

// A stored window layout: position, size, and the flag bytes 15 to 21.
QByteArray layoutBytes(int left, int top, int width, int height, bool resizable, bool history, bool mainToolbar,
                       bool statusBar = true, bool menu = true, int size = WindowLayoutRecord::kSize) {
    // Bytes not set below stay zero. The size must be at least 8, because the four numbers always
    // fill bytes 0 to 7.
    QByteArray bytes(size, '\0');
    const int values[] = {left, top, width, height};
    for (int i = 0; i < 4; ++i) {
        // Low byte first, 16 bits each, negatives in two's complement: 300 is 0x012C and is stored
        // as 2C 01, while -20000 is 0xB1E0 and is stored as E0 B1.
        bytes[2 * i] = static_cast<char>(values[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>((values[i] >> 8) & 0xFF);
    }
    // A record of 21 bytes ends at index 20, so the write to index 21 below would fall outside it.
    // A short record therefore carries only its four numbers.
    if (size < WindowLayoutRecord::kSize) return bytes;
    bytes[16] = history;
    bytes[17] = menu;
    bytes[18] = resizable;
    bytes[20] = statusBar;
    bytes[21] = mainToolbar;
    return bytes;
}

// Builds a link that shows no page and picks the window to close by name alone. The name is
// written as a short string and has to fit WindowNameCapacity.
aehbuild::ObjectPlan hideLink(const QByteArray& name) {
    aehbuild::ObjectPlan link;
    link.kind = 10;
    link.subtype = 2;
    link.patches = {aehbuild::Patch::int32(9, 0),
                    aehbuild::Patch::shortString(special::WindowName, name, special::WindowNameCapacity)};
    return link;
}

aehbuild::ObjectPlan page(const QByteArray& title, const QByteArray& text) {
    aehbuild::ObjectPlan plan;
    plan.kind = 0;
    plan.title = title;
    // Adding a char appends a real zero byte, so the stored text carries its terminator within its
    // own data.
    plan.content = "<Z S0 >" + text + '\0';
    return plan;
}

// Clicks the link and lets the event loop carry out what it queued.
void clickLink(render::frames::TInsiemeCornici& frames, qint32 pageNumber, const QByteArray& words) {
    testing::clickLinkIn(frames, pageNumber, words);
    QCoreApplication::processEvents();
}

// Runs what the windows queued, freed windows included.
void settle() {
    // processEvents leaves deferred deletions alone when no event loop runs around it, so they are
    // sent explicitly. One event may queue the next, such as a close that asks for a deletion,
    // hence several rounds; six is a fixed bound, not a wait for an empty queue.
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The window must have a child of this type with the object name "Editor"; findChild gives null
// otherwise, and the result is dereferenced unchecked.
render::frames::TInsiemeCornici& editorOf(TMainForm& window) {
    return *window.findChild<render::frames::TInsiemeCornici*>("Editor");
}

class SecondaryWindowTest : public ::testing::Test {
protected:
    // Resets what outlives a single window, in the process and in the registry, so that a test
    // does not depend on the ones that ran before it.
    void SetUp() override {
        setApplicationTitle(kReaderTitle);
        startupFlags() = {};
        engine::WriteOption("LastFile", "");
        platform::registry::Key::remove(platform::registry::Root::CurrentUser, kFormsKey);
    }
    // The main window on a book whose page 0 holds the links `links` (objects of kind 10
    // numbered from 0) on the words `text`; pages 1 to 3 follow.
    std::unique_ptr<TMainForm> windowOn(const QByteArray& text, const QList<aehbuild::ObjectPlan>& links) {
        aehbuild::BookPlan plan;
        // Objects are numbered per kind, so the links start at 0 although four pages stand before
        // them. A tag holds the kind in its top byte: $0A000001 is kind 10, number 1, the second
        // link, and $00000003 on page 2 is kind 0, number 3, the page titled "Third".
        plan.objects = {page("Links", text), page("First", "The first page"),
                        page("Second", "The second page, <$00000003>onwards<%>"), page("Third", "The third page")};
        plan.objects.append(links);
        QDir().mkpath(testsupport::scratchDir() + "/books");
        // The name is fixed, so each call overwrites the book of the one before. The target text
        // test spells out the same path in its book link, and the two must agree.
        book_ = testsupport::scratchDir() + "/books/Windows.aeh";
        WritePlannedBook(book_, plan);
        auto window = std::make_unique<TMainForm>(QStringList{book_}, QFileInfo(book_).path(), nullptr, nullptr,
                                                  std::make_unique<ManualTimer>());
        // A known size and place, set before the window is shown. Tests rely on 800 by 600 where a
        // secondary window takes over the main window's size.
        window->resize(800, 600);
        window->move(100, 80);
        window->show();
        return window;
    }
    // Empty until windowOn has run; tests compare it with the book a secondary window reports.
    QString book_;
};

}  // namespace

TEST_F(SecondaryWindowTest, StoredLayoutSetsPlaceSizeAndBars) {
    struct Case {
        const char* what;
        QByteArray stream;
        QRect geometry;  // expected
        bool fixed;
        bool panel, history, mainToolbar, statusBar;
    };
    const QSize mainSize(800, 600);
    // The third layout passes false for its flags and still gets the bars and a free size, since a
    // record of 21 bytes is ignored as a whole. Its place stays at 40, 30 and its size becomes the
    // main window's. In the other cases the panel is visible as soon as one of its two toolbars
    // is, and hidden when both are off.
    const Case cases[] = {
        {"left -20000 keeps the place, not the size", layoutBytes(-20000, 999, 300, 200, true, true, false),
         QRect(40, 30, 300, 200), false, true, true, false, true},
        {"byte 18 zero: fixed size", layoutBytes(10, 20, 350, 250, false, false, true), QRect(10, 20, 350, 250), true,
         true, false, true, true},
        {"under 22 bytes counts as none", layoutBytes(10, 20, 300, 200, false, false, false, false, false, 21),
         QRect(QPoint(40, 30), mainSize), false, true, true, true, true},
        {"width -20000 keeps the size; no bars", layoutBytes(10, 20, -20000, 5, true, false, false, false),
         QRect(10, 20, 500, 400), false, false, false, false, false},
    };
    auto window = windowOn("<$0A000000>link<%>", {showLink(3, 1, "")});
    // One window for all: each layout undoes what the one before set.
    TFseparato* secondary = window->Secondaries().Create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A starting place and size that differ from the layouts and from the main window, so a
        // kept value can be told from a stored one: left -20000 leaves 40, 30 and ignores the top
        // of 999, and width -20000 leaves 500 by 400 and ignores the height of 5.
        secondary->move(40, 30);
        secondary->resize(500, 400);
        secondary->SetWindowLayout(c.stream, "Side");
        // Qt reports a child as visible only while its window is shown, so the checks of the bars
        // have to come after this.
        secondary->show();
        EXPECT_EQ(secondary->WindowName(), "Side");
        EXPECT_EQ(QRect(secondary->pos(), secondary->size()), c.geometry);
        // A fixed size shows as equal minimum and maximum sizes, and the maximize button has to go
        // along with it.
        EXPECT_EQ(secondary->minimumSize() == secondary->maximumSize(), c.fixed);
        EXPECT_EQ(bool(secondary->windowFlags() & Qt::WindowMaximizeButtonHint), !c.fixed) << secondary->windowFlags();
        EXPECT_EQ(secondary->ToolbarPanel()->isVisible(), c.panel);
        EXPECT_EQ(secondary->HistoryToolbar()->isVisible(), c.history);
        EXPECT_EQ(secondary->MainToolbar()->isVisible(), c.mainToolbar);
        EXPECT_EQ(secondary->StatusBar()->isVisible(), c.statusBar);
    }
}

TEST(PlaceBesideBoxTest, KeepsThePopupOnTheScreen) {
    struct Case {
        const char* what;
        QPoint box;
        QSize window;
        QRect expected;
    };
    const QSize screen(1024, 768);
    // The window normally starts 50 left of the box: 400 gives 350. At 900 it would reach 850 +
    // 300 = 1150, past 1024, so it moves to 1024 - 300 = 724. A box at 700 with height 200 would
    // end at 900, past 768, so the window goes above it with a gap of 10: 700 - 200 - 10 = 490.
    // With height 500 at 400 that gives -110, which becomes 0.
    const Case cases[] = {
        {"a little left of the box", {400, 300}, {300, 200}, {350, 300, 300, 200}},
        {"near the left edge: at the box", {30, 100}, {300, 200}, {30, 100, 300, 200}},
        {"near the right edge: moved left", {900, 100}, {300, 200}, {724, 100, 300, 200}},
        {"near the bottom: above the box", {400, 700}, {300, 200}, {350, 490, 300, 200}},
        {"no room above: at the top", {400, 400}, {300, 500}, {350, 0, 300, 500}},
        {"taller than the screen: screen high", {400, 300}, {300, 900}, {350, 0, 300, 768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PlaceBesideBox(c.box, c.window, screen), c.expected);
    }
}

// Two actions with one name share a window (the name compared without case); a new
// window is another one; a hide action with the name closes it and the main window frees
// it; a name no frame of the page has opens a window of that name.
TEST_F(SecondaryWindowTest, NamesReuseWindowsAndHideClosesThem) {
    // The first argument of showLink selects how the target is shown: 2 gives a named window, 3 a
    // new one, and 1 looks for a frame of that name first. The second argument is the page.
    auto window = windowOn(
        "<$0A000000>open<%> <$0A000001>again<%> <$0A000002>new<%> <$0A000003>hide<%> "
        "<$0A000004>framed<%>",
        {showLink(2, 1, "Help", layoutBytes(30, 40, 320, 240, true, false, true)), showLink(2, 2, "HELP"),
         showLink(3, 3, "<<<new"), hideLink("help"), showLink(1, 3, "Aside")});
    SecondaryWindows& secondaries = window->Secondaries();
    clickLink(editorOf(*window), 0, "open");
    ASSERT_EQ(secondaries.Windows().size(), 1u);
    // A QPointer turns null when the window is destroyed, which lets the test tell a freed window
    // from one that is merely hidden.
    QPointer<TFseparato> help = secondaries.Windows()[0];
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->ShowMode(), TFseparato::NamedWindow);
    EXPECT_EQ(help->MainPage(), 1);
    EXPECT_EQ(help->windowTitle(), "First");
    EXPECT_EQ(QRect(help->pos(), help->size()), QRect(30, 40, 320, 240));
    EXPECT_EQ(help->ShownBook(), book_);

    clickLink(editorOf(*window), 0, "again");
    ASSERT_EQ(secondaries.Windows().size(), 1u);
    // The pointer from the first click now shows page 2, so the window was reused and not replaced
    // by another at the same index.
    EXPECT_EQ(help->MainPage(), 2);
    if (qEnvironmentVariableIsSet("TARN_SHOT_DIR"))  // to look at it
        help->grab().save(qEnvironmentVariable("TARN_SHOT_DIR") + QStringLiteral("/named-window.png"));
    // Its own history: back to page 1.
    EXPECT_EQ(help->HistoryCombo()->count(), 2);

    clickLink(editorOf(*window), 0, "new");
    ASSERT_EQ(secondaries.Windows().size(), 2u);
    TFseparato* fresh = secondaries.Windows()[1];
    EXPECT_EQ(fresh->ShowMode(), TFseparato::FullWindow);
    EXPECT_EQ(fresh->MainPage(), 3);
    // This link stores no layout, so the window takes the size of the main one.
    EXPECT_EQ(fresh->size(), window->size());

    clickLink(editorOf(*window), 0, "hide");
    // The click only runs ordinary events; the closed window is deleted in here, and both checks
    // that follow depend on it.
    settle();
    EXPECT_TRUE(help.isNull());
    ASSERT_EQ(secondaries.Windows().size(), 1u);
    // The list closes up after a removal: the window that was at index 1 is now at 0. Keep
    // pointers, not indexes, across a close.
    EXPECT_EQ(secondaries.Windows()[0], fresh);

    // A page link inside a secondary window turns its page, not the main one's.
    clickLink(editorOf(*window), 0, "framed");
    ASSERT_EQ(secondaries.Windows().size(), 2u);
    TFseparato* aside = secondaries.FindByName("aside");
    ASSERT_NE(aside, nullptr);
    EXPECT_EQ(aside->MainPage(), 3);
    // The window already shows page 3, where the link leads. Going back to page 2, the page that
    // holds "onwards", makes the return to 3 proof that the click worked.
    aside->Preview().SetMainPageNumber(2);
    clickLink(aside->Preview(), 2, "onwards");
    EXPECT_EQ(aside->MainPage(), 3);
    EXPECT_EQ(window->View().mainPage(), 0);
}

// A pop-up opens frameless beside the clicked box, hands its links to the main window and
// goes when another window is activated or its page is clicked.
TEST_F(SecondaryWindowTest, PopupSitsBesideItsBoxAndClosesItself) {
    auto window = windowOn("A pop-up <$0A000000>note<%> beside the text.",
                           {showLink(4, 2, "<<<pop", layoutBytes(0, 0, 260, 120, false, false, false, false))});
    SecondaryWindows& secondaries = window->Secondaries();
    // Measured before the click, because the expected place of the pop-up is worked out from it.
    // An empty rectangle would make that comparison meaningless.
    const QRect box = window->View().boxOnScreen(editorOf(*window).PageWindows()[0]->ContentBox()->Id());
    ASSERT_FALSE(box.isEmpty());

    clickLink(editorOf(*window), 0, "note");
    ASSERT_EQ(secondaries.Windows().size(), 1u);
    QPointer<TFseparato> popup = secondaries.Windows()[0];
    EXPECT_EQ(popup->ShowMode(), TFseparato::Popup);
    EXPECT_TRUE(popup->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(popup->windowFlags() & Qt::Tool);
    // The stored layout asks for a menu, since that argument is left at its default of true, yet a
    // pop-up shows none.
    EXPECT_FALSE(popup->Menu()->isVisible());
    EXPECT_EQ(popup->MainPage(), 2);
    // The place 0, 0 in the layout is ignored and only its size of 260 by 120 counts. The expected
    // value comes from the function tested above, so this checks that the right box, size and
    // screen are handed to it.
    EXPECT_EQ(QRect(popup->pos(), popup->size()), PlaceBesideBox(box.topLeft(), {260, 120}, popup->screen()->size()));

    if (qEnvironmentVariableIsSet("TARN_SHOT_DIR")) {  // to look at it
        // The image spans both windows. Subtracting the corner of the joint rectangle turns screen
        // positions into image positions: with the corner at 100, 80, a pop-up at 150, 200 is
        // drawn at 50, 120.
        QImage shot(window->frameGeometry().united(popup->frameGeometry()).size(), QImage::Format_RGB32);
        shot.fill(Qt::darkGray);
        QPainter painter(&shot);
        const QPoint origin = window->frameGeometry().united(popup->frameGeometry()).topLeft();
        painter.drawPixmap(window->pos() - origin, window->grab());
        painter.drawPixmap(popup->pos() - origin, popup->grab());
        painter.end();
        shot.save(qEnvironmentVariable("TARN_SHOT_DIR") + QStringLiteral("/popup-beside-box.png"));
    }

    // Another window activated: the pop-up closes itself and is freed.
    popup->activateWindow();
    // The pop-up must really be active first, since it closes on losing that state; the assertion
    // stops the test where activation did not take place.
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), popup.data());
    window->activateWindow();
    settle();
    EXPECT_TRUE(popup.isNull());
    EXPECT_TRUE(secondaries.Windows().empty());

    // A click on its page closes it.
    clickLink(editorOf(*window), 0, "note");
    ASSERT_EQ(secondaries.Windows().size(), 1u);
    popup = secondaries.Windows()[0];
    // The point lies in the corner where the text begins, away from the link at its end, so this
    // is a plain click on the page.
    QTest::mouseClick(popup->Preview().PageWindows()[0]->ContentBox(), Qt::LeftButton, {}, QPoint(2, 2));
    settle();
    EXPECT_TRUE(popup.isNull());

    // Its links are the main window's.
    clickLink(editorOf(*window), 0, "note");
    ASSERT_EQ(secondaries.Windows().size(), 1u);
    popup = secondaries.Windows()[0];
    // The link is clicked in the pop-up's own frames, yet it is the main window that turns, from
    // page 0 to page 3, and the pop-up goes away too.
    clickLink(popup->Preview(), 2, "onwards");
    settle();
    EXPECT_TRUE(popup.isNull());
    EXPECT_EQ(window->View().mainPage(), 3);
}

// A secondary window that shows the main window's book keeps showing it, at its page,
// when the main window opens another book.
TEST_F(SecondaryWindowTest, KeepsItsBookWhenTheMainWindowOpensAnother) {
    auto window = windowOn("<$0A000000>new<%>", {showLink(3, 2, "<<<new")});
    clickLink(editorOf(*window), 0, "new");
    ASSERT_EQ(window->Secondaries().Windows().size(), 1u);
    TFseparato* secondary = window->Secondaries().Windows()[0];
    // While both show the same book, the secondary window reads the main window's own set, by
    // address and not through a copy.
    EXPECT_EQ(secondary->Preview().LinkedAEHset(), &window->Set());

    const QString other = writeBook("books/Other.aeh", 4);
    window->OpenEbook(other);
    EXPECT_EQ(window->Set().AEHFileName(), other);
    // The main window's set now holds the other book, so the secondary window has to have moved to
    // a set of its own, or its page would come from the wrong book.
    EXPECT_EQ(secondary->Preview().LinkedAEHset(), &secondary->AEHset1());
    EXPECT_EQ(secondary->ShownBook(), book_);
    EXPECT_EQ(secondary->MainPage(), 2);
}

// A window opened on a link target text: a book link shows its page in the window; any
// other text goes to the desktop and the window closes itself; a missing book does nothing.
TEST_F(SecondaryWindowTest, TargetTextsShowBookPagesOrGoToTheDesktop) {
    // Makes the target a text object, kind 1, instead of a page; the argument is the index into
    // the texts below.
    auto textLink = [](qint32 text) {
        aehbuild::ObjectPlan link = showLink(3, 0, "<<<new");
        link.patches.append(aehbuild::Patch::int32(special::Target, engine::makeObjectId(1, text)));
        return link;
    };
    QList<aehbuild::ObjectPlan> objects = {textLink(0), textLink(1), textLink(2)};
    const QString books = testsupport::scratchDir() + "/books/";
    // The order must match the links: link 0 uses text 0, and so on. The number after the bar is
    // the page, so the first text leads to page 2 of the very book that windowOn writes.
    // "Gone.aeh" is not written by this test.
    const std::pair<QByteArray, int> texts[] = {{("vexo://" + books + "Windows.aeh|2").toUtf8(), 6},
                                                {"https://example.org/help", 1},
                                                {("vexo://" + books + "Gone.aeh|1").toUtf8(), 6}};
    for (const auto& [title, subtype] : texts) {
        aehbuild::ObjectPlan text;
        text.kind = 1;
        text.subtype = subtype;
        text.title = title;
        objects.append(text);
    }
    auto window = windowOn("<$0A000000>book<%> <$0A000001>web<%> <$0A000002>gone<%>", objects);
    auto shell = std::make_unique<testing::RecordingShell>();
    // The reference is taken before ownership moves to the window and stays valid, since the
    // object itself does not move. The recorder also keeps the test from starting a real browser.
    testing::RecordingShell& opened = *shell;
    window->SetShell(std::move(shell));
    SecondaryWindows& secondaries = window->Secondaries();

    clickLink(editorOf(*window), 0, "book");
    ASSERT_EQ(secondaries.Windows().size(), 1u);
    EXPECT_EQ(secondaries.Windows()[0]->MainPage(), 2);
    EXPECT_TRUE(secondaries.Windows()[0]->isVisible());

    clickLink(editorOf(*window), 0, "web");
    settle();
    // The address arrives once and unchanged, and the count is back at 1 because the window opened
    // for this link has closed.
    EXPECT_EQ(opened.opened, QStringList{"https://example.org/help"});
    EXPECT_EQ(secondaries.Windows().size(), 1u);

    clickLink(editorOf(*window), 0, "gone");
    settle();
    ASSERT_EQ(secondaries.Windows().size(), 2u);
    // The window for the missing book does open and stays, with -1 for no page.
    EXPECT_EQ(secondaries.Windows()[1]->MainPage(), -1);
}

// A link naming a frame that the main window's page lacks shows its target in the frame of
// that name (any case) in a secondary window's frames.
TEST_F(SecondaryWindowTest, NamedFrameOfASecondaryWindowShowsTheTarget) {
    aehbuild::BookPlan plan;
    aehbuild::ObjectPlan framed = page("Framed", "Frames");
    // Page 0 takes its frames from the map appended after the pages, which shows pages 1 and 2.
    // This test writes its own book because windowOn has no such page.
    framed.patches = {aehbuild::Patch::int32(engine::layout::page::FrameMap, 0)};
    plan.objects = {framed, page("Menu", "The menu"), page("Body", "The body"),
                    page("Links", "<$0A000000>open<%> <$0A000001>into<%>"), page("Fourth", "The fourth page")};
    plan.objects.append(testing::menuAndBodyMap(1, 2));
    plan.objects.append(showLink(3, 0, "<<<new"));
    plan.objects.append(showLink(1, 4, "body"));
    QDir().mkpath(testsupport::scratchDir() + "/books");
    const QString path = testsupport::scratchDir() + "/books/Framed.aeh";
    WritePlannedBook(path, plan);
    // A failed ASSERT inside a helper ends only that helper; this check passes such a failure on
    // to the test.
    ASSERT_FALSE(HasFatalFailure());
    TMainForm window({path}, QFileInfo(path).path(), nullptr, nullptr, std::make_unique<ManualTimer>());
    window.show();
    // Page 3 holds the links and has no frame called "body", so the name has to be looked for in
    // the secondary window.
    window.View().setMainPage(3);

    clickLink(editorOf(window), 3, "open");
    ASSERT_EQ(window.Secondaries().Windows().size(), 1u);
    TFseparato* secondary = window.Secondaries().Windows()[0];
    // Reads the frames afresh on each call, because the link below changes them.
    auto shown = [&] {
        std::vector<qint32> pages;
        for (render::TAEHpage* frame : secondary->Preview().PageWindows()) pages.push_back(frame->PageNumber());
        return pages;
    };
    ASSERT_EQ(shown(), (std::vector<qint32>{1, 2}));

    clickLink(editorOf(window), 3, "into");
    // Only the body frame changes, from page 2 to 4. The menu frame keeps page 1, no further
    // window opens and the main window stays where it is.
    EXPECT_EQ(shown(), (std::vector<qint32>{1, 4}));
    EXPECT_EQ(window.Secondaries().Windows().size(), 1u);
    EXPECT_EQ(window.View().mainPage(), 3);
}

}  // namespace readerapp
