/*
 * Builds frame trees from small hand-made maps and checks what TAEHFrame makes of them: places and
 * colours, bar dragging, kept sizes and lookup by name. A map goes through frame() and readBack(),
 * so it has been written to bytes and read again before FromMap turns it into widgets. Mouse input
 * is sent straight to a bar, without an event loop.
 */
#include "reader/render/frames/aeh_frame.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>

namespace render::frames {
namespace {

namespace R = frameRecord;

// The value lands in the pixel field only for UnitPixels; with UnitShare it goes into the percent
// field, where the tests pass 0.
MapFrame frame(const QByteArray& name, quint8 layout, quint8 unit, qint32 value, std::vector<MapFrame> children = {}) {
    MapFrame f;
    f.record = NewFrameRecord(name);
    f.record.setByte(R::Layout, layout);
    f.record.setByte(R::SizeUnit, unit);
    f.record.setInt32(unit == UnitPixels ? R::Pixels : R::Percent, value);
    f.children = std::move(children);
    return f;
}

// A top frame with children as written and read back, as a page's map arrives.
MapFrame readBack(MapFrame top, int barSize) {
    // Must be set before writing, because only what is in the bytes survives the trip. The 58
    // below is the record length the reader is told.
    top.record.setByte(R::BarSize, static_cast<quint8>(barSize));
    return ReadFrameMap(WriteFrameMap(top), 58).top;
}

void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    // sendEvent delivers before it returns, so the event can live on the stack and a test can
    // check sizes right after a drag.
    QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void drag(QWidget* bar, int dx) {
    mouse(bar, QEvent::MouseButtonPress, {0, 20}, Qt::LeftButton, Qt::LeftButton);
    mouse(bar, QEvent::MouseMove, {dx, 20}, Qt::NoButton, Qt::LeftButton);
    mouse(bar, QEvent::MouseButtonRelease, {dx, 20}, Qt::LeftButton, Qt::NoButton);
}

// The 10-pixel bar leaves 400 of the 410, so each half gets 200: left 0 to 199, bar 200 to 209,
// right 210 to 409.
TEST(Frames, TwoFramesAndTheirBarAtTheArrangedPlaces) {
    MapFrame left = frame("Left", RowMember, UnitPercent, 50);
    left.record.setInt32(R::SplitterColour, 0x0000FF);  // red, stored as 0x00BBGGRR
    const MapFrame map =
        readBack(frame("Pag0", LastOfColumn, UnitPercent, 100, {left, frame("Right", LastOfRow, UnitPercent, 50)}), 10);
    QWidget window;
    window.resize(410, 300);
    std::unique_ptr<TAEHFrame> top(TAEHFrame::FromMap(map, &window, true));
    top->setGeometry(0, 0, 410, 300);
    // Declared after top and so destroyed before it; a frame that has become their Qt parent then
    // has no stack widget left to delete.
    QWidget leftPage, rightPage;
    leftPage.setStyleSheet("background: #3060c0");
    rightPage.setStyleSheet("background: #30a040");
    leftPage.setAttribute(Qt::WA_StyledBackground);
    rightPage.setAttribute(Qt::WA_StyledBackground);
    top->Children()[0]->SetPageWidget(&leftPage);
    top->Children()[1]->SetPageWidget(&rightPage);
    window.show();

    ASSERT_EQ(top->Children().size(), 2u);
    EXPECT_EQ(top->Children()[0]->geometry(), QRect(0, 0, 200, 300));
    EXPECT_EQ(top->Children()[0]->SplitterAfter()->geometry(), QRect(200, 0, 10, 300));
    EXPECT_EQ(top->Children()[1]->geometry(), QRect(210, 0, 200, 300));
    EXPECT_EQ(top->Children()[1]->SplitterAfter(), nullptr);

    const QImage shot = window.grab().toImage();
    if (qEnvironmentVariableIsSet("TARN_SHOT_DIR")) {  // to look at it
        shot.save(qEnvironmentVariable("TARN_SHOT_DIR") + QStringLiteral("/frames-two.png"));
    }
    // Columns 199 and 210 touch the bar on either side, so a place that is off by one pixel shows
    // up as a wrong colour.
    EXPECT_EQ(shot.pixel(100, 150), QColor("#3060c0").rgb());
    EXPECT_EQ(shot.pixel(205, 150), QColor(Qt::red).rgb());
    EXPECT_EQ(shot.pixel(199, 150), QColor("#3060c0").rgb());
    EXPECT_EQ(shot.pixel(210, 150), QColor("#30a040").rgb());
}

TEST(Frames, ReadOnlyBarsMoveOnlyWhenMarkedSizeable) {
    for (const auto& [readOnly, sizeable, draggable] :
         {std::tuple{true, false, false}, std::tuple{true, true, true}, std::tuple{false, false, true}}) {
        MapFrame left = frame("Left", RowMember, UnitPercent, 50);
        left.record.setByte(R::Sizeable, sizeable ? 1 : 0);
        const MapFrame map = readBack(
            frame("Top", LastOfColumn, UnitPercent, 100, {left, frame("Right", LastOfRow, UnitPercent, 50)}), 10);
        std::unique_ptr<TAEHFrame> top(TAEHFrame::FromMap(map, nullptr, readOnly));
        EXPECT_EQ(top->Children()[0]->SplitterAfter()->Sizeable(), draggable);
    }
}

TEST(Frames, ALastFrameDraggedNarrowTakesRoomFromItsWideNeighbour) {
    MapFrame first = frame("First", RowMember, UnitPixels, 100);
    first.record.setByte(R::Sizeable, 1);
    const MapFrame map =
        readBack(frame("Top", LastOfColumn, UnitPercent, 100,
                       {first, frame("Second", RowMember, UnitPixels, 100), frame("Last", LastOfRow, UnitShare, 0)}),
                 10);
    QWidget window;
    std::unique_ptr<TAEHFrame> top(TAEHFrame::FromMap(map, &window, true));
    top->setGeometry(0, 0, 410, 100);
    window.resize(410, 100);
    window.show();
    EXPECT_EQ(top->ChildSizes(), (std::vector<int>{100, 100, 190}));
    // Moving by 180 makes the first frame 280 and would leave the last 190 - 180 = 10. That is too
    // narrow, so 30 moves over from the 100 beside it, giving 70 and 40. The last frame then
    // starts at 280 + 10 + 70 + 10 = 370.
    drag(top->Children()[0]->SplitterAfter(), 180);
    EXPECT_EQ(top->ChildSizes(), (std::vector<int>{280, 70, 40}));
    EXPECT_EQ(top->Children()[2]->geometry(), QRect(370, 0, 40, 100));
    top->resize(500, 100);  // dragged sizes stay; the last frame fills the rest
    EXPECT_EQ(top->ChildSizes(), (std::vector<int>{280, 70, 130}));
}

TEST(Frames, ViewingInASmallWindowKeepsTheStoredSizes) {
    const MapFrame map =
        readBack(frame("Top", LastOfColumn, UnitPercent, 100,
                       {frame("A", ColumnMember, UnitPixels, 300), frame("B", LastOfColumn, UnitPixels, 500)}),
                 10);
    const QByteArray stored = WriteFrameMap(map);
    std::unique_ptr<TAEHFrame> top(TAEHFrame::FromMap(map, nullptr, true));
    top->resize(100, 90);
    // A hidden widget gets no resize event until it is shown, so one is sent by hand. The bar
    // leaves 80 of the 90 pixels, and 300 out of 800 becomes 30.
    QResizeEvent resized(QSize(100, 90), QSize(2000, 2000));
    QApplication::sendEvent(top.get(), &resized);
    EXPECT_EQ(top->ChildSizes()[0], 30);
    EXPECT_EQ(WriteFrameMap(top->ToMap()), stored);
}

TEST(Frames, FindFrameByNameIgnoresCaseAndLooksIntoNestedSetsAfterChildren) {
    const MapFrame map = readBack(
        frame("Pag3", LastOfColumn, UnitPercent, 100,
              {frame("Menu", RowMember, UnitPercent, 30),
               frame("Body", LastOfRow, UnitPercent, 70,
                     {frame("Head", ColumnMember, UnitPercent, 20), frame("menu", LastOfColumn, UnitPercent, 80)})}),
        4);
    std::unique_ptr<TAEHFrame> top(TAEHFrame::FromMap(map, nullptr, true));
    // Both the child Menu and the nested menu match; the child is the one expected.
    EXPECT_EQ(top->FindFrameByName("MENU"), top->Children()[0]);
    EXPECT_EQ(top->FindFrameByName("head"), top->Children()[1]->Children()[0]);
    EXPECT_EQ(top->FindFrameByName("pag3"), top.get());
    EXPECT_EQ(top->FindFrameByName("Nowhere"), nullptr);

    std::vector<QByteArray> asked;
    TAEHFrame* head = top->Children()[1]->Children()[0];
    // The hook notes each question it gets, so the single entry in asked shows that a match on the
    // leaf's own name does not reach it.
    head->NestedLookup = [&](TAEHFrame* leaf, const QByteArray& name) {
        asked.push_back(leaf->Name() + ":" + name);
        return name == "Inner" ? leaf : nullptr;
    };
    EXPECT_EQ(top->Children()[1]->FindFrameByName("Inner"), head);
    EXPECT_EQ(top->Children()[1]->FindFrameByName("head"), head);  // its own name first
    EXPECT_EQ(asked, (std::vector<QByteArray>{"Head:Inner"}));
}

}  // namespace
}  // namespace render::frames
