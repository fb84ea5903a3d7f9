/*
 * Tests the size arithmetic on its own, then the bar's dragging and painting and the panel's
 * margin and clicks on real widgets. Mouse input is made up by the small helpers and sent straight
 * to a widget, with positions in that widget's own coordinates. Scene supplies a parent, a target
 * and a bar, and logs the bar's callbacks in order, so a test can compare the whole sequence of a
 * drag.
 */
#include "platform/sysinfo/colors.h"
#include "reader/render/splitter/no_bg_paint_panel.h"
#include "reader/render/splitter/split_size.h"
#include "reader/render/splitter/wzd_split.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>

namespace render::splitter {
namespace {

// `button` is the one that changed and `held` the state after the event, so a move has no changed
// button and a release has none held.
void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}
void press(QWidget* w, QPoint at) {
    mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
}
void move(QWidget* w, QPoint at) {
    mouse(w, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
}
void release(QWidget* w, QPoint at) {
    mouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

TEST(Splitter, NewSizeTable) {
    struct Case {
        const char* what;
        TAlign align;
        int target, position, parent;
        unsigned minLimit, maxLimit;
        int size;
        bool inLimits;
    };
    // Each row can be worked by hand: 100 + 30 = 130 for a left target and 100 - 30 = 70 for a
    // right one. With a max limit of 50 the bound is 400 - 50 = 350, so 100 + 300 is cut to 350.
    // In the last row the sum passes the int range and is held to the parent's extent. A size
    // exactly on the bound, 400 of 400, still counts as within limits.
    const Case cases[] = {
        {"left grows with x", TAlign::alLeft, 100, 30, 400, 0, 0, 130, true},
        {"right shrinks with x", TAlign::alRight, 100, 30, 400, 0, 0, 70, true},
        {"top grows with y", TAlign::alTop, 100, -40, 400, 0, 0, 60, true},
        {"bottom shrinks with y", TAlign::alBottom, 100, -40, 400, 0, 0, 140, true},
        {"below the minimum", TAlign::alLeft, 100, -90, 400, 20, 0, 20, false},
        {"max limit 0: the parent's full width", TAlign::alLeft, 100, 300, 400, 0, 0, 400, true},
        {"past the parent", TAlign::alLeft, 100, 301, 400, 0, 0, 400, false},
        {"max limit 50", TAlign::alLeft, 100, 300, 400, 0, 50, 350, false},
        {"never negative", TAlign::alRight, 10, 500, 400, 0, 0, 0, false},
        {"huge values", TAlign::alLeft, 2147483647, 2147483647, 2147483647, 0, 0, 2147483647, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SplitSize s = SplitNewSize(c.align, c.target, c.position, c.parent, c.minLimit, c.maxLimit);
        EXPECT_EQ(s.size, c.size);
        EXPECT_EQ(s.inLimits, c.inLimits);
    }
}

// The parent owns the target and the bar and deletes them with itself; it is declared first
// because their initialisers use it. The callbacks capture this Scene, so it has to stay where it
// was built.
struct Scene {
    QWidget parent;
    QWidget* target = new QWidget(&parent);
    TAEHSplit* bar = new TAEHSplit(&parent);
    std::vector<std::string> events;

    Scene() {
        parent.resize(400, 300);
        target->setGeometry(0, 0, 100, 300);
        SetAlign(target, TAlign::alLeft);
        bar->resize(6, 300);
        bar->SetTargetControl(target);
        bar->OnBeginSplit = [this](TWZdSplit*) { events.push_back("begin"); };
        bar->OnMoveSplit = [this](TWZdSplit*) { events.push_back("move"); };
        bar->OnEndingSplit = [this](TWZdSplit*) { events.push_back("ending"); };
        bar->OnEndSplit = [this](TWZdSplit*) { events.push_back("end"); };
        parent.show();
    }
};

TEST(Splitter, DragResizesTheTargetOnReleaseWithinItsLimits) {
    Scene s;
    EXPECT_TRUE(s.bar->Vertical());
    EXPECT_EQ(s.bar->x(), 100);  // placed right after its target
    EXPECT_EQ(s.bar->cursor().shape(), Qt::SizeHorCursor);
    s.bar->SetMintargetlimit(20);

    press(s.bar, {2, 50});
    ASSERT_TRUE(s.bar->Dragging());
    ASSERT_NE(s.bar->DragLine(), nullptr);
    // The line starts at the bar's own x, 100, and not at the pressed point, 102. It begins 10
    // above the bar and is 310 high against the bar's 300.
    EXPECT_EQ(s.bar->DragLine()->geometry(), QRect(100, -10, 6, 310));
    move(s.bar, {51, 50});
    EXPECT_EQ(s.bar->DragPosition(), 51);
    // The bar's x plus the pointer's: 100 + 51 = 151, which is also the width the target gets on
    // release.
    EXPECT_EQ(s.bar->DragLine()->geometry().x(), 151);
    move(s.bar, {-200, 50});  // below the minimum: the line stays
    EXPECT_EQ(s.bar->DragPosition(), 51);
    EXPECT_EQ(s.target->width(), 100);  // nothing resized before the release
    release(s.bar, {-200, 50});
    EXPECT_FALSE(s.bar->Dragging());
    EXPECT_EQ(s.bar->DragLine(), nullptr);
    // The release at -200 would give 100 - 200 = -100, below the minimum of 20, so the last
    // accepted position, 51, decides the width.
    EXPECT_EQ(s.target->width(), 151);
    // Both moves are reported, the refused one included, and nothing is resized until after them.
    EXPECT_EQ(s.events, (std::vector<std::string>{"begin", "move", "move", "ending", "end"}));
}

// The press is at x = 2, so treating the release as a drag would make the target 102 wide; it has
// to stay at 100.
TEST(Splitter, AClickWithoutAMoveLeavesTheTarget) {
    Scene s;
    press(s.bar, {2, 50});
    release(s.bar, {2, 50});
    EXPECT_EQ(s.target->width(), 100);
}

TEST(Splitter, TargetRemovedDuringADragEndsIt) {
    Scene s;
    press(s.bar, {2, 50});
    ASSERT_TRUE(s.bar->Dragging());
    // Deleting a child widget also takes it out of its parent, so the Scene's parent does not
    // delete it again. From here on s.target dangles and must not be used.
    delete s.target;
    EXPECT_FALSE(s.bar->Dragging());
    EXPECT_EQ(s.bar->TargetControl(), nullptr);
    EXPECT_EQ(s.bar->DragLine(), nullptr);
    move(s.bar, {40, 50});
    release(s.bar, {40, 50});
    // The drag is dropped without "ending" or "end", and the later move and release add nothing. A
    // handler of OnBeginSplit therefore cannot count on a matching OnEndSplit.
    EXPECT_EQ(s.events, (std::vector<std::string>{"begin"}));
    EXPECT_EQ(s.bar->cursor().shape(), Qt::ArrowCursor);
}

TEST(Splitter, NoDragWhenNotSizeableOrWithoutAFittingTarget) {
    Scene s;
    s.bar->SetSizeable(false);
    EXPECT_EQ(s.bar->cursor().shape(), Qt::ArrowCursor);
    press(s.bar, {2, 50});
    EXPECT_FALSE(s.bar->Dragging());
    // Sizing is switched back on so that the second press can be refused only for want of a
    // target.
    s.bar->SetSizeable(true);
    s.bar->SetTargetControl(s.bar);  // the bar itself clears the target
    EXPECT_EQ(s.bar->TargetControl(), nullptr);
    press(s.bar, {2, 50});
    EXPECT_FALSE(s.bar->Dragging());
    EXPECT_TRUE(s.events.empty());
}

TEST(Splitter, GroovesAndLineStep) {
    QWidget parent;
    parent.resize(200, 30);
    QWidget target(&parent);
    SetAlign(&target, TAlign::alTop);
    // The target and the bar are on the stack although they have a parent. Being declared after
    // it, they are destroyed first and leave its child list, so the parent never deletes them.
    TTigerSplit bar(&parent);
    bar.setGeometry(0, 0, 200, 30);
    bar.SetTargetControl(&target);
    bar.SetColor(Qt::red);
    bar.SetLineStep(0);
    bar.SetLineStep(-3);
    EXPECT_EQ(bar.LineStep(), 10);  // values of 0 or less are ignored
    EXPECT_FALSE(bar.Vertical());
    const QImage image = bar.grab().toImage();
    using platform::sysinfo::DisplayElement;
    using platform::sysinfo::systemColor;
    // A horizontal bar 30 high: n = 3, highlight at y = 10, shadow at 11 and 21.
    EXPECT_EQ(image.pixel(50, 10), systemColor(DisplayElement::ButtonHighlight).rgb());
    EXPECT_EQ(image.pixel(50, 11), systemColor(DisplayElement::ButtonShadow).rgb());
    EXPECT_EQ(image.pixel(50, 21), systemColor(DisplayElement::ButtonShadow).rgb());
    // Row 20 keeps the bar's colour: the shadow at 21 has no highlight above it, unlike the one at
    // 11.
    EXPECT_EQ(image.pixel(50, 20), QColor(Qt::red).rgb());
    EXPECT_EQ(image.pixel(1, 10), QColor(Qt::red).rgb());  // grooves start at 2
}

TEST(Splitter, PanelMarginAndClick) {
    TNoBgPaintPanel panel;
    panel.resize(100, 80);
    EXPECT_TRUE(panel.Transparent());
    EXPECT_TRUE(panel.testAttribute(Qt::WA_NoSystemBackground));
    panel.SetMargin(10);
    EXPECT_FALSE(panel.Transparent());
    // The margin comes off both sides: 100 - 20 = 80 wide and 80 - 20 = 60 high.
    EXPECT_EQ(panel.ClientRect(), QRect(10, 10, 80, 60));
    panel.SetColor(Qt::yellow);
    const QImage face = panel.grab().toImage();
    EXPECT_EQ(face.pixel(0, 0), QColor(Qt::black).rgb());
    // The point lies between the black frame and the client area, so it shows the panel's own
    // colour.
    EXPECT_EQ(face.pixel(5, 5), QColor(Qt::yellow).rgb());
    panel.SetMargin(0);
    EXPECT_TRUE(panel.Transparent());
    int clicks = 0;
    panel.OnMyClick = [&](TNoBgPaintPanel*) { ++clicks; };
    // The right press comes first and must not count; the total of 1 comes from the left press
    // alone.
    mouse(&panel, QEvent::MouseButtonPress, {5, 5}, Qt::RightButton, Qt::RightButton);
    press(&panel, {5, 5});
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace render::splitter
