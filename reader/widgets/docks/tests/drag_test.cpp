/*
 * Checks where a dragged toolbar would land and where it ends up, first through the geometry
 * functions alone, then through live drags and edge sizing. A drag runs from Begin, or from a
 * mouse press on a toolbar, through moves that update its target dock and outline, to Finish or a
 * mouse release. ToolbarDrag::Current() gives the running drag and is null once it has ended.
 * Tests that call Begin themselves move in global coordinates, while those using mouse events give
 * window or widget coordinates.
 */
#include "reader/widgets/docks/drag.h"
#include "reader/widgets/docks/tests/fixture.h"

#include <gtest/gtest.h>

#include <QWindow>

namespace widgets::docks {
namespace {

using testing::DockForm;

TEST(DockTest, GrabPointDecidesHowFarBesideTheDockItTakesTheToolbar) {
    // A top dock's client area from x 100 to 499, y 50 to 76; a 243 x 26 toolbar.
    const QRect dock(100, 50, 400, 27);
    const QSize bar(243, 26);
    // The grab point splits the allowance beside the dock. Held at x 0, all 32 pixels lie to the
    // left, so 100 - 32 = 68 is the last accepted cursor; held at x 242, the last of 243 pixels,
    // all 32 lie to the right, up to 499 + 32 = 531. Down the toolbar, 10 of 25 takes 8 of the 20,
    // which leaves 12 above: 50 - 12 = 38.
    const DragGrab atLeftEdge{{0, 10}, bar};
    const DragGrab atRightEdge{{242, 10}, bar};
    const DragGrab onePixel{{0, 0}, {1, 1}};
    struct Case {
        const char* name;
        DragGrab grab;
        QPoint cursor;
        bool accepted;
    } cases[] = {
        {"left edge, 32 left of the dock", atLeftEdge, {68, 60}, true},
        {"left edge, 33 left of the dock", atLeftEdge, {67, 60}, false},
        {"right edge, 31 right of the dock", atRightEdge, {531, 60}, true},
        {"right edge, 32 right of the dock", atRightEdge, {532, 60}, false},
        {"above by the grab's share of 20", atLeftEdge, {200, 38}, true},
        {"further above", atLeftEdge, {200, 37}, false},
        {"one-pixel toolbar at the dock's left", onePixel, {100, 50}, true},
        {"one-pixel toolbar 33 left", onePixel, {67, 50}, false},
    };
    for (const Case& c : cases) {
        const QRect outline = OutlineAt(c.cursor, bar, c.grab);
        EXPECT_EQ(DockAccepts(dock, 1, c.cursor, c.grab, outline), c.accepted) << c.name;
    }
    // A toolbar 1 pixel wide and high is grabbed at its corner, not beside it.
    EXPECT_EQ(OutlineAt({300, 200}, {50, 30}, onePixel), QRect(300, 200, 50, 30));
    // A divisor of 0 gives 0; the distance between the first and last pixel of a one-pixel toolbar
    // is such a 0.
    EXPECT_EQ(MulDiv(32, 5, 0), 0);
    EXPECT_EQ(MulDiv(32, 121, 242), 16);
    EXPECT_EQ(MulDiv(-7, 1, 2), -4);  // halves away from zero
}

// The base constructor has already made the docks, so the file toolbar can go straight into the
// top one. The history toolbar floats at global (250, 250), inside the form's area but clear of
// the docks at its edges.
struct DragForm : DockForm {
    TDockToolbar* file;
    TDockToolbar* history;
    DragForm() {
        file = dockedToolbar("ToolbarFile", 4, top, 0, 0);
        history = makeToolbar("ToolbarHistory", 3);
        history->SetDockedTo(nullptr);
        show();
        history->show();
        history->move(250, 250);
    }
    // The origin lies inside the dock's bound line, so offsets added to it count from where the
    // first row starts.
    QPoint topClient() const { return top->mapToGlobal(top->ClientRect().topLeft()); }
};

TEST(ToolbarDrag, CtrlNeverDocks) {
    DragForm f;
    ToolbarDrag* drag = ToolbarDrag::Begin(f.history, QPoint(0, 0), f.history->pos());
    const QPoint overTop = f.topClient() + QPoint(300, 4);
    drag->MoveTo(overTop);
    EXPECT_EQ(drag->Target(), f.top);
    EXPECT_EQ(drag->OutlineThickness(), 1);
    // Ctrl acts at once, without another move: the target is dropped and the outline turns from
    // the thin docking one to the thick floating one.
    drag->SetCtrl(true);
    EXPECT_EQ(drag->Target(), nullptr);
    EXPECT_EQ(drag->OutlineThickness(), 3);
    // Copied before Finish ends the drag, to compare with where the toolbar then floats.
    const QRect outline = drag->Outline();
    drag->Finish(true);
    EXPECT_EQ(f.history->DockedTo(), nullptr);
    EXPECT_EQ(f.history->geometry(), outline);
    EXPECT_EQ(f.history->FloatRect(), outline);
}

TEST(ToolbarDrag, SecondPressCancelsEscapeDoesNot) {
    DragForm f;
    QWindow* window = f.form.windowHandle();
    const QPoint grip = f.file->mapTo(&f.form, QPoint(5, 5));
    QTest::mousePress(window, Qt::LeftButton, {}, grip);
    ToolbarDrag* drag = ToolbarDrag::Current();
    ASSERT_NE(drag, nullptr);
    // This point is well inside the 600 x 400 form, away from the docks. The 6 x 21 added to the
    // client size below is the frame, 3 on each side plus 15 of caption, so the outline is 106 x
    // 46.
    QTest::mouseMove(window, QPoint(300, 250));
    EXPECT_EQ(drag->Target(), nullptr);
    // Off the docks the outline has the floating window's size (4 buttons on one line).
    EXPECT_EQ(drag->Outline().size(), QSize(4 + 4 * 23 + 4, 25) + QSize(6, 21));
    EXPECT_TRUE(drag->Outline().contains(f.form.mapToGlobal(QPoint(300, 250))));
    QTest::keyClick(&f.form, Qt::Key_Escape);
    EXPECT_EQ(ToolbarDrag::Current(), drag);
    // Right and middle buttons are swallowed.
    QTest::mouseClick(window, Qt::RightButton, {}, QPoint(300, 250));
    EXPECT_EQ(ToolbarDrag::Current(), drag);
    // A second left press, with the first never released, ends the drag and leaves the toolbar in
    // its old dock. Its y is 1 because the top dock's bound line takes the first pixel row.
    QTest::mousePress(f.file, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(ToolbarDrag::Current(), nullptr);
    EXPECT_EQ(f.file->DockedTo(), f.top);
    EXPECT_EQ(f.file->pos(), QPoint(0, 1));
}

TEST(ToolbarDrag, MouseDragIntoAnotherDock) {
    DragForm f;
    QWindow* window = f.form.windowHandle();
    QTest::mousePress(window, Qt::LeftButton, {}, f.file->mapTo(&f.form, QPoint(5, 5)));
    // The bottom dock is empty and has no height, yet a cursor 5 pixels above the form's lower
    // edge still finds it.
    QTest::mouseMove(window, QPoint(300, 395));
    ASSERT_NE(ToolbarDrag::Current(), nullptr);
    EXPECT_EQ(ToolbarDrag::Current()->Target(), f.bottom);
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(300, 395));
    EXPECT_EQ(ToolbarDrag::Current(), nullptr);
    EXPECT_EQ(f.file->DockedTo(), f.bottom);
    // The cursor's 300 less the 5 pixels from the toolbar's left at which it was gripped.
    EXPECT_EQ(f.file->DockPos(), 295);
    EXPECT_EQ(f.top->Toolbars().size(), 0);
    EXPECT_EQ(f.top->height(), 0);
    EXPECT_EQ(f.bottom->height(), 26);
}

TEST(ToolbarSizing, MouseOnTheRightEdgeWrapsTheToolbar) {
    DragForm f;
    f.history->SetDockedTo(nullptr);
    QWindow* window = f.history->windowHandle();
    ASSERT_NE(window, nullptr);
    const QRect start = f.history->geometry();  // one line of three buttons
    const QPoint edge(start.width() - 1, 30);
    ASSERT_EQ(f.history->HitTest(edge), TDockToolbar::HitArea::Right);
    QTest::mousePress(window, Qt::LeftButton, {}, edge);
    ASSERT_NE(ToolbarSizing::Current(), nullptr);
    // The window starts 4 + 3 x 23 + 4 + 6 = 83 wide, so the edge goes from x 82 to 40, 42 pixels
    // in. That leaves 77 - 42 = 35 for the client, less than the 54 two buttons need, and the
    // width settles on the 31 of a single column.
    QTest::mouseMove(window, QPoint(40, 30));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(40, 30));
    EXPECT_EQ(ToolbarSizing::Current(), nullptr);
    // Narrowed to one button a line: 4 + 23 + 4 wide, three lines of 22.
    EXPECT_EQ(f.history->FloatRightX(), 31);
    EXPECT_EQ(f.history->size(), QSize(31, 2 + 3 * 22 + 1) + QSize(6, 21));
    EXPECT_EQ(f.history->pos(), start.topLeft());
}

TEST(ToolbarDrag, DropNearARowStartInsertsARow) {
    // The outline's centre across the dock 5 pixels or less after the row's start makes a
    // new row there; 6 pixels after joins the row.
    struct Case {
        // The outline is 26 high, so its centre is 13 below its top: -8 + 13 = 5 inserts a row, -7
        // + 13 = 6 joins the existing one. An inserted row comes first and pushes the file toolbar
        // from row 0 to row 1.
        int outlineTop;
        int rows;
        int historyRow;
        int fileRow;
    } cases[] = {{-8, 2, 0, 1}, {-7, 1, 0, 0}};
    for (const Case& c : cases) {
        // Each case needs a new form, since a drop changes the rows.
        DragForm f;
        ToolbarDrag* drag = ToolbarDrag::Begin(f.history, QPoint(0, 0), f.history->pos());
        drag->MoveTo(f.topClient() + QPoint(300, c.outlineTop));
        ASSERT_EQ(drag->Target(), f.top);
        drag->Finish(true);
        EXPECT_EQ(f.history->DockedTo(), f.top);
        EXPECT_EQ(f.top->RowCount(), c.rows) << c.outlineTop;
        EXPECT_EQ(f.history->DockRow(), c.historyRow) << c.outlineTop;
        EXPECT_EQ(f.file->DockRow(), c.fileRow) << c.outlineTop;
        EXPECT_EQ(f.history->DockPos(), 300);
    }
}

TEST(ToolbarDrag, LeftAndRightDocksOnlyWhenAllowed) {
    for (bool allowed : {false, true}) {
        DragForm f;
        f.history->SetCanDockLeftRight(allowed);
        ToolbarDrag* drag = ToolbarDrag::Begin(f.history, QPoint(0, 0), f.history->pos());
        // On the form's left edge, halfway down, no other dock is in reach, so a refused left dock
        // means no target and Finish leaves the toolbar floating.
        drag->MoveTo(f.form.mapToGlobal(QPoint(0, 200)));
        EXPECT_EQ(drag->Target(), allowed ? f.left : nullptr);
        drag->Finish(true);
        EXPECT_EQ(f.history->DockedTo(), allowed ? f.left : nullptr);
        if (allowed) {
            // Laid out down the dock: 2 + 3 x 22 + 2 along, a 23 + 4 column across.
            EXPECT_EQ(f.left->width(), 27);
            EXPECT_EQ(f.history->size(), QSize(27, 11 + 3 * 22 + 2));
        }
    }
}

TEST(ToolbarDrag, DoubleClickFloatsAndDocksIntoDefaultDock) {
    DragForm f;
    QWindow* window = f.history->windowHandle();
    ASSERT_NE(window, nullptr);
    // Below the 3-pixel frame and within the 15 pixels of caption.
    const QPoint onCaption(10, 8);
    // No default dock: it stays floating where it was.
    const QRect place = f.history->geometry();
    QTest::mouseDClick(window, Qt::LeftButton, {}, onCaption);
    EXPECT_EQ(f.history->DockedTo(), nullptr);
    EXPECT_EQ(f.history->geometry(), place);
    // The presses that make up a double-click must not leave a drag running.
    EXPECT_EQ(ToolbarDrag::Current(), nullptr);

    f.history->SetDefaultDock(f.top);
    QTest::mouseDClick(window, Qt::LeftButton, {}, onCaption);
    EXPECT_EQ(f.history->DockedTo(), f.top);
    EXPECT_EQ(f.history->DockRow(), 0);
    EXPECT_EQ(f.history->DockPos(), 0);  // before the row's first toolbar
    EXPECT_EQ(f.file->x(), f.history->width());

    // Docked, a double-click floats it.
    QTest::mouseDClick(f.form.windowHandle(), Qt::LeftButton, {}, f.history->mapTo(&f.form, QPoint(5, 5)));
    EXPECT_EQ(f.history->DockedTo(), nullptr);
    EXPECT_TRUE(f.history->isVisible());
}

TEST(ToolbarDrag, FloatingOutlineStaysNearTheWorkArea) {
    DragForm f;
    ToolbarDrag* drag = ToolbarDrag::Begin(f.history, QPoint(0, 0), f.history->pos());
    const QRect screen = f.form.screen()->availableGeometry();
    // With a work area ending at x 799, the cursor is held at 799 and the outline, gripped at its
    // corner, would start there too. The area shrunk by 3 + 4 ends at 792, so the outline is
    // pulled back to start at 792.
    drag->MoveTo(QPoint(screen.right() + 500, screen.bottom() + 500));
    const QRect outline = drag->Outline();
    // The cursor is clamped to the work area; the outline beyond the area shrunk by the
    // frame width + 4 comes back to touch it.
    EXPECT_EQ(outline.topLeft(), screen.bottomRight() - QPoint(7, 7));
    drag->Finish(true);
    // Kept on the screen once it floats there.
    EXPECT_TRUE(f.history->geometry().intersects(screen));
}

}  // namespace
}  // namespace widgets::docks
