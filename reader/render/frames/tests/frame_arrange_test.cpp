/*
 * Checks how a split frame's extent is shared among its children and turned into rectangles.
 * Records built by records() go as pointers into ArrangeChildren, which picks the axis and the
 * sizes; PlaceChildren turns sizes into frame and bar rectangles. Rounding, making room for a
 * narrow last child and leaving the stored map untouched have tests of their own. No widgets are
 * involved.
 */
#include "reader/render/frames/frame_arrange.h"
#include "reader/render/frames/frame_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace render::frames {
namespace {

namespace R = frameRecord;

struct Child {
    quint8 layout;
    quint8 unit;
    qint32 value;  // percent or pixels by unit
};

std::vector<FrameRecord> records(std::initializer_list<Child> children) {
    std::vector<FrameRecord> out;
    for (const Child& c : children) {
        FrameRecord r = NewFrameRecord("F");
        r.setByte(R::Layout, c.layout);
        r.setByte(R::SizeUnit, c.unit);
        r.setInt32(c.unit == UnitPixels ? R::Pixels : R::Percent, c.value);
        out.push_back(r);
    }
    return out;
}

// The pointers aim into the caller's vector, so it has to outlive them and must not grow
// meanwhile; pointers kept from a temporary would dangle after the statement.
std::vector<const FrameRecord*> pointers(const std::vector<FrameRecord>& records) {
    std::vector<const FrameRecord*> out;
    for (const FrameRecord& r : records) {
        out.push_back(&r);
    }
    return out;
}

TEST(FrameArrange, SizesTable) {
    // Two of these overflow a 32-bit sum, so the total has to be held in something wider for the
    // huge pixels row to give 200 each.
    constexpr qint32 Big = std::numeric_limits<qint32>::max();
    struct Case {
        const char* what;
        int width, height, bar;
        std::vector<FrameRecord> children;
        ArrangeAxis axis;
        std::vector<int> sizes;
    };
    // One bar per gap comes off the extent first. Percentages with no share beside them divide
    // what the pixels leave in proportion to their sum, so 0 and 50 give 0 and 400. When they sum
    // to 0 they split it evenly: 410 less two bars and 100 pixels is 290, or 145 each. In the last
    // row 90 pixels and 1 for the share leave 9 for the 100 percent.
    const Case cases[] = {
        {"50/50 of 410, bar 10",
         410,
         50,
         10,
         records({{RowMember, UnitPercent, 50}, {LastOfRow, UnitPercent, 50}}),
         ArrangeAxis::Row,
         {200, 200}},
        {"share beside 100 pixels",
         410,
         50,
         10,
         records({{RowMember, UnitPixels, 100}, {LastOfRow, UnitShare, 0}}),
         ArrangeAxis::Row,
         {100, 300}},
        {"column by height",
         50,
         310,
         10,
         records({{ColumnMember, UnitPercent, 25}, {LastOfColumn, UnitPercent, 75}}),
         ArrangeAxis::Column,
         {75, 225}},
        {"pixel children scaled to fit",
         410,
         50,
         10,
         records({{RowMember, UnitPixels, 300}, {LastOfRow, UnitPixels, 300}}),
         ArrangeAxis::Row,
         {200, 200}},
        {"halves to even: 200.5 twice",
         401,
         50,
         0,
         records({{RowMember, UnitPercent, 50}, {LastOfRow, UnitPercent, 50}}),
         ArrangeAxis::Row,
         {200, 200}},
        {"halves to even: 0.5 and 1.5",
         2,
         50,
         0,
         records({{RowMember, UnitPercent, 25}, {LastOfRow, UnitPercent, 75}}),
         ArrangeAxis::Row,
         {0, 2}},
        {"percent summing to 0 share what is left",
         410,
         50,
         10,
         records({{RowMember, UnitPercent, 0}, {RowMember, UnitPixels, 100}, {LastOfRow, UnitPercent, 0}}),
         ArrangeAxis::Row,
         {145, 100, 145}},
        {"negative percent counts as 0",
         410,
         50,
         10,
         records({{RowMember, UnitPercent, -50}, {LastOfRow, UnitPercent, 50}}),
         ArrangeAxis::Row,
         {0, 400}},
        {"extent below the bars",
         5,
         50,
         10,
         records({{RowMember, UnitPercent, 50}, {LastOfRow, UnitShare, 0}}),
         ArrangeAxis::Row,
         {0, 0}},
        {"huge pixels",
         410,
         50,
         10,
         records({{RowMember, UnitPixels, Big}, {LastOfRow, UnitPixels, Big}}),
         ArrangeAxis::Row,
         {200, 200}},
        {"negative pixels",
         410,
         50,
         10,
         records({{RowMember, UnitPixels, -90}, {LastOfRow, UnitShare, 0}}),
         ArrangeAxis::Row,
         {0, 400}},
        {"first child without a layout: 100",
         410,
         50,
         0,
         records({{9, UnitPercent, 50}, {9, UnitPercent, 50}}),
         ArrangeAxis::None,
         {50, 50}},
        {"zero extent tries the next child",
         0,
         300,
         0,
         records({{RowMember, UnitPercent, 50}, {LastOfColumn, UnitPercent, 50}}),
         ArrangeAxis::Column,
         {150, 150}},
        {"percent squeezed by shares",
         100,
         50,
         0,
         records({{RowMember, UnitPercent, 100}, {RowMember, UnitShare, 0}, {LastOfRow, UnitPixels, 90}}),
         ArrangeAxis::Row,
         {9, 1, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Arrangement a = ArrangeChildren(c.width, c.height, c.bar, pointers(c.children));
        EXPECT_EQ(a.axis, c.axis);
        EXPECT_EQ(a.sizes, c.sizes);
    }
}

TEST(FrameArrange, RoundHalfEvenTable) {
    // A half goes to the even neighbour, so 1.5 and 2.5 both give 2. Infinity and NaN give 0,
    // while a finite value too large for int stops at the nearest limit.
    const std::pair<double, int> cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {2.4999, 2},
        {-0.5, 0},
        {-1.5, -2},
        {std::numeric_limits<double>::infinity(), 0},
        {std::nan(""), 0},
        {1e300, std::numeric_limits<int>::max()},
        {-1e300, std::numeric_limits<int>::min()},
    };
    for (const auto& [value, rounded] : cases) {
        EXPECT_EQ(RoundHalfEven(value), rounded) << value;
    }
}

TEST(FrameArrange, PlacesChildrenWithTheirBars) {
    const std::vector<FrameRecord> row = records({{RowMember, UnitPercent, 50}, {LastOfRow, UnitPercent, 50}});
    const Arrangement a = ArrangeChildren(410, 100, 10, pointers(row));
    const std::vector<ChildPlace> places = PlaceChildren(QRect(0, 0, 410, 100), 10, pointers(row), a);
    EXPECT_EQ(places[0].frame, QRect(0, 0, 200, 100));
    EXPECT_EQ(places[0].splitter, QRect(200, 0, 10, 100));
    EXPECT_EQ(places[1].frame, QRect(210, 0, 200, 100));
    EXPECT_TRUE(places[1].splitter.isEmpty());

    // Top-aligned first, then left-aligned in what is left, the client in the rest; a
    // size that does not fit is cut.
    const std::vector<FrameRecord> mixed = records(
        {{RowMember, UnitPixels, 30}, {ColumnMember, UnitPixels, 40}, {LastOfColumn, UnitShare, 0}, {7, UnitShare, 0}});
    // Filled in by hand instead of by ArrangeChildren, so that a size of 500 can meet a room of
    // only 100.
    Arrangement sizes;
    sizes.sizes = {30, 500, 0, 0};
    const std::vector<ChildPlace> m = PlaceChildren(QRect(5, 5, 100, 100), 2, pointers(mixed), sizes);
    // The column member is cut from 500 to 100 and uses up the height, so the aligned frames after
    // it start at y 105 with height 0. The row member takes 30 from x 5, its bar 2 more, and the
    // client gets 105 - 37 = 68. The child with layout 7 takes no room from the others.
    EXPECT_EQ(m[1].frame, QRect(5, 5, 100, 100));
    EXPECT_EQ(m[1].splitter, QRect(5, 105, 100, 0));
    EXPECT_EQ(m[0].frame, QRect(5, 105, 30, 0));
    EXPECT_EQ(m[2].frame, QRect(37, 105, 68, 0));
    EXPECT_EQ(m[3].frame, QRect(35, 35, 5, 5));
}

// A last child under 20 gets 30 from the nearest earlier one wider than 50, whose index is
// returned; -1 means nothing moved. In the second row the 40 is passed over, so 100 becomes 70 and
// 19 becomes 49. A giver has at least 51 and so keeps at least 21.
TEST(FrameArrange, ALastChildUnder20TakesRoomFromTheNearestWiderThan50) {
    struct Case {
        std::vector<int> before;
        int gave;
        std::vector<int> after;
    };
    const Case cases[] = {
        {{100, 60, 10}, 1, {100, 30, 40}},
        {{100, 40, 19}, 0, {70, 40, 49}},
        {{100, 60, 20}, -1, {100, 60, 20}},
        {{50, 40, 0}, -1, {50, 40, 0}},  // nobody wider than 50: nothing moves
        {{5}, -1, {5}},
    };
    for (const Case& c : cases) {
        std::vector<int> sizes = c.before;
        EXPECT_EQ(TakeRoomForLastChild(sizes), c.gave);
        EXPECT_EQ(sizes, c.after);
    }
}

TEST(FrameArrange, ScalingDownNeverChangesWhatIsStored) {
    MapFrame top;
    top.record = NewFrameRecord("Pag0");
    top.record.setByte(R::BarSize, 10);
    for (const FrameRecord& r : records({{RowMember, UnitPixels, 300}, {LastOfRow, UnitPixels, 500}})) {
        top.children.push_back(MapFrame{r, {}});
    }
    const QByteArray before = WriteFrameMap(top);
    // These point at the map's own records, not at copies, so a scaled size written into one would
    // change the bytes compared below. The bar leaves 80 pixels, which turn 300 and 500 into 30
    // and 50.
    std::vector<const FrameRecord*> children{&top.children[0].record, &top.children[1].record};
    const Arrangement a = ArrangeChildren(90, 90, 10, children);
    EXPECT_EQ(a.sizes, (std::vector<int>{30, 50}));
    EXPECT_EQ(WriteFrameMap(top), before);
}

}  // namespace
}  // namespace render::frames
