/*
 * Checks the sizing handles of a page control, from the bare rectangle arithmetic to drags made
 * with simulated mouse events, and their removal afterwards. The fixture puts a Sizer on a shown
 * page; it records the rectangles the handle group reports and adopts the final one. Mouse
 * positions are local to the pressed handle, whose centre is (4, 4), so the distance from there is
 * the distance dragged.
 */
#include "reader/render/controls/drag_control.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTest>

namespace render {
namespace {

// Writes nothing unless TARN_PNG_DIR is set. The result of the save is ignored, so an unusable
// folder does not fail a test.
void savePng(const QImage& image, const QString& name) {
    const QString dir = qEnvironmentVariable("TARN_PNG_DIR");
    if (!dir.isEmpty()) {
        image.save(dir + "/" + name + ".png");
    }
}

// An editing control that takes the rectangle its handles were dragged to.
class Sizer : public TDragCustomControl {
public:
    using TDragCustomControl::TDragCustomControl;
    QList<QRect> moving;
    QList<QRect> sized;

protected:
    void HandlesMoving(const QRect& rect) override { moving.append(rect); }
    void HandlesSized(const QRect& rect) override {
        sized.append(rect);
        // The base class leaves its geometry alone on release, so this call is what resizes the
        // control and lets the handles follow.
        setGeometry(rect);
    }
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(200, 220, 255)); }
};

// No event loop runs between the steps of a test, so objects waiting for deferred deletion would
// still be found by findChildren without this.
void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class DragBorderTest : public testing::Test {
protected:
    void SetUp() override {
        page.resize(300, 200);
        page.setAutoFillBackground(true);
        // The page owns the control and deletes it, unless a test has deleted it earlier.
        control = new Sizer(&page);
        control->setGeometry(40, 30, 100, 60);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    }
    QWidget page;
    Sizer* control = nullptr;
};

TEST(DragBorderGroup, DraggedRectangles) {
    // The edges that a handle does not hold stay put. For TopLeft, the left goes to 10 + 5 = 15
    // and the top to 20 + 7 = 27, which leaves 95 by 43. In the last check the left edge goes to
    // 140, past the right one at 110, so the result starts at 110 and is 30 wide.
    const QRect start(10, 20, 100, 50);
    const QPoint d(5, 7);
    using P = HandlePosition;
    const struct {
        P position;
        QRect expected;
    } cases[] = {
        {P::TopLeft, QRect(15, 27, 95, 43)},      {P::Top, QRect(10, 27, 100, 43)},
        {P::TopRight, QRect(10, 27, 105, 43)},    {P::Right, QRect(10, 20, 105, 50)},
        {P::BottomRight, QRect(10, 20, 105, 57)}, {P::Bottom, QRect(10, 20, 100, 57)},
        {P::BottomLeft, QRect(15, 20, 95, 57)},   {P::Left, QRect(15, 20, 95, 50)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TDragBorderGroup::DraggedRect(start, c.position, d), c.expected) << static_cast<int>(c.position);
    }
    // Dragging the left edge past the right one turns the rectangle over.
    EXPECT_EQ(TDragBorderGroup::DraggedRect(start, P::Left, {130, 0}), QRect(110, 20, 30, 50));
}

TEST_F(DragBorderTest, SelectingMakesHandlesAroundTheControl) {
    control->SetSelected(true);
    TDragBorderGroup& group = control->HandleGroup();
    // The centres follow from the control's rectangle: x is 40, 90 or 140 (left, middle, left plus
    // width) and y is 30, 60 or 90.
    const struct {
        HandlePosition position;
        QPoint centre;
        Qt::CursorShape cursor;
    } cases[] = {
        {HandlePosition::TopLeft, {40, 30}, Qt::SizeFDiagCursor},
        {HandlePosition::Top, {90, 30}, Qt::SizeVerCursor},
        {HandlePosition::TopRight, {140, 30}, Qt::SizeBDiagCursor},
        {HandlePosition::Right, {140, 60}, Qt::SizeHorCursor},
        {HandlePosition::BottomRight, {140, 90}, Qt::SizeFDiagCursor},
        {HandlePosition::Bottom, {90, 90}, Qt::SizeVerCursor},
        {HandlePosition::BottomLeft, {40, 90}, Qt::SizeBDiagCursor},
        {HandlePosition::Left, {40, 60}, Qt::SizeHorCursor},
    };
    for (const auto& c : cases) {
        TDragBorder* handle = group.Handle(c.position);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(handle->parentWidget(), &page);  // a sibling of the control
        // An 8 by 8 handle starts 4 pixels before its centre, so the TopLeft one covers x 36 to 43
        // and y 26 to 33.
        EXPECT_EQ(handle->geometry(), QRect(c.centre - QPoint(4, 4), QSize(8, 8)));
        EXPECT_TRUE(handle->isVisible());
        EXPECT_EQ(handle->cursor().shape(), c.cursor);
    }
    // The outline's lines are numbered from 1, not 0.
    for (int side = 1; side <= 4; ++side) {
        ASSERT_NE(group.Line(side), nullptr);
        EXPECT_TRUE(group.Line(side)->isVisible());
    }

    QImage image = page.grab().toImage();
    savePng(image, "sizing-handles");
    EXPECT_EQ(image.pixelColor(140, 90), QColor(Qt::black));  // inside a handle
    // The middle of the control is clear of all handles, so Sizer's own fill must show there.
    EXPECT_EQ(image.pixelColor(90, 60), QColor(200, 220, 255));

    control->SetSelected(false);
    flushDeletes();
    EXPECT_TRUE(page.findChildren<TDragBorder*>().isEmpty());
    EXPECT_TRUE(page.findChildren<TBoxBorder*>().isEmpty());
}

TEST_F(DragBorderTest, DraggingACornerShowsTheFrameAndReportsOnRelease) {
    control->SetSelected(true);
    TDragBorderGroup& group = control->HandleGroup();
    TDragBorder* corner = group.Handle(HandlePosition::BottomRight);
    ASSERT_NE(corner, nullptr);

    QTest::mousePress(corner, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(group.Sizing());
    // From (4, 4) to (34, 24) is 30 right and 20 down, so 100 by 60 becomes 130 by 80 with the top
    // left corner fixed.
    QTest::mouseMove(corner, QPoint(34, 24));
    ASSERT_NE(group.DragFrame(), nullptr);
    EXPECT_TRUE(group.DragFrame()->isVisible());
    EXPECT_EQ(group.DragFrame()->geometry(), QRect(40, 30, 130, 80));
    EXPECT_EQ(control->geometry(), QRect(40, 30, 100, 60));  // nothing moves before the release
    QImage during = page.grab().toImage();
    savePng(during, "sizing-drag");

    QTest::mouseRelease(corner, Qt::LeftButton, {}, QPoint(34, 24));
    EXPECT_FALSE(group.Sizing());
    EXPECT_FALSE(group.DragFrame()->isVisible());
    ASSERT_FALSE(control->moving.isEmpty());
    // Only the last report is compared, because the number of reports during a drag is left open;
    // the release must report exactly once.
    EXPECT_EQ(control->moving.last(), QRect(40, 30, 130, 80));
    EXPECT_EQ(control->sized, QList<QRect>{QRect(40, 30, 130, 80)});
    EXPECT_EQ(control->geometry(), QRect(40, 30, 130, 80));
    // The handles went along with the control.
    EXPECT_EQ(group.Handle(HandlePosition::BottomRight)->geometry().center(), QPoint(169, 109));
}

TEST_F(DragBorderTest, ASideHandleMovesOneEdge) {
    control->SetSelected(true);
    TDragBorder* left = control->HandleGroup().Handle(HandlePosition::Left);
    QTest::mousePress(left, Qt::LeftButton, {}, QPoint(4, 4));
    // The pointer goes 20 left and 26 down. A side handle ignores the vertical part, so the left
    // edge moves to 20, the width grows to 120 and the height stays 60.
    QTest::mouseMove(left, QPoint(-16, 30));
    QTest::mouseRelease(left, Qt::LeftButton, {}, QPoint(-16, 30));
    EXPECT_EQ(control->geometry(), QRect(20, 30, 120, 60));
}

TEST_F(DragBorderTest, LineOnlyAndDisabledHandles) {
    // Set before selecting, the choice is only stored, and showHandles passes it to the group
    // later.
    control->SetHandlesWanted(false);
    control->SetSelected(true);
    TDragBorderGroup& group = control->HandleGroup();
    EXPECT_TRUE(group.LineOnly());
    // In line-only mode the handle still exists and is merely hidden.
    EXPECT_FALSE(group.Handle(HandlePosition::Top)->isVisible());
    EXPECT_TRUE(group.Line(1)->isVisible());

    // The control is still selected, so the change reaches the group at once, without selecting
    // again.
    control->SetHandlesWanted(true);
    TDragBorder* top = group.Handle(HandlePosition::Top);
    EXPECT_TRUE(top->isVisible());
    // A press on a disabled handle must not start a drag, so the release has nothing to report
    // either.
    top->SetHandleEnabled(false);
    QTest::mousePress(top, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_FALSE(group.Sizing());
    QTest::mouseRelease(top, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(control->sized.isEmpty());
}

TEST_F(DragBorderTest, HandlesDieWithTheControl) {
    control->SetSelected(true);
    EXPECT_EQ(page.findChildren<TDragBorder*>().size(), 8);
    delete control;
    // There is no flushDeletes before this check, so the handles must be gone by the time the
    // control's destructor returns.
    EXPECT_TRUE(page.findChildren<TDragBorder*>().isEmpty());
    EXPECT_TRUE(page.findChildren<TBoxBorder*>().isEmpty());
}

TEST_F(DragBorderTest, DeselectingFromTheReleaseIsSafe) {
    class Deselector : public TDragCustomControl {
    public:
        using TDragCustomControl::TDragCustomControl;

    protected:
        // This runs while the pressed handle is still dealing with its release event, so
        // destroying that handle on the spot would pull it from under its own code.
        void HandlesSized(const QRect&) override { SetSelected(false); }
    };
    auto* other = new Deselector(&page);
    other->setGeometry(200, 100, 50, 50);
    other->show();
    other->SetSelected(true);
    TDragBorder* handle = other->HandleGroup().Handle(HandlePosition::Right);
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(10, 4));
    flushDeletes();
    EXPECT_FALSE(other->Selected());
    // The group gives null for a handle once the control is deselected and the deferred deletions
    // have run.
    EXPECT_EQ(other->HandleGroup().Handle(HandlePosition::Right), nullptr);
}

}  // namespace
}  // namespace render
