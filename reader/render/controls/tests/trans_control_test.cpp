/*
 * Checks the see-through base control and two of its variants: where an invalidation ends up, what
 * shows through, how a control is moved, and what becomes of Tab and mouse presses. Recorder
 * collects the regions it paints and the keys it receives, and the red Page makes uncovered places
 * easy to recognise. Painting tests wait until the window is exposed and clear the recorded
 * regions before the step they examine, so that the first paint does not count.
 */
#include "reader/render/controls/trans_control.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

namespace render {
namespace {

// A control whose opacity a test sets, recording the rectangles it is asked to paint.
class Recorder : public TZdTransCustomControl {
public:
    // With the default, invalid fill colour only the small centre square is painted and the rest
    // is left to what lies behind.
    explicit Recorder(QWidget* parent, bool opaque = false, QColor fill = QColor())
        : TZdTransCustomControl(parent), opaque_(opaque), fill_(fill) {}
    bool IsOpaque() const override { return opaque_; }
    void setOpaque(bool opaque) {
        opaque_ = opaque;
        // IsOpaque now gives another answer, and this call tells the base class so.
        OpacityChanged();
    }
    QRegion painted;
    QList<int> keys;

protected:
    void paintEvent(QPaintEvent* event) override {
        // Regions add up over successive paints until a test resets them.
        painted += event->region();
        QPainter painter(this);
        if (fill_.isValid()) {
            painter.fillRect(rect(), fill_);
        }
        painter.fillRect(QRect(width() / 2 - 2, height() / 2 - 2, 4, 4), Qt::blue);
    }
    // The key is not passed to the base class, so a recorded Tab goes no further.
    void keyPressEvent(QKeyEvent* event) override { keys.append(event->key()); }

private:
    bool opaque_;
    QColor fill_;
};

// Keeps a rendering for a look when TARN_PNG_DIR names a folder.
void savePng(const QImage& image, const QString& name) {
    const QString dir = qEnvironmentVariable("TARN_PNG_DIR");
    if (!dir.isEmpty()) {
        image.save(dir + "/" + name + ".png");
    }
}

class Page : public QWidget {
public:
    Page() {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::red);
        setPalette(p);
        resize(200, 150);
    }
};

TEST(TransparentControl, InvalidationWalksUpToTheOutermostSeeThroughControl) {
    Page page;
    auto* outer = new Recorder(&page);
    outer->setGeometry(10, 20, 150, 100);
    auto* middle = new Recorder(outer);
    middle->setGeometry(5, 7, 100, 80);
    auto* inner = new Recorder(middle);
    inner->setGeometry(3, 4, 50, 40);
    // In inner's coordinates. Adding inner's place (3, 4) gives (4, 5) in middle, and adding
    // middle's (5, 7) gives (9, 12) in outer.
    const QRect r(1, 1, 2, 2);

    struct Case {
        bool middleOpaque;
        bool innerOpaque;
        QWidget* widget;
        QRect rect;
    };
    const Case cases[] = {
        {false, false, outer, QRect(9, 12, 2, 2)},  // shifted by inner's and middle's places
        {true, false, middle, QRect(4, 5, 2, 2)},   // an opaque control ends the walk
        {false, true, inner, r},                    // an opaque control invalidates itself
    };
    for (const Case& c : cases) {
        middle->setOpaque(c.middleOpaque);
        inner->setOpaque(c.innerOpaque);
        // Only the target is computed, so the page need not be shown. The walk stops at outer
        // because the page is not such a control.
        const auto target = inner->FindInvalidationTarget(r);
        EXPECT_EQ(target.widget, c.widget);
        EXPECT_EQ(target.rect, c.rect);
    }
}

TEST(TransparentControl, ImmediateInvalidationPaintsTheOuterControl) {
    Page page;
    auto* outer = new Recorder(&page);
    outer->setGeometry(10, 20, 150, 100);
    auto* inner = new Recorder(outer);
    inner->setGeometry(30, 40, 50, 40);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    outer->painted = QRegion();
    inner->painted = QRegion();

    inner->InvalidateRectNow(QRect(0, 0, 10, 10));
    // No events are processed after the call, so the painting must have happened inside it. The
    // rectangle's origin in inner is (30, 40) in outer.
    EXPECT_TRUE(outer->painted.contains(QRect(30, 40, 10, 10)));
    EXPECT_FALSE(inner->painted.isEmpty());  // children inside the rectangle paint again too
}

TEST(TransparentControl, PageShowsThroughOnlyWhereControlsAreNotOpaque) {
    Page page;
    auto* seeThrough = new Recorder(&page);
    seeThrough->setGeometry(10, 10, 60, 60);
    auto* nested = new Recorder(seeThrough);  // see-through inside see-through
    nested->setGeometry(10, 10, 30, 30);
    auto* opaque = new Recorder(&page, true, Qt::green);
    opaque->setGeometry(100, 10, 60, 60);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    const QImage image = page.grab().toImage();
    savePng(image, "transparent-controls");
    EXPECT_EQ(image.pixelColor(12, 12), QColor(Qt::red));     // corner of the see-through control
    EXPECT_EQ(image.pixelColor(22, 22), QColor(Qt::red));     // corner of the nested one
    // The outer control's 4 by 4 square covers 38 to 41 on the page, both ways. The nested control
    // lies over it but paints only 33 to 36, so the outer square stays visible.
    EXPECT_EQ(image.pixelColor(40, 40), QColor(Qt::blue));    // their own drawing
    EXPECT_EQ(image.pixelColor(102, 12), QColor(Qt::green));  // the opaque control covers the page
    // With this attribute Qt need not paint what lies behind the widget, which is right only for a
    // control that covers its whole area.
    EXPECT_TRUE(opaque->testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_FALSE(seeThrough->testAttribute(Qt::WA_OpaquePaintEvent));
}

TEST(TransparentControl, RepaintingAnInvisibleSeeThroughControlRepaintsItsPlace) {
    Page page;
    auto* outer = new Recorder(&page);
    outer->setGeometry(0, 0, 150, 100);
    auto* inner = new Recorder(outer);
    inner->setGeometry(20, 30, 40, 40);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    inner->hide();
    // Lets the repaint caused by hiding happen first, so that it is not mistaken for the one under
    // test.
    QApplication::processEvents();
    outer->painted = QRegion();

    inner->RepaintControl();
    QApplication::processEvents();
    // A hidden control cannot paint itself, so its place in the parent, 40 by 40 at (20, 30), must
    // be painted instead.
    EXPECT_TRUE(outer->painted.contains(QRect(20, 30, 40, 40)));
}

class EventCounter : public QObject {
public:
    int hides = 0;
    int moves = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        hides += event->type() == QEvent::Hide;
        moves += event->type() == QEvent::Move;
        // Returning false lets the event go on to the control; the filter only counts.
        return false;
    }
};

TEST(TransparentControl, MoveByWindowPositionHidesMovesAndShows) {
    Page page;
    auto* control = new Recorder(&page);
    control->setGeometry(10, 10, 40, 40);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    EventCounter counter;
    // Installed after the window is shown, so the events of the first showing are not counted.
    control->installEventFilter(&counter);

    control->SetMoveByWindowPos(true);
    // These are the bounds the control already has, so it must be neither hidden nor moved.
    control->SetBounds(10, 10, 40, 40);
    QApplication::processEvents();
    EXPECT_EQ(counter.hides, 0);
    EXPECT_EQ(counter.moves, 0);

    control->SetBounds(30, 35, 50, 20);
    QApplication::processEvents();
    EXPECT_EQ(control->geometry(), QRect(30, 35, 50, 20));
    EXPECT_TRUE(control->isVisible());
    // Moving this way hides the control once and shows it again, so it ends up visible with a
    // single hide counted.
    EXPECT_EQ(counter.hides, 1);

    control->SetMoveByWindowPos(false);
    control->SetBounds(0, 0, 10, 10);
    EXPECT_EQ(control->geometry(), QRect(0, 0, 10, 10));
    // With the mode off the bounds change without hiding, so the count stays at 1.
    EXPECT_EQ(counter.hides, 1);
}

TEST(TransparentControl, TabReachesTheBaseButNotAMouseControl) {
    QWidget window;
    auto* base = new Recorder(&window);
    auto* mouse = new TTransMouseControl(&window);
    auto* next = new QLineEdit(&window);
    base->setFocusPolicy(Qt::StrongFocus);
    mouse->setFocusPolicy(Qt::StrongFocus);
    // Base, mouse control and line edit follow one another, so the focus has a next widget to go
    // to in both halves of the test.
    QWidget::setTabOrder(base, mouse);
    QWidget::setTabOrder(mouse, next);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();

    base->setFocus();
    QTest::keyClick(base, Qt::Key_Tab);
    // The base control receives Tab as an ordinary key and keeps the focus.
    EXPECT_TRUE(base->hasFocus());
    EXPECT_EQ(base->keys, QList<int>{Qt::Key_Tab});

    mouse->setFocus();
    QTest::keyClick(mouse, Qt::Key_Tab);
    // The mouse control leaves Tab to Qt's usual handling, which moves the focus along the tab
    // order.
    EXPECT_TRUE(next->hasFocus());
}

TEST(TransparentControl, NoEventsControlLetsPressesThrough) {
    class Target : public QWidget {
    public:
        int presses = 0;

    protected:
        void mousePressEvent(QMouseEvent*) override { ++presses; }
    } target;
    target.resize(100, 100);
    auto* line = new TTransNoEventsControl(&target);
    line->setGeometry(10, 10, 50, 5);
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));
    // The point lies within the line's area, x 10 to 59 and y 10 to 14, and the press must still
    // be counted by the target.
    QTest::mouseClick(&target, Qt::LeftButton, {}, QPoint(20, 12));
    EXPECT_EQ(target.presses, 1);
}

}  // namespace
}  // namespace render
