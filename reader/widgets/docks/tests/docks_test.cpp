/*
 * Checks docks, docked and floating toolbars and the saved layout against exact pixel values and
 * messages. Apart from the caption-shortening test, each test builds its own DockForm, adds
 * toolbars with a given number of buttons and reads the geometry back after each change. The
 * numbers build on one another: a button takes 23 pixels, a docked toolbar adds 11 before and 2
 * after its buttons, and a floating window adds a 3-pixel frame and a 15-pixel caption. A change
 * to one of these measures therefore shows up in many tests. The layout tests save to the registry
 * and read the same key back.
 */
#include "reader/widgets/docks/dock.h"
#include "reader/widgets/docks/drag.h"
#include "reader/widgets/docks/tests/fixture.h"

#include "platform/registry/registry.h"
#include "reader/widgets/form.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>

namespace widgets::docks {
namespace {

using testing::DockForm;

// A 22-pixel button row in the top dock: buttons from (11, 2) behind the grip, a
// 26-pixel toolbar under the dock's top line, a 27-pixel dock; the second toolbar follows
// in the same row.
TEST(DockArea, MainWindowTopDockMeasures) {
    DockForm f;
    auto* file = f.dockedToolbar<TZdDockToolbar>("ToolbarFile", 6, f.top, 0, 0);
    auto* history = f.dockedToolbar<TZdDockToolbar>("ToolbarHistory", 2, f.top, 0, 400);
    f.show();
    const auto* first = file->findChild<TDockToolbarButton*>("ToolbarFileButton0");
    EXPECT_EQ(first->pos(), QPoint(11, 2));
    EXPECT_EQ(file->height(), 26);
    // Grip and lead-in take 11 pixels, six buttons 23 each and the right edge 2, which makes 151.
    EXPECT_EQ(file->width(), 11 + 6 * 23 + 2);
    EXPECT_EQ(file->pos(), QPoint(0, 1));
    // One pixel for the top line plus the 26-pixel toolbar. The client area checked below loses
    // the same 27 pixels: 400 - 27 = 373.
    EXPECT_EQ(f.top->height(), 27);
    EXPECT_EQ(f.top->width(), 600);
    EXPECT_EQ(history->pos(), QPoint(400, 1));
    EXPECT_EQ(f.top->RowCount(), 1);
    // The docks take the form's edges; what is left is the client area.
    EXPECT_EQ(AlignDocks(&f.form), QRect(0, 27, 600, 373));

    // Without a grip the buttons start 2 pixels in.
    f.top->SetAllowDrag(false);
    // The grip accounts for 9 of the 11 pixels. The button moves as soon as the setting changes,
    // without a layout call from the test.
    EXPECT_EQ(first->pos(), QPoint(2, 2));
}

// The key colour comes from the tile's bottom-left pixel. Pixel (0, 0) has that colour and so
// turns into the dock colour, while (1, 1) differs and must come through unchanged.
TEST(DockArea, TransparentBackgroundTakesTheDockColour) {
    DockForm f;
    QImage tile(4, 4, QImage::Format_RGB32);
    tile.fill(Qt::magenta);  // the bottom-left pixel's colour is the one replaced
    tile.setPixel(1, 1, qRgb(10, 20, 30));
    f.top->SetBackground(tile);
    EXPECT_EQ(f.top->PaintedBackground().pixel(0, 0), qRgb(255, 0, 255));
    f.top->SetBackgroundTransparent(true);
    EXPECT_EQ(f.top->PaintedBackground().pixel(0, 0), f.top->Color().rgb());
    EXPECT_EQ(f.top->PaintedBackground().pixel(1, 1), qRgb(10, 20, 30));
    // The dock keeps its own copy of the picture.
    tile.fill(Qt::black);
    EXPECT_EQ(f.top->Background().pixel(0, 0), qRgb(255, 0, 255));
}

TEST(DockArea, RowAtPositionBoundaries) {
    DockForm f;
    f.dockedToolbar("A", 2, f.top, 0, 0);
    f.dockedToolbar("B", 2, f.top, 1, 0);
    ASSERT_EQ(f.top->RowCount(), 2);  // rows of 26 pixels: 0..25 and 26..51
    struct Case {
        int across;
        int row;
        bool insert;
    } cases[] = {
        {-3, 0, true}, {0, 0, true}, {5, 0, true}, {6, 0, false}, {21, 0, false}, {22, 1, true},
        {31, 1, true}, {32, 1, false}, {47, 1, false}, {48, 2, true}, {80, 2, true},
    };
    for (const Case& c : cases) {
        bool insert = false;
        EXPECT_EQ(f.top->RowAtPosition(c.across, insert), c.row) << c.across;
        EXPECT_EQ(insert, c.insert) << c.across;
    }
}

TEST(DockArea, RowsArePackedAndShiftedBackWhenTheyOverflow) {
    DockForm f;
    f.show();
    // Toolbars of 10 buttons are 11 + 230 + 2 = 243 pixels wide; the dock is 600.
    auto* a = f.dockedToolbar("A", 10, f.top, 0, 0);
    auto* b = f.dockedToolbar("B", 10, f.top, 0, 400);
    EXPECT_EQ(a->DockPos(), 0);
    // 400 + 243 = 643 runs 43 pixels past the dock's 600, and 400 - 43 = 357. The stored position
    // changes too, not just the place on screen.
    EXPECT_EQ(b->DockPos(), 357);  // moved back by its overflow of 43
    EXPECT_EQ(b->x(), 357);

    // A third that cannot fit: the row is packed from 0 and runs past the end.
    auto* c = f.dockedToolbar("C", 10, f.top, 0, 500);
    // Three toolbars need 3 * 243 = 729 pixels, more than 600, so the wished positions give way
    // and each toolbar starts where the one before it ends.
    EXPECT_EQ(a->x(), 0);
    EXPECT_EQ(b->x(), 243);
    EXPECT_EQ(c->x(), 486);

    // Rows without toolbars are closed up.
    c->SetDockRow(7);
    // Rows 1 to 6 would be empty, so the wanted row 7 closes up to row 1.
    EXPECT_EQ(c->DockRow(), 1);
    EXPECT_EQ(f.top->height(), 1 + 26 + 26);
    f.top->SetLimitToOneRow(true);
    // The limit moves toolbars already in later rows back to row 0, and the dock shrinks to a
    // single row.
    EXPECT_EQ(c->DockRow(), 0);
    EXPECT_EQ(f.top->height(), 27);
}

TEST(DockArea, EmptyDockThickness) {
    DockForm f;
    f.show();
    EXPECT_EQ(f.left->width(), 0);
    EXPECT_EQ(f.bottom->height(), 0);
    // With SetFixAlign an empty dock keeps a thickness of one pixel instead of vanishing.
    f.left->SetFixAlign(true);
    EXPECT_EQ(f.left->width(), 1);
    // The last toolbar leaving the dock leaves it empty again.
    auto* bar = f.dockedToolbar("A", 2, f.bottom);
    // Just the toolbar's 26 pixels: this dock has no extra line, unlike the top dock with its 27.
    EXPECT_EQ(f.bottom->height(), 26);
    EXPECT_EQ(f.bottom->y(), 400 - 26);
    bar->hide();
    EXPECT_EQ(f.bottom->height(), 0);
}

// A right click opens the popup menu of the toolbar under it, else of its dock; with
// neither nothing opens.
TEST(DockArea, RightClickOpensTheNearestPopupMenu) {
    DockForm f;
    QMenu dockMenu;
    dockMenu.addAction("Dock item");
    QMenu barMenu;
    barMenu.addAction("Toolbar item");
    TDockToolbar* a = f.dockedToolbar("A", 2, f.top);
    TDockToolbar* b = f.dockedToolbar("B", 2, f.top, 0, 200);
    f.show();
    // The event is sent directly, so its handler has run by the time the call returns. Positions
    // are in the target's own coordinates.
    const auto rightClick = [](QWidget* target, QPoint at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QCoreApplication::sendEvent(target, &event);
    };
    // The click lands on the button, not on the toolbar, so the lookup has to climb from the
    // button to the toolbar and then to the dock.
    QWidget* button = a->findChild<TDockToolbarButton*>();
    rightClick(button, QPoint(5, 5));
    EXPECT_FALSE(dockMenu.isVisible());

    f.top->SetPopupMenu(&dockMenu);
    a->SetPopupMenu(&barMenu);
    // Toolbar b has no menu of its own, so the dock's menu opens.
    rightClick(b, QPoint(2, 2));
    EXPECT_TRUE(dockMenu.isVisible());
    EXPECT_FALSE(barMenu.isVisible());
    // Each menu is hidden before the next click, so a visible menu can only come from that click.
    dockMenu.hide();
    rightClick(button, QPoint(5, 5));
    EXPECT_TRUE(barMenu.isVisible());
    EXPECT_FALSE(dockMenu.isVisible());
    barMenu.hide();
    // Three pixels from the right end lies beyond both toolbars, so the click hits the bare dock.
    rightClick(f.top, QPoint(f.top->width() - 3, 3));
    EXPECT_TRUE(dockMenu.isVisible());
    dockMenu.hide();
}

TEST(DockArea, MisuseIsRefusedAndChangesNothing) {
    DockForm f;
    QWidget plain(&f.form);
    TDockToolbar* bar = f.dockedToolbar("A", 2, f.top);
    // Runs an action that must throw EInvalidOperation with exactly this message; returning
    // normally counts as a failure.
    auto expectRefusal = [](const char* message, const std::function<void()>& action) {
        try {
            action();
            ADD_FAILURE() << "accepted: " << message;
        } catch (const EInvalidOperation& e) {
            EXPECT_STREQ(e.what(), message);
        }
    };
    expectRefusal("TDockArea must be owned by a form", [&] { TDockArea dock(&plain); });
    expectRefusal("TDockToolbar must be owned by a form", [&] { TDockToolbar other(&plain); });
    expectRefusal("A TDockArea control cannot be placed inside a TDockToolbar or another TDockArea",
                  [&] { f.left->SetParentControl(bar); });
    expectRefusal("A TDockArea control cannot be placed inside a TDockToolbar or another TDockArea",
                  [&] { f.left->SetParentControl(f.top); });
    expectRefusal("Cannot hide a TDockArea", [&] { f.top->hide(); });
    // The top dock already holds toolbar A, which is what blocks the change. The empty bottom dock
    // is allowed to change its edge further down.
    expectRefusal("Cannot change Position of a TDockArea if it already contains controls",
                  [&] { f.top->SetPosition(TDockPosition::dpLeft); });
    expectRefusal("TDockToolbar can only be placed on a TDockArea or directly on the form",
                  [&] { bar->SetParentControl(&plain); });
    // After all the refusals, parent, edge, docking and visibility are as they were, so the checks
    // have to come before any change is made.
    EXPECT_EQ(f.left->parentWidget(), &f.form);
    EXPECT_EQ(f.top->Position(), TDockPosition::dpTop);
    EXPECT_EQ(bar->DockedTo(), f.top);
    EXPECT_FALSE(f.top->isHidden());

    // A dock may move into a plain control, an empty dock may change its edge, and a
    // toolbar put on its form floats.
    f.show();
    f.right->SetParentControl(&plain);
    EXPECT_EQ(f.right->parentWidget(), &plain);
    EXPECT_TRUE(f.right->isVisible());
    f.bottom->SetPosition(TDockPosition::dpRight);
    EXPECT_EQ(f.bottom->Orientation(), 2);
    bar->SetParentControl(&f.form);
    EXPECT_EQ(bar->DockedTo(), nullptr);
}

// In vmAuto, Disabled hides the toolbar but leaves it enabled. In the two fixed modes the
// visibility does not move and Disabled switches isEnabled instead. The cases run on one toolbar
// in turn, so each also tests the change from the state before it.
TEST(ZdDockToolbar, VisibilityFollowsModeAndDisabled) {
    DockForm f;
    f.show();
    auto* bar = f.dockedToolbar<TZdDockToolbar>("A", 2, f.top);
    struct Case {
        TVisibleMode mode;
        bool disabled;
        bool visible, enabled;
    } cases[] = {
        {TVisibleMode::vmAuto, false, true, true},
        {TVisibleMode::vmAuto, true, false, true},
        {TVisibleMode::vmEverVisible, true, true, false},
        {TVisibleMode::vmEverVisible, false, true, true},
        {TVisibleMode::vmEverInvisible, false, false, true},
        {TVisibleMode::vmEverInvisible, true, false, false},
    };
    for (const Case& c : cases) {
        bar->SetVisibleMode(c.mode);
        bar->SetDisabled(c.disabled);
        EXPECT_EQ(bar->Visible(), c.visible) << int(c.mode) << c.disabled;
        EXPECT_EQ(bar->isEnabled(), c.enabled) << int(c.mode) << c.disabled;
        // A hidden toolbar leaves its dock.
        EXPECT_EQ(f.top->Toolbars().contains(bar), c.visible);
    }
}

TEST(ToolbarLayoutRecord, ValuesOfFloatingAndDockedToolbars) {
    DockForm f;
    f.show();
    auto* floating = f.makeToolbar("Floating", 3);
    floating->SetDockedTo(nullptr);
    floating->show();
    // The record does not store the outer window rectangle. Left and right are moved in by the
    // 3-pixel frame, the top stays, and the bottom is 21 less, which is both frame edges plus the
    // caption. Bottom minus top is thus the height of the button area: an 83 x 46 window here
    // would give 203, 150, 280 and 175.
    floating->setGeometry(QRect(QPoint(200, 150), floating->size()));
    floating->SetFloatRightX(70);
    auto* dragged = f.dockedToolbar("Dragged", 2, f.top, 0, 10);
    // Left 50 + 3 = 53, right 50 + 100 - 3 = 147, top 60 and bottom 60 + 40 - 21 = 79. The
    // floating place is saved even while the toolbar is docked.
    dragged->SetFloatRect(QRect(50, 60, 100, 40));
    auto* fixed = f.dockedToolbar("Fixed", 2, f.bottom);
    // With dragging off there is no position to remember, so this toolbar's section holds nothing
    // but Visible.
    f.bottom->SetAllowDrag(false);
    fixed->hide();

    const QString key = kToolbarLayoutKey;
    SaveToolbarLayout(&f.form, key);
    platform::registry::IniKey ini(platform::registry::Root::CurrentUser, key);
    const QSize size = floating->size();
    const QList<std::tuple<QString, QString, QString>> expected = {
        {"Floating", "Visible", "1"},
        {"Floating", "DockedTo", "nil"},
        {"Floating", "DockRow", "0"},
        {"Floating", "DockPos", "-1"},
        {"Floating", "FloatLeft", "203"},
        {"Floating", "FloatTop", "150"},
        {"Floating", "FloatRight", QString::number(200 + size.width() - 3)},
        {"Floating", "FloatBottom", QString::number(150 + size.height() - 21)},
        {"Floating", "FloatRightX", "70"},
        {"Dragged", "Visible", "1"},
        {"Dragged", "DockedTo", "TopDock"},
        {"Dragged", "DockPos", "10"},
        {"Dragged", "FloatLeft", "53"},
        {"Dragged", "FloatTop", "60"},
        {"Dragged", "FloatRight", "147"},
        {"Dragged", "FloatBottom", "79"},
        {"Fixed", "Visible", "0"},
    };
    for (const auto& [section, name, value] : expected)
        EXPECT_EQ(ini.readString(section, name, "<none>"), value) << section.toStdString() << " " << name.toStdString();
    EXPECT_EQ(ini.sectionValueNames("Fixed"), QStringList{"Visible"});
}

// The toolbars are saved one after another, and the save stops at the first one whose dock has no
// name. What was written before stays, so First is there. The name is checked before anything of
// Second is written, and Third is never reached although its own dock has a name.
TEST(ToolbarLayoutRecord, NamelessDockStopsTheSaveAfterEarlierToolbars) {
    DockForm f;
    f.show();
    f.dockedToolbar("First", 2, f.top);
    f.left->setObjectName(QString());
    f.dockedToolbar("Second", 2, f.left);
    f.dockedToolbar("Third", 2, f.top);
    const QString key = "Software\\Test\\toolbar";
    try {
        SaveToolbarLayout(&f.form, key);
        ADD_FAILURE() << "saved";
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "DockTo's Name property not set");
    }
    platform::registry::IniKey ini(platform::registry::Root::CurrentUser, key);
    EXPECT_TRUE(ini.sectionExists("First"));
    EXPECT_FALSE(ini.sectionExists("Second"));
    EXPECT_FALSE(ini.sectionExists("Third"));

    // At closing the failure goes to the application's handler and the caller goes on.
    QString reported;
    SetComponentExceptionHandler([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            reported = e.what();
        }
    });
    // Returns false instead of throwing, and First has still been written under the closing key.
    EXPECT_FALSE(SaveToolbarLayoutAtClose(&f.form, "Software\\Test\\closing"));
    // The handler refers to the local variable reported, so it must be taken out before the test
    // ends.
    SetComponentExceptionHandler(nullptr);
    EXPECT_EQ(reported, "DockTo's Name property not set");
    EXPECT_TRUE(platform::registry::IniKey(platform::registry::Root::CurrentUser, "Software\\Test\\closing")
                    .sectionExists("First"));
}

// Six buttons with a separator after the third: 4 + 69 + 6 + 69 + 4 = 152 on one line.
TEST(FloatingToolbar, WrapsAtTheChosenWidth) {
    DockForm f;
    f.show();
    auto* bar = f.makeToolbar("Float", 6, 3);
    bar->SetDockedTo(nullptr);
    bar->show();
    // A wrap width of 0 keeps all buttons on one line.
    EXPECT_EQ(bar->LayoutToolbar(true, true, 0, nullptr), QSize(152, 25));
    // The window adds 3 pixels of frame on each side and 15 of caption: 152 + 6 = 158 and 25 + 6 +
    // 15 = 46.
    EXPECT_EQ(bar->size(), QSize(158, 25 + 6 + 15));
    EXPECT_TRUE(bar->LineSeparators().empty());

    // Wrapped at the separator: the separator vanishes, the next line is 6 pixels further
    // down, and the line gets an etched line above it.
    EXPECT_EQ(bar->LayoutToolbar(true, true, 100, nullptr), QSize(77, 53));
    // 4 + 69 + 4 = 77 is what the three buttons of a line need, not the 100 offered. The second
    // line adds 22 pixels of buttons and the 6-pixel gap: 25 + 28 = 53.
    ASSERT_EQ(bar->LineSeparators().size(), 1u);
    EXPECT_EQ(bar->LineSeparators()[0].top, 30);
    EXPECT_FALSE(bar->LineSeparators()[0].blank);
    const auto* fourth = bar->findChild<TDockToolbarButton*>("FloatButton3");
    EXPECT_EQ(fourth->pos(), bar->ClientOrigin() + QPoint(4, 30));

    // The list starts with the one-line size. The next entry is the wrapped one, with window 77 +
    // 6 = 83 by 53 + 21 = 74.
    const std::vector<FloatingSize> sizes = AttainableSizes(bar);
    ASSERT_GE(sizes.size(), 2u);
    EXPECT_EQ(sizes[0].window, QSize(158, 46));
    EXPECT_EQ(sizes[1].wrapWidth, 77);
    EXPECT_EQ(sizes[1].window, QSize(83, 74));
    // Neighbouring entries must differ in height, so widths that do not change the number of lines
    // add no entry of their own.
    for (size_t i = 1; i < sizes.size(); ++i)
        EXPECT_NE(sizes[i].window.height(), sizes[i - 1].window.height());
}

TEST(FloatingToolbar, SizingKeepsTheChosenWrapWidth) {
    DockForm f;
    f.show();
    auto* bar = f.makeToolbar("Float", 6, 3);
    bar->SetDockedTo(nullptr);
    bar->show();
    bar->move(200, 200);
    // Zero means that no wrap width has been chosen yet.
    ASSERT_EQ(bar->FloatRightX(), 0);
    const QRect start = bar->geometry();
    ToolbarSizing* sizing =
        ToolbarSizing::Begin(bar, TDockToolbar::HitArea::Right, QPoint(start.right(), start.center().y()));
    // Within the snap distance the size holds.
    sizing->MoveTo(QPoint(start.right() - sizing->SnapDistance() + 1, start.center().y()));
    EXPECT_EQ(sizing->Outline().size(), start.size());
    // A drag to 90 pixels from the left edge shows an attainable size, 83 x 74, and not the width
    // under the mouse. The top-left corner stays put because the right edge is being dragged.
    sizing->MoveTo(QPoint(start.left() + 90, start.center().y()));
    EXPECT_EQ(sizing->Outline(), QRect(start.topLeft(), QSize(83, 74)));
    sizing->Finish(true);
    // What is kept is the width of the button area, 83 - 6 = 77, not that of the window.
    EXPECT_EQ(bar->FloatRightX(), 77);
    EXPECT_EQ(bar->geometry(), QRect(start.topLeft(), QSize(83, 74)));

    // Docked and floated again, it keeps its two lines.
    bar->SetDockedTo(f.top);
    // Docking puts the buttons back in one row, but the wrap width survives and is used again on
    // the next float.
    EXPECT_EQ(bar->height(), 26);
    bar->SetDockedTo(nullptr);
    EXPECT_EQ(bar->size(), QSize(83, 74));
}

TEST(FloatingToolbar, HiddenWhileTheProgramIsInTheBackground) {
    DockForm f;
    f.show();
    auto* bar = f.makeToolbar("Float", 3);
    bar->SetDockedTo(nullptr);
    bar->show();
    bar->move(300, 250);
    const QRect place = bar->geometry();
    ASSERT_TRUE(bar->isVisible());

    // The flag is set before the signal goes out, so a handler that asks for the state sees the
    // new one.
    testing::applicationActive() = false;
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(bar->isVisible());
    // Only the window is hidden; the toolbar's own Visible setting stays true, which tells this
    // case from one closed by the user.
    EXPECT_TRUE(bar->Visible());

    testing::applicationActive() = true;
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->geometry(), place);

    // A minimised or hidden form hides them too.
    f.form.showMinimized();
    EXPECT_FALSE(bar->isVisible());
    f.form.showNormal();
    EXPECT_TRUE(bar->isVisible());
}

TEST(FloatingToolbar, CloseButtonHidesAndFrameEdgesSize) {
    DockForm f;
    f.show();
    auto* bar = f.makeToolbar("Float", 3);
    bar->SetDockedTo(nullptr);
    bar->show();
    const QRect close = bar->CloseButtonRect();
    struct Case {
        QPoint at;
        TDockToolbar::HitArea area;
    } cases[] = {
        {{10, 8}, TDockToolbar::HitArea::Client},  // caption: drags
        {close.center(), TDockToolbar::HitArea::Close},
        {{10, 1}, TDockToolbar::HitArea::Top},
        {{0, 0}, TDockToolbar::HitArea::Top},  // no corners
        {{0, bar->height() - 1}, TDockToolbar::HitArea::Bottom},
        {{1, 30}, TDockToolbar::HitArea::Left},
        {{bar->width() - 2, 30}, TDockToolbar::HitArea::Right},
        {{10, 30}, TDockToolbar::HitArea::Client},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bar->HitTest(c.at), c.area) << c.at.x() << "," << c.at.y();

    int closed = 0;
    bar->OnClose = [&] { ++closed; };
    // A press on the close button that is released elsewhere must do nothing. Only a press and
    // release both on it close the toolbar, so OnClose has run once at the end.
    QTest::mousePress(bar, Qt::LeftButton, {}, close.center());
    QTest::mouseMove(bar, QPoint(10, 30));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(10, 30));
    EXPECT_TRUE(bar->isVisible());
    QTest::mousePress(bar, Qt::LeftButton, {}, close.center());
    QTest::mouseRelease(bar, Qt::LeftButton, {}, close.center());
    EXPECT_FALSE(bar->isVisible());
    // Unlike hiding in the background, closing also clears the Visible setting.
    EXPECT_FALSE(bar->Visible());
    EXPECT_EQ(closed, 1);
}

TEST(FloatingToolbar, CaptionShortenedWithDots) {
    QFont font;
    font.setPixelSize(11);
    const QFontMetrics metrics(font);
    const QString caption = "Navigation and history";
    EXPECT_EQ(ShortenCaption(caption, metrics, 1000), caption);
    // The limit is measured with the same metrics, so the expected text does not depend on which
    // font the system supplies.
    const QString shortened = ShortenCaption(caption, metrics, metrics.horizontalAdvance("Navigation..."));
    EXPECT_EQ(shortened, "Navigation...");
    // Never below "x..." even when nothing fits.
    EXPECT_EQ(ShortenCaption(caption, metrics, 1), "N...");
}

}  // namespace
}  // namespace widgets::docks
