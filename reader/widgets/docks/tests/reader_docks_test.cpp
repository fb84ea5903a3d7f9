/*
 * Runs the docks as installed in a window modelled on the reader's: two ordinary tool bars are
 * filled with actions and a combo, then handed to ReaderDocks, which shows them as dock toolbars.
 * The tests follow actions to their buttons and back, read painted pixels, and move toolbars
 * between docks to see the page give up and regain its room. Geometry is read after the window's
 * layout has been activated, because moving a toolbar changes the sizes the layout works from.
 * Pictures can be saved on the way for a person to look at; no check depends on them.
 */
#include "reader/widgets/docks/reader_docks.h"
#include "reader/widgets/docks/drag.h"
#include "reader/widgets/docks/tests/fixture.h"

#include "platform/sysinfo/colors.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QPainter>
#include <QToolBar>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace widgets::docks {
namespace {

using platform::sysinfo::DisplayElement;
using platform::sysinfo::systemColor;

// A small drawn icon: a coloured shape on a see-through 16 x 16 square.
QIcon drawnIcon(int kind) {
    QPixmap pixmap(16, 16);
    // A new pixmap's contents are undefined until filled, so without this the area around the
    // shape could show anything.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Shapes and colours repeat after four kinds, so the window's eight buttons show each one
    // twice.
    const QColor colours[] = {Qt::darkBlue, Qt::darkGreen, Qt::darkRed, Qt::darkMagenta};
    p.setBrush(colours[kind % 4]);
    p.setPen(Qt::black);
    switch (kind % 4) {
    case 0: p.drawPolygon(QPolygon({QPoint(11, 2), QPoint(4, 8), QPoint(11, 14)})); break;
    case 1: p.drawRect(3, 3, 10, 10); break;
    case 2: p.drawEllipse(2, 2, 12, 12); break;
    default: p.drawRect(2, 5, 12, 6); break;
    }
    return QIcon(pixmap);
}

// The reader's main window as far as its toolbars go: a top area above the page, the
// file toolbar with eight buttons ("Show frames" checkable) and the history toolbar with
// its combo.
struct ReaderWindow {
    // Declared first because the tool bars below take its address as their parent, and the combo
    // in turn needs historyBar. Reordering these members would use a parent before it exists.
    QWidget window;
    // The three layouts and the page start without a parent; the constructor adds them to the
    // window's layout, which gives them their owner.
    QVBoxLayout* topArea = new QVBoxLayout;
    QHBoxLayout* pageRow = new QHBoxLayout;
    QVBoxLayout* bottomArea = new QVBoxLayout;
    QWidget* page = new QWidget;
    QToolBar* fileBar = new QToolBar("Main", &window);
    QToolBar* historyBar = new QToolBar("Browsed pages", &window);
    QComboBox* combo = new QComboBox(historyBar);
    QAction* frames = nullptr;
    // Declared last, so it is destroyed first, while the window and the tool bars it was given
    // still exist.
    ReaderDocks docks;

    ReaderWindow() {
        testing::applicationActive() = true;
        SetApplicationActiveQuery([] { return testing::applicationActive(); });
        // Default metrics, not the fixed frame sizes of DockForm, so the tests here ask for the
        // frame size where they need it.
        SystemMetrics::Current() = SystemMetrics{};
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addLayout(topArea);
        page->setAutoFillBackground(true);
        page->setPalette(QPalette(Qt::white));
        // The casts give the list a single element type; a braced list of different pointer types
        // would not compile.
        for (QBoxLayout* place : {static_cast<QBoxLayout*>(topArea), static_cast<QBoxLayout*>(pageRow),
                                  static_cast<QBoxLayout*>(bottomArea)}) {
            place->setContentsMargins(0, 0, 0, 0);
            place->setSpacing(0);
        }
        // The page alone stretches in its row, and the row alone in the window, so room that the
        // docks do not use goes to the page.
        pageRow->addWidget(page, 1);
        layout->addLayout(pageRow, 1);
        layout->addLayout(bottomArea);
        fileBar->setObjectName("ToolbarFile");
        historyBar->setObjectName("ToolbarHistory");
        const char* names[] = {"Previous", "Next", "Open", "Print", "Cover", "Contents", "Search", "Show frames"};
        int kind = 0;
        for (const char* name : names) {
            QAction* action = fileBar->addAction(drawnIcon(kind++), name);
            action->setObjectName(QString(name).remove(' '));
            // kind has already been raised, so it counts the buttons added so far: separators
            // follow "Next" and "Print".
            if (kind == 2 || kind == 4)
                fileBar->addSeparator();
        }
        // No separator follows the eighth button, so the last action is "Show frames" itself.
        frames = fileBar->actions().last();
        frames->setCheckable(true);
        frames->setChecked(true);
        combo->setEditable(true);
        combo->setFixedSize(160, 21);
        combo->setEditText("Contents");
        historyBar->addWidget(combo);
        window.resize(640, 300);
        // The bars are complete at this point, with the actions, separators and combo that the
        // docks are to show.
        docks.install(&window, {topArea, pageRow, bottomArea}, fileBar, historyBar);
        // A face-coloured tile with a slightly darker or lighter diagonal, so that a background
        // drawn from it is visible in the saved pictures.
        QImage tile(8, 8, QImage::Format_RGB32);
        tile.fill(systemColor(DisplayElement::ButtonFace));
        for (int i = 0; i < 8; ++i)
            tile.setPixel(i, i, systemColor(DisplayElement::ButtonShadow).lighter(115).rgb());
        docks.setBackground(QPixmap::fromImage(tile));
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    ~ReaderWindow() { SetApplicationActiveQuery(nullptr); }
};

void saveForLooking(QWidget* widget, const char* name) {
    // Nothing is written unless this variable names a folder that exists or can be created.
    const QString folder = qEnvironmentVariable("TARN_DOCKS_PNG");
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    const QImage shot = widget->grab().toImage();
    shot.save(folder + "/" + name + ".png");
    // The fourfold copy uses fast scaling, which repeats pixels instead of blending them, so
    // single-pixel frames and dithers stay readable.
    shot.scaled(shot.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .save(folder + "/" + name + "-x4.png");
}

TEST(ReaderDocks, MainWindowTopDock) {
    ReaderWindow w;
    TZdDockToolbar* file = w.docks.FileToolbar();
    TZdDockToolbar* history = w.docks.HistoryToolbar();
    TDockArea* top = w.docks.Dock(TDockPosition::dpTop);
    EXPECT_EQ(file->DockedTo(), top);
    EXPECT_EQ(history->DockedTo(), top);
    EXPECT_EQ(history->DockRow(), 0);
    TDockToolbarButton* previous = w.docks.ButtonFor(w.fileBar->actions().first());
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(previous->pos(), QPoint(11, 2));
    EXPECT_EQ(file->height(), 26);
    // One pixel more than the toolbar's 26; the bottom dock in a later test has just the 26.
    EXPECT_EQ(top->height(), 27);
    EXPECT_EQ(top->y(), 0);
    EXPECT_EQ(w.combo->parentWidget(), history);
    EXPECT_EQ(history->x(), file->width());

    // "Show frames" is down while its action is checked; a click raises it.
    TDockToolbarButton* frames = w.docks.ButtonFor(w.frames);
    EXPECT_TRUE(frames->Down());
    int triggered = 0;
    // triggered fires for a click but not for setChecked, so the count shows that one click
    // reaches the action exactly once.
    QObject::connect(w.frames, &QAction::triggered, [&] { ++triggered; });
    QTest::mouseClick(frames, Qt::LeftButton);
    EXPECT_EQ(triggered, 1);
    EXPECT_FALSE(w.frames->isChecked());
    EXPECT_FALSE(frames->Down());
    // The other direction: changing the action from code brings the button down again.
    w.frames->setChecked(true);
    EXPECT_TRUE(frames->Down());

    // A hot button shows its raised frame; a down button that is not hot its dither.
    QTest::mouseMove(previous, QPoint(10, 10));
    // The pixels below depend on the pointer: this button must be hot to have its raised frame,
    // and the pointer being here keeps "Show frames" from being hot.
    ASSERT_TRUE(previous->IsHot());
    const QImage shot = w.window.grab().toImage();
    const QPoint p = previous->mapTo(&w.window, QPoint(0, 0));
    EXPECT_EQ(shot.pixel(p + QPoint(3, 0)), systemColor(DisplayElement::ButtonHighlight).rgb());
    // Row 21 is the last of the button's 22, so highlight above and shadow below make it look
    // raised.
    EXPECT_EQ(shot.pixel(p + QPoint(3, 21)), systemColor(DisplayElement::ButtonShadow).rgb());
    const QPoint f = frames->mapTo(&w.window, QPoint(0, 0));
    EXPECT_EQ(shot.pixel(f + QPoint(0, 5)), systemColor(DisplayElement::ButtonShadow).rgb());  // sunken
    // Neighbouring pixels differ in a dither; a flat fill would make them equal.
    EXPECT_NE(shot.pixel(f + QPoint(2, 2)), shot.pixel(f + QPoint(3, 2)));  // dither
    saveForLooking(&w.window, "main-window-docks");

    // Floating the history toolbar tells the window around its move.
    int recreating = 0, recreated = 0;
    // Set only now, so the counts cover this one move and not the docking done by install.
    w.docks.OnRecreating = [&] { ++recreating; };
    w.docks.OnRecreated = [&] { ++recreated; };
    history->SetDockedTo(nullptr);
    EXPECT_EQ(recreating, 1);
    EXPECT_EQ(recreated, 1);
    // The combo moved with its toolbar and must keep the text typed into it.
    EXPECT_EQ(w.combo->currentText(), "Contents");
}

// The empty docks take no room; a toolbar docked at an edge pushes the page aside, and
// the page gets its room back when the toolbar leaves.
TEST(ReaderDocks, DocksSurroundThePage) {
    ReaderWindow w;
    TDockArea* left = w.docks.Dock(TDockPosition::dpLeft);
    TDockArea* right = w.docks.Dock(TDockPosition::dpRight);
    TDockArea* bottom = w.docks.Dock(TDockPosition::dpBottom);
    TDockArea* top = w.docks.Dock(TDockPosition::dpTop);
    // Dock sizes change at once, but their places and the page's come from the layout, so it is
    // run, and pending events handled, before geometry is read.
    const auto settle = [&] {
        w.window.layout()->activate();
        QCoreApplication::processEvents();
    };
    settle();
    EXPECT_EQ(left->width(), 0);
    EXPECT_EQ(right->width(), 0);
    EXPECT_EQ(bottom->height(), 0);
    EXPECT_EQ(w.page->geometry(), QRect(0, top->height(), 640, 300 - top->height()));

    w.docks.FileToolbar()->SetDockedTo(left);
    w.docks.HistoryToolbar()->SetDockedTo(bottom);
    settle();
    ASSERT_GT(left->width(), 0);
    ASSERT_GT(bottom->height(), 0);
    EXPECT_EQ(top->height(), 0);
    // The side docks share the page's row and are as high as the page, while the bottom dock below
    // spans the full 640.
    EXPECT_EQ(left->geometry(), QRect(0, 0, left->width(), w.page->height()));
    EXPECT_EQ(w.page->geometry(), QRect(left->width(), 0, 640 - left->width(), 300 - bottom->height()));
    EXPECT_EQ(bottom->geometry(), QRect(0, 300 - bottom->height(), 640, bottom->height()));
    EXPECT_EQ(w.docks.FileToolbar()->parentWidget(), left);
    saveForLooking(&w.window, "main-window-left-and-bottom-docks");

    w.docks.FileToolbar()->SetDockedTo(right);
    settle();
    EXPECT_EQ(left->width(), 0);
    // QRect::right() is the last pixel inside, so a dock touching the edge of a 640-wide window
    // ends at 639.
    EXPECT_EQ(right->geometry().right(), 639);
    EXPECT_EQ(w.page->geometry().right(), 639 - right->width());
}

// Docks in the window's layouts take toolbars dragged by the mouse as edge docks do.
TEST(ReaderDocks, AToolbarDraggedToTheBottomEdgeDocksBelowThePage) {
    ReaderWindow w;
    TZdDockToolbar* file = w.docks.FileToolbar();
    TDockArea* bottom = w.docks.Dock(TDockPosition::dpBottom);
    QWindow* window = w.window.windowHandle();
    QTest::mousePress(window, Qt::LeftButton, {}, file->mapTo(&w.window, QPoint(5, 5)));
    // The window is 300 high and the bottom dock still empty, so the cursor is 5 pixels above the
    // edge where it will open.
    QTest::mouseMove(window, QPoint(300, 295));
    ASSERT_NE(ToolbarDrag::Current(), nullptr);
    EXPECT_EQ(ToolbarDrag::Current()->Target(), bottom);
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(300, 295));
    w.window.layout()->activate();
    EXPECT_EQ(file->DockedTo(), bottom);
    EXPECT_EQ(bottom->height(), 26);
    EXPECT_EQ(bottom->geometry().bottom(), 299);
    // The page ends where the 26-pixel dock begins: its last row is 273 and the dock covers 274 to
    // 299.
    EXPECT_EQ(w.page->geometry().bottom(), 299 - 26);
}

TEST(ReaderDocks, FloatingToolbarWrappedOnTwoLines) {
    ReaderWindow w;
    TZdDockToolbar* file = w.docks.FileToolbar();
    file->SetDockedTo(nullptr);
    // Eight buttons of 23 need 184 pixels, so a limit of 120 forces a second line; Relayout then
    // applies it.
    file->SetFloatRightX(120);
    file->Relayout();
    file->move(100, 120);
    file->show();
    ASSERT_TRUE(file->isVisible());
    ASSERT_FALSE(file->LineSeparators().empty());
    // The frame size for an empty client is the frame alone, so subtracting it leaves the
    // toolbar's client area.
    const QSize client = file->size() - TDockToolbar::FloatingFrameSize(QSize(0, 0));
    EXPECT_LE(client.width(), 120);
    EXPECT_GT(client.height(), 2 * 22);
    saveForLooking(file, "floating-toolbar");

    // The caption fallback, for a style without title bars.
    SystemMetrics::Current().styleCaption = false;
    file->SetCaption("Main toolbar of the reader");
    const QImage shot = file->grab().toImage();
    // The active colour is expected because the constructor made the application count as active.
    EXPECT_EQ(shot.pixel(file->CaptionRect().topLeft() + QPoint(1, 1)),
              systemColor(DisplayElement::ActiveCaption).rgb());
    saveForLooking(file, "floating-toolbar-plain-caption");
}

}  // namespace
}  // namespace widgets::docks
