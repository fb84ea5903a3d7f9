/*
 * Checks how selection, locking, read-only, focus and clicks work together in a page control.
 * Results are read from the messages a recording frame set hears, in order, and from whether a
 * handle is visible. The fixture places the control beside a line edit, which gives the focus
 * somewhere else to go.
 */
#include "reader/render/controls/drag_control.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace render {
namespace {

class RecordingFrameSet : public FrameSetLink {
public:
    QStringList heard;
    void EditStarted(TDragCustomControl* control) override { heard << "start " + control->objectName(); }
    void EditStopped(TDragCustomControl* control) override { heard << "stop " + control->objectName(); }
};

class DragControlTest : public testing::Test {
protected:
    void SetUp() override {
        page.resize(300, 200);
        control = new TDragCustomControl(&page);
        control->setObjectName("c");
        control->setGeometry(20, 20, 80, 40);
        // The page is a plain widget, neither a page control nor a holder, so a search through the
        // parents would find no frame set.
        control->SetFrameSet(&frameSet);
        other = new QLineEdit(&page);
        other->setGeometry(200, 150, 80, 20);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        // A widget has the keyboard focus only while its window is active, and several tests
        // depend on that.
        page.activateWindow();
    }
    bool handlesShown() {
        // The handle is null before the first selection, so both a missing and a hidden handle
        // count as not shown.
        TDragBorder* handle = control->HandleGroup().Handle(HandlePosition::Top);
        return handle && handle->isVisible();
    }
    RecordingFrameSet frameSet;  // outlives the page's controls
    // Members are destroyed in reverse order, so the page and its controls go before the frame set
    // they point to.
    QWidget page;
    TDragCustomControl* control = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(DragControlTest, SelectionIsReportedAndShowsHandlesOnlyWhenEditable) {
    control->SetSelected(true);
    EXPECT_TRUE(handlesShown());
    control->SetSelected(true);  // unchanged: nothing more
    control->SetSelected(false);
    EXPECT_FALSE(handlesShown());
    EXPECT_EQ(frameSet.heard, (QStringList{"start c", "stop c"}));

    frameSet.heard.clear();
    control->SetReadOnly(true);
    // The flag is set, but SetSelected returns before showing handles or reporting.
    control->SetSelected(true);
    EXPECT_TRUE(control->Selected());
    EXPECT_FALSE(handlesShown());
    EXPECT_TRUE(frameSet.heard.isEmpty());
    // Ending an edit is always heard, read-only or not.
    control->EndEdit();
    // The control was still selected, so only the deselecting half of EndEdit had an effect.
    EXPECT_EQ(frameSet.heard, QStringList{"stop c"});
}

TEST_F(DragControlTest, ReadOnlyAndLockedHideHandlesUntilEditableAgain) {
    control->SetSelected(true);
    // The control does not have the focus, so locking hides the handles without deselecting it,
    // and unlocking can bring them back.
    control->SetLocked(true);
    EXPECT_FALSE(handlesShown());
    control->SetLocked(false);
    EXPECT_TRUE(handlesShown());
    control->SetReadOnly(true);
    EXPECT_FALSE(handlesShown());
    control->SetReadOnly(false);
    EXPECT_TRUE(handlesShown());
}

TEST_F(DragControlTest, ControlsThatDoNotReportStillShowHandles) {
    class Zone : public TDragCustomControl {
    public:
        using TDragCustomControl::TDragCustomControl;

    protected:
        bool ReportsSelection() const override { return false; }
    };
    // The zone sits on the control and not on the page, so its lookup goes through the parent
    // control.
    auto* zone = new Zone(control);
    zone->setGeometry(5, 5, 20, 20);
    zone->show();
    zone->SetSelected(true);
    EXPECT_NE(zone->HandleGroup().Handle(HandlePosition::Left), nullptr);
    EXPECT_EQ(zone->GetFrameSet(), &frameSet);  // found through the parent control
    EXPECT_TRUE(frameSet.heard.isEmpty());
}

TEST(DragControl, FrameSetComesFromAHoldingPage) {
    class PageWindow : public QWidget, public FrameSetHolder {
    public:
        RecordingFrameSet frameSet;
        FrameSetLink* HeldFrameSet() override { return &frameSet; }
    } pageWindow;
    auto* box = new TDragCustomControl(&pageWindow);
    auto* picture = new TDragCustomControl(box);
    // The picture asks the box, which asks the page window. No window needs to be shown, since
    // only parents are followed.
    EXPECT_EQ(picture->GetFrameSet(), &pageWindow.frameSet);
    EXPECT_EQ(box->GetFrameSet(), &pageWindow.frameSet);
    TDragCustomControl alone;
    // Without a parent both casts give null, so the search ends empty.
    EXPECT_EQ(alone.GetFrameSet(), nullptr);
}

TEST_F(DragControlTest, FocusBeginsAndEndsEditing) {
    control->setFocusPolicy(Qt::StrongFocus);
    // Controls are focus driven by default, so focusInEvent begins the edit and focusOutEvent ends
    // it.
    control->setFocus();
    EXPECT_TRUE(control->Selected());
    other->setFocus();
    EXPECT_FALSE(control->Selected());
    EXPECT_EQ(frameSet.heard, (QStringList{"start c", "stop c"}));
}

TEST_F(DragControlTest, AFocusedControlCanBeDestroyed) {
    control->setFocusPolicy(Qt::StrongFocus);
    control->setFocus();
    ASSERT_TRUE(control->Selected());
    delete control;
    control = nullptr;
    other->setFocus();
    // No stop is heard: the destructor disconnects from focus changes before the widget gives up
    // its focus.
    EXPECT_EQ(frameSet.heard, (QStringList{"start c"}));
}

TEST_F(DragControlTest, WithoutFocusDrivingTheFocusEnteringAChildBeginsEditing) {
    control->SetFocusDriven(false);
    auto* inner = new QLineEdit(control);
    inner->setGeometry(2, 2, 50, 20);
    inner->show();
    // The line edit gets the focus event, not the control, so only focusMoved can notice that the
    // focus came inside.
    inner->setFocus();
    EXPECT_TRUE(control->Selected());
    other->setFocus();
    EXPECT_FALSE(control->Selected());
    EXPECT_EQ(frameSet.heard, (QStringList{"start c", "stop c"}));
}

TEST_F(DragControlTest, ClickTakesTheFocusOnlyWhenEditable) {
    other->setFocus();
    control->SetReadOnly(true);
    // Press and release both land inside, so this counts as a click, but Click refuses the focus
    // while the control is read-only.
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(control->hasFocus());
    control->SetReadOnly(false);
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(control->hasFocus());
    EXPECT_TRUE(control->Selected());
}

TEST_F(DragControlTest, HandlesFollowTheControl) {
    control->SetSelected(true);
    control->move(60, 70);
    control->resize(100, 50);
    // The 8 by 8 handle covers x 56 to 63, and QRect::center rounds the middle down to 59. The
    // opposite corner, at (160, 120), likewise gives (159, 119).
    EXPECT_EQ(control->HandleGroup().Handle(HandlePosition::TopLeft)->geometry().center(), QPoint(59, 69));
    EXPECT_EQ(control->HandleGroup().Handle(HandlePosition::BottomRight)->geometry().center(), QPoint(159, 119));
}

TEST_F(DragControlTest, HandlesMoveToANewParent) {
    QWidget otherPage;
    otherPage.resize(200, 200);
    otherPage.show();
    control->SetSelected(true);
    control->setParent(&otherPage);
    control->show();
    // The handles left on the old page may still await deferred deletion, so it is carried out
    // before counting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.findChildren<TDragBorder*>().isEmpty());
    EXPECT_EQ(otherPage.findChildren<TDragBorder*>().size(), 8);
    EXPECT_EQ(control->HandleGroup().Handle(HandlePosition::Top)->parentWidget(), &otherPage);
}

}  // namespace
}  // namespace render
