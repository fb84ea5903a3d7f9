#pragma once
// Sizing the children of a frame: percent, pixel and equal-share children along the
// extent the first child's layout chooses, and their places inside the parent. All
// arithmetic is 64-bit or checked floating point: no division by zero, no size below 0,
// no conversion of an infinite or out-of-range value. Pixel sizes scaled down to fit a
// small parent are working values; the records are never changed.

#include "reader/render/frames/frame_record.h"

#include <QRect>

#include <vector>

namespace render::frames {

enum class ArrangeAxis { Row, Column, None };

struct Arrangement {
    ArrangeAxis axis = ArrangeAxis::None;
    qint64 available = 0;    // A: the extent shared by the children, bars taken off
    std::vector<int> sizes;  // one per child, along the axis
};

// The integer nearest to `value`, halves to even; 0 for a value that is not finite, and
// clamped to the range of int.
int RoundHalfEven(double value);

// Sizes the children (their records, in order) of a frame of `width` x `height` whose
// bars between children are `barSize` thick.
Arrangement ArrangeChildren(int width, int height, int barSize, const std::vector<const FrameRecord*>& children);

// After a bar between children was moved: when the last child is narrower (or lower)
// than 20 pixels, the nearest child before it that is wider than 50 pixels gives up 30
// (the last child, filling the rest, gains them). Answers the child that gave, or -1
// when none did (nothing moves).
int TakeRoomForLastChild(std::vector<int>& sizes);

struct ChildPlace {
    QRect frame;
    QRect splitter;  // empty when the child has no splitter after it
};

// Places the children inside `area` as their alignments ask: top-aligned ones stacked
// from the top (full width), then left-aligned ones from the left, each followed by its
// splitter (`barSize` thick) when its layout gives it one; client-aligned ones fill what
// is left; a child without alignment keeps a 5 x 5 box at 10·i, 10·i. The sizes are
// those of `arrangement` along its axis; a size that does not fit is cut to what is left.
std::vector<ChildPlace> PlaceChildren(const QRect& area, int barSize, const std::vector<const FrameRecord*>& children,
                                      const Arrangement& arrangement);

}  // namespace render::frames
