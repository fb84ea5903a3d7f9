// The main window's commands on a page: copying a mouse selection, selecting all, the
// page's pop-up menus; book paths in any script through every way a link comes in; the
// start-up messages.

#include "reader/app/main_form.h"

#include "platform/dde/client.h"
#include "platform/registry/registry.h"
#include "reader/app/tests/app_fixture.h"
#include "reader/convert/selection_export.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/util/registry_options.h"
#include "reader/render/clipboard/clip_formats.h"
#include "reader/render/frames/frame_set.h"
#include "reader/render/objects/image.h"
#include "reader/render/richtext/aeh_box.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

namespace readerapp {
namespace {

using testing::ManualTimer;
using testing::offThread;
namespace L = engine::layout;

// QByteArray takes the characters without their terminator, so the zero that ends a page's content
// in these plans is appended as a byte of its own.
QByteArray z(const char* text) {
    return QByteArray(text) + '\0';
}

aehbuild::ObjectPlan pagePlan(const QByteArray& title, const QByteArray& content) {
    aehbuild::ObjectPlan page;
    page.kind = 0;
    page.title = title;
    page.content = content;
    return page;
}

// Page 0: two lines of text; page 1: a picture inside a link to page 2 and a picture
// without one; page 2: where the link leads.
QString copyBook() {
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The format is given by name because a buffer has no file name from whose ending Qt could
    // tell it.
    red.save(&buffer, "PNG");
    aehbuild::ObjectPlan picture;
    picture.kind = engine::kindNumber(engine::TOggettiHel::immagine);
    picture.fileName = "red.png";
    picture.content = png;
    // A placement puts a picture on a page and refers to it by number. The 0 counts pictures
    // alone, since the picture stands fourth among the objects of the plan; -1 leaves the second
    // and the linked picture out.
    aehbuild::ObjectPlan placement;
    placement.kind = engine::kindNumber(engine::TOggettiHel::immagineNew);
    placement.patches = {
        aehbuild::Patch::int32(L::placement::Picture, 0), aehbuild::Patch::int32(L::placement::SecondPicture, -1),
        aehbuild::Patch::int32(L::placement::LinkedPicture, -1), aehbuild::Patch::int16(L::placement::Width, 40),
        aehbuild::Patch::int16(L::placement::Height, 30)};
    aehbuild::BookPlan plan;
    // The numbers in the marks count objects of one kind in plan order: <$00000002> leads to the
    // third page, <$10000000> and <$10000001> show the first and second placement. Moving an
    // object past another of its kind would change what the marks mean. The same placement is
    // added twice, so both pictures look alike and differ only in the link around the first.
    plan.objects = {pagePlan("Text", z("<Z S0 >Lanterns glow over the harbour<Z S0 >Second line here")),
                    pagePlan("Pictures", z("<Z S0 >go <$00000002><$10000000><%> or not <$10000001> end")),
                    pagePlan("Target", z("<Z S0 >arrived")),
                    picture,
                    placement,
                    placement};
    const QString path = testsupport::scratchDir() + "/copy/Copy Book.aeh";
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    file.write(aehbuild::build(plan).bytes);
    return path;
}

class MainCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::freshMainWindowSettings();
        convert::RegisterSelectionExport();
    }
    // The window owns the timer, so the pointer handed back through `timer` is good only while
    // that window lives. The recording shell takes the place of the desktop before the window is
    // shown.
    std::unique_ptr<TMainForm> makeWindow(QStringList arguments, ManualTimer** timer = nullptr) {
        auto tick = std::make_unique<ManualTimer>();
        if (timer) *timer = tick.get();
        auto window = std::make_unique<TMainForm>(std::move(arguments), testsupport::scratchDir(), nullptr, nullptr,
                                                  std::move(tick));
        window->SetShell(std::make_unique<testing::RecordingShell>());
        return window;
    }
    static render::frames::TInsiemeCornici& editorOf(TMainForm& window) {
        return *window.findChild<render::frames::TInsiemeCornici*>("Editor");
    }
    // Ask again after a change of page instead of keeping the pointer: this is the box of the main
    // frame at the time of the call.
    static render::TAEHbox* mainBox(TMainForm& window) { return editorOf(window).MainFrameBox(); }
    // The middle of the line at the left edge of a character.
    static QPoint pointAt(render::TAEHbox& box, int paragraph, int character) {
        // One pixel right of the edge and half way down the line puts the point inside the
        // character, not on the border with its neighbour. With left 20, top 10 and height 16 the
        // point is (21, 18).
        const render::TAEHposition at = box.Layout().PositionOf(paragraph, character);
        return {at.left + 1, at.top + at.height / 2};
    }
    static QString clipboardRtf() {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        return data ? QString::fromLatin1(data->data(QString::fromLatin1(render::RichTextMimeType))) : QString();
    }
    // A pop-up menu stays a child of the window when it is closed, so finding it proves nothing;
    // it counts as shown only while visible.
    static QMenu* shownMenu(TMainForm& window, const char* name) {
        auto* menu = window.findChild<QMenu*>(QString::fromLatin1(name));
        return menu && menu->isVisible() ? menu : nullptr;
    }
    // Items are sought by object name, which stays the same when their text is translated.
    static QAction* item(QMenu& menu, const char* name) {
        for (QAction* action : menu.actions()) {
            if (action->objectName() == QLatin1String(name)) return action;
        }
        ADD_FAILURE() << "no item " << name;
        return nullptr;
    }
    // Marking disabled items in the text lets one comparison check wording, order, visibility and
    // enabled state together. Separators and hidden items are left out.
    static QStringList visibleItems(QMenu& menu) {
        QStringList items;
        for (QAction* action : menu.actions()) {
            if (action->isVisible() && !action->isSeparator())
                items.append(action->text() + (action->isEnabled() ? "" : " (grey)"));
        }
        return items;
    }
    // The event is sent straight to the control, with the point in its own coordinates and in
    // those of the screen. sendEvent returns when the event has been handled, so the caller can
    // look for the menu at once.
    static void rightClick(QWidget& control, const QPoint& point) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, control.mapToGlobal(point));
        QApplication::sendEvent(&control, &event);
    }
};

TEST_F(MainCommandsTest, MouseSelectionIsCopiedAsTextAndRtfByMenuAndKeys) {
    auto blank = makeWindow({});
    blank->show();
    EXPECT_FALSE(blank->findChild<QAction*>("Copy2")->isEnabled()) << "nothing to copy without a book";
    blank.reset();

    auto window = makeWindow({copyBook()});
    window->show();
    // Qt gives window shortcuts to the active window, and the key sequences further down depend on
    // that.
    QApplication::setActiveWindow(window.get());
    QAction* copy = window->findChild<QAction*>("Copy2");
    QAction* selectAll = window->findChild<QAction*>("Selectall1");
    ASSERT_TRUE(copy && selectAll);
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_TRUE(selectAll->isEnabled());
    render::TAEHbox* box = mainBox(*window);
    ASSERT_NE(box, nullptr);

    // "Lanterns glow" dragged over with the mouse.
    const QPoint from = pointAt(*box, 0, 0);
    // "Lanterns glow" is 8 + 1 + 4 = 13 characters long, so the drag ends at the left edge of
    // character 13, the blank after "glow", which stays outside the selection.
    const QPoint to = pointAt(*box, 0, 13);
    QTest::mousePress(box, Qt::LeftButton, {}, from);
    QTest::mouseMove(box, from + QPoint(8, 0));
    QTest::mouseMove(box, to);
    QTest::mouseRelease(box, Qt::LeftButton, {}, to);
    ASSERT_TRUE(box->HasSelection());

    // The clipboard is emptied before each copy in this test, otherwise the text of an earlier one
    // could make a dead command look alive.
    QApplication::clipboard()->clear();
    copy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "Lanterns glow");
    EXPECT_TRUE(clipboardRtf().startsWith("{\\rtf")) << clipboardRtf().toStdString();
    EXPECT_TRUE(clipboardRtf().contains("Lanterns glow")) << clipboardRtf().toStdString();

    const struct {
        const char* name;
        QKeySequence keys;
    } keys[] = {{"Ctrl+C", QKeySequence(Qt::CTRL | Qt::Key_C)},
                {"Ctrl+Insert", QKeySequence(Qt::CTRL | Qt::Key_Insert)}};
    // Both rounds copy the selection dragged above, so this also shows that copying leaves it in
    // place.
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        QApplication::clipboard()->clear();
        QTest::keySequence(window.get(), k.keys);
        EXPECT_EQ(QApplication::clipboard()->text(), "Lanterns glow");
    }

    selectAll->trigger();
    QApplication::clipboard()->clear();
    copy->trigger();
    // Paragraphs are joined by a single line feed, and the <Z ...> marks of the page source do not
    // reach the clipboard.
    EXPECT_EQ(QApplication::clipboard()->text(), "Lanterns glow over the harbour\nSecond line here");
    EXPECT_TRUE(clipboardRtf().contains("Second line here"));
}

TEST_F(MainCommandsTest, RightButtonOpensThePageMenuAndItsItemsAct) {
    auto window = makeWindow({copyBook()});
    window->show();
    render::TAEHbox* box = mainBox(*window);
    ASSERT_NE(box, nullptr);

    rightClick(*box, pointAt(*box, 1, 3));
    QMenu* text = shownMenu(*window, "PopupText");
    ASSERT_NE(text, nullptr) << "a right click on text opens the page menu";
    EXPECT_EQ(visibleItems(*text), (QStringList{"Select all", "Copy", "Copy background in clipboard"}));
    item(*text, "Selectall2")->trigger();
    text->close();
    QApplication::clipboard()->clear();
    // The pop-up menu's "Select all" is checked by its effect: the main window's own copy command
    // must now give both paragraphs.
    window->findChild<QAction*>("Copy2")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "Lanterns glow over the harbour\nSecond line here");

    // Page 1: a picture inside a link to page 2, and one without a link.
    window->View().setMainPage(1);
    QCoreApplication::processEvents();
    const QList<render::TMyyImage*> images = mainBox(*window)->findChildren<render::TMyyImage*>();
    ASSERT_EQ(images.size(), 2);
    // The order of the two images is not relied on; the one with a link around it is picked out.
    // If both had a link, the check on `plain` would fail; if neither had, the "Follow link" item
    // expected below would be grey.
    render::TMyyImage* linked = images[0]->LinkAround() ? images[0] : images[1];
    render::TMyyImage* plain = linked == images[0] ? images[1] : images[0];
    ASSERT_EQ(plain->LinkAround(), nullptr);

    rightClick(*plain, QPoint(5, 5));
    QMenu* image = shownMenu(*window, "PopupImage");
    ASSERT_NE(image, nullptr);
    // Both images use the same menu. Without a link its first item stays in place but is disabled.
    EXPECT_EQ(visibleItems(*image), (QStringList{"Follow link (grey)", "Copy"}));
    image->close();

    rightClick(*linked, QPoint(5, 5));
    image = shownMenu(*window, "PopupImage");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(visibleItems(*image), (QStringList{"Follow link", "Copy"}));
    item(*image, "Followlink1")->trigger();
    image->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->View().mainPage(), 2);
}

// Books in folders and under names of any script are found, whichever way their link
// comes: the command line, a help request, the history, a link followed, the recent books.
TEST_F(MainCommandsTest, BookPathsInAnyScriptReachTheAskedPage) {
    const QString paths[] = {"paths/plain/Book.aeh", QString::fromUtf8("paths/Łódź/Zażółć.aeh"),
                             QString::fromUtf8("paths/Книга/Руководство.aeh"), "paths/with blank/My Book.aeh"};
    for (const QString& relative : paths) {
        SCOPED_TRACE(relative.toStdString());
        const QString book = testing::writeBook(relative, 10);
        ASSERT_FALSE(book.isEmpty());
        ManualTimer* timer = nullptr;
        auto window = makeWindow({book, "/Page=3"}, &timer);
        window->show();
        EXPECT_EQ(window->Set().AEHFileName(), book);
        EXPECT_EQ(window->View().mainPage(), 3);

        window->GoToLink("vexo://" + book + "|5");
        EXPECT_EQ(window->View().mainPage(), 5);

        // The entries of the history are the links themselves, path and all. The one for page 3
        // was made at start-up, so choosing it after page 5 goes back. findText gives -1 when the
        // path was changed on its way into the list.
        QComboBox* history = window->HistoryCombo();
        const int third = history->findText("vexo://" + book + "|3");
        ASSERT_GE(third, 0);
        window->GoToHistoryIndex(third);
        EXPECT_EQ(window->View().mainPage(), 3);

        // The request comes from another thread, as it would from another program. The page is
        // looked at after the timer has fired, because the window takes requests up on its tick.
        offThread([book] {
            platform::dde::Client client;
            const int channel = client.initiate("Tarnview", "needhelp");
            client.execute(channel, "Show " + book + "|7");
        });
        timer->fire();
        EXPECT_EQ(window->View().mainPage(), 7);
        EXPECT_EQ(window->Set().AEHFileName(), book);

        // Kept among the recent books, whose menu item opens it again.
        window.reset();
        // Emptied once the first window is gone, so that the next one does not open the book by
        // itself and the recent item must do it.
        engine::WriteOption("LastFile", "");
        auto again = makeWindow({});
        again->show();
        ASSERT_TRUE(again->Recent().Paths().contains(book));
        for (QAction* recent : again->findChildren<QAction*>()) {
            if (recent->text() == book) recent->trigger();
        }
        EXPECT_EQ(again->Set().AEHFileName(), book);
    }
}

// A box at start-up comes once, after the always-on-top splash is gone, for a damaged
// book asked at a page and for a name that is not there.
TEST_F(MainCommandsTest, StartUpMessagesComeOnceWithTheSplashGone) {
    const QString damaged = testsupport::scratchDir() + QString::fromUtf8("/start/Łódź/Damaged.aeh");
    QDir().mkpath(QFileInfo(damaged).path());
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file exists but holds no book, so opening it fails on its content and not on its
        // name.
        file.write("ORVO but nothing more");
    }
    const QString folder = QFileInfo(damaged).path();
    const QString missing = folder + "/Missing.aeh";
    // The second case names a file that does not exist, the third a folder where a file is
    // expected. `named` is what the message must contain: the bare file name for the damaged book,
    // the full path for the other two.
    const struct {
        QStringList arguments;
        QString named;
    } cases[] = {{{damaged, "/Page=3"}, "Damaged.aeh"}, {{missing}, missing}, {{folder}, folder}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QStringList texts;
        bool splashSeen = false;
        std::unique_ptr<TMainForm> window;
        // The handler refers to locals of this loop, so the previous one is put back before they
        // go. That happens ahead of the first ASSERT, which would leave the test early.
        const platform::dialogs::Handler previous =
            platform::dialogs::setHandler([&](const platform::dialogs::Request& request) {
                texts.append(request.text);
                splashSeen = splashSeen || (window->Splash() && window->Splash()->isVisible());
                return platform::dialogs::Reply(platform::dialogs::Button::Ok);
            });
        window = makeWindow(c.arguments);
        // The splash gets a timer that is not fired here, so it can go only because the window
        // takes it away before showing its box.
        auto splash = std::make_unique<QWidget>(nullptr, Qt::WindowStaysOnTopHint);
        splash->show();
        window->AdoptSplash(std::move(splash), std::make_unique<ManualTimer>());
        window->show();
        platform::dialogs::setHandler(previous);
        ASSERT_EQ(texts.size(), 1) << texts.join(" | ").toStdString();
        EXPECT_TRUE(texts[0].contains(c.named)) << texts[0].toStdString();
        EXPECT_FALSE(splashSeen) << "the box came while the splash stood above it";
        EXPECT_EQ(window->Splash(), nullptr);
        EXPECT_EQ(window->windowTitle(), "Untitled - " + kReaderTitle);
    }
}

}  // namespace
}  // namespace readerapp
