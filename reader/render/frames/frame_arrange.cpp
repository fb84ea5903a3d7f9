/*
 * Computes the layout of a frame's children as plain numbers and rectangles, without touching a
 * widget. ArrangeChildren turns the records into one size per child along a single axis, and
 * PlaceChildren cuts the area into frame and splitter rectangles from those sizes.
 * TakeRoomForLastChild adjusts the sizes between two placings. Entries of the records, sizes and
 * places correspond by index, so the order of the children must stay the same throughout.
 */
#include "reader/render/frames/frame_arrange.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace render::frames {

// Rounds to the nearest integer and sends ties to the even neighbour: 2.5 gives 2, 3.5 gives 4 and
// -2.5 gives -2. NaN and both infinities give 0, while finite values beyond the range of int stop
// at its limits, since converting them directly would be undefined.
int RoundHalfEven(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    constexpr double Lowest = std::numeric_limits<int>::min();
    constexpr double Highest = std::numeric_limits<int>::max();
    if (value <= Lowest) {
        return std::numeric_limits<int>::min();
    }
    if (value >= Highest) {
        return std::numeric_limits<int>::max();
    }
    const double floor = std::floor(value);
    const double fraction = value - floor;
    double rounded = floor;
    // fmod gives -1 for a negative odd floor, so the test is against 0 and not against 1.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0)) {
        rounded = floor + 1.0;
    }
    return static_cast<int>(rounded);
}

namespace {

int clampSize(qint64 value) {
    return static_cast<int>(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
}

}  // namespace

Arrangement ArrangeChildren(int width, int height, int barSize, const std::vector<const FrameRecord*>& children) {
    Arrangement result;
    const qint64 n = static_cast<qint64>(children.size());
    result.sizes.assign(children.size(), 0);
    if (n == 0) {
        return result;
    }
    // One bar fewer than there are children, whatever their layouts say: three children with bars
    // of 3 give up 6 pixels. The product is 64 bits wide so that it cannot overflow.
    const qint64 bars = qint64(std::max(barSize, 0)) * (n - 1);
    // A: the extent the first child's layout chooses; when that gives 0, the next one's.
    qint64 available = 0;
    for (const FrameRecord* child : children) {
        switch (BarModeOfLayout(child->layout())) {
            case BarTopOnly:
                result.axis = ArrangeAxis::Row;
                available = qint64(width) - bars;
                break;
            case BarLeftOnly:
                result.axis = ArrangeAxis::Column;
                available = qint64(height) - bars;
                break;
            default:
                result.axis = ArrangeAxis::None;
                available = 100;
                break;
        }
        // A negative extent also ends the search and is raised to 0 below. Only an extent of
        // exactly 0 moves on to the next child, which may then choose the other axis.
        if (available != 0) {
            break;
        }
    }
    available = std::max<qint64>(available, 0);
    result.available = available;

    // Working sizes: a pixel child's stored size is never changed.
    std::vector<qint64> pixels(children.size(), 0);
    qint64 minimum = 0;
    for (size_t i = 0; i < children.size(); ++i) {
        if (children[i]->sizeUnit() == UnitPixels) {
            pixels[i] = std::max<qint64>(children[i]->pixels(), 0);
            minimum += pixels[i];
        } else {
            // A child not sized in pixels counts as 5 here, which leaves it some room when the
            // pixel children are scaled down.
            minimum += 5;
        }
    }
    if (minimum > available) {
        for (size_t i = 0; i < children.size(); ++i) {
            if (children[i]->sizeUnit() == UnitPixels) {
                // With 400 available, pixel children of 300 and 500 and one other child, the
                // minimum is 805 and the two get 149 and 248, leaving 3. Division rounds down, so
                // their sum cannot exceed what is available.
                pixels[i] = pixels[i] * available / minimum;  // minimum > available >= 0
            }
        }
    }

    qint64 rest = available;
    qint64 shares = 0;
    double percentSum = 0.0;
    int percentChildren = 0;
    for (size_t i = 0; i < children.size(); ++i) {
        switch (children[i]->sizeUnit()) {
            case UnitPercent:
                percentSum += std::max<qint32>(children[i]->percent(), 0);
                ++percentChildren;
                break;
            case UnitPixels:
                rest -= pixels[i];
                result.sizes[i] = clampSize(pixels[i]);
                break;
            default:
                ++shares;
                break;
        }
    }
    rest = std::max<qint64>(rest, 0);
    // Percent children whose percentages add up to 0 share what is left with the others.
    const bool percentAsShares = percentChildren > 0 && percentSum <= 0.0;
    if (percentAsShares) {
        shares += percentChildren;
    }
    // Percent children share what the others leave by their percentages. (When shares
    // squeeze them, P shrinks to the part of A they may take, but they are still weighed
    // against each other, so together they never get more than is left.)
    const double percentWeights = percentSum;
    const double a = static_cast<double>(available);
    // Holds back about 1 percent of the available extent for each share. With 1000 available, a
    // 200 pixel child, one of 90 percent and one share, 910 exceeds the 800 left, so the sum drops
    // to 79; the share gets 10 and the percent child 790.
    if (available > 0 && (double(shares) + percentSum) * 0.01 * a > double(rest)) {
        percentSum = std::max(double(rest) / a * 100.0 - double(shares), 0.0);
    }
    qint64 share = 0;
    if (shares > 0) {
        // Whole pixels only: 100 split among three shares gives 33 each, and the odd pixel stays
        // in rest, where percent children can use it.
        share = std::clamp<qint64>(RoundHalfEven(double(rest) - percentSum * 0.01 * a), 0, rest) / shares;
        rest -= share * shares;
    }
    for (size_t i = 0; i < children.size(); ++i) {
        const quint8 unit = children[i]->sizeUnit();
        if (unit == UnitPercent && !percentAsShares) {
            const double percent = std::max<qint32>(children[i]->percent(), 0);
            // The weights are relative, so without shares the percent children fill all that is
            // left: two of 25 percent in 1000 pixels get 500 each.
            result.sizes[i] =
                percentWeights > 0.0 ? std::max(RoundHalfEven(percent / percentWeights * double(rest)), 0) : 0;
        } else if (unit != UnitPixels) {
            result.sizes[i] = clampSize(share);
        }
    }
    return result;
}

// Moves 30 pixels to a last child under 20 and returns the index of the giver, or -1 when nothing
// changed. The search runs backwards from the last but one and skips sizes of 50 or less: 200, 45,
// 10 becomes 170, 45, 40. The sum stays the same.
int TakeRoomForLastChild(std::vector<int>& sizes) {
    if (sizes.size() < 2 || sizes.back() >= 20) {
        return -1;
    }
    for (size_t i = sizes.size() - 1; i-- > 0;) {
        if (sizes[i] > 50) {
            sizes[i] -= 30;
            sizes.back() += 30;
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::vector<ChildPlace> PlaceChildren(const QRect& area, int barSize, const std::vector<const FrameRecord*>& children,
                                      const Arrangement& arrangement) {
    std::vector<ChildPlace> places(children.size());
    const int bar = std::max(barSize, 0);
    int left = area.left();
    int top = area.top();
    // QRect::right() is one less than left plus width, so the exclusive edges are worked out by
    // hand to make the differences true widths.
    int right = area.left() + area.width();  // exclusive
    int bottom = area.top() + area.height();
    auto take = [](int wanted, int room) { return std::clamp(wanted, 0, std::max(room, 0)); };
    const auto sizeOf = [&](size_t i) { return i < arrangement.sizes.size() ? arrangement.sizes[i] : 0; };

    // Top children are cut off first across the full width, then left children from what remains,
    // whatever their order in the list. In 600 by 400, a top child of 100 and a left child of 200,
    // each with a bar of 3, leave a client child 397 by 297 at (203,103).
    for (FrameAlign pass : {FrameAlign::Top, FrameAlign::Left}) {
        for (size_t i = 0; i < children.size(); ++i) {
            const quint8 layout = children[i]->layout();
            if (AlignOfLayout(layout) != pass) {
                continue;
            }
            if (pass == FrameAlign::Top) {
                const int h = take(sizeOf(i), bottom - top);
                places[i].frame = QRect(left, top, std::max(right - left, 0), h);
                top += h;
                if (LayoutHasSplitter(layout)) {
                    const int b = take(bar, bottom - top);
                    places[i].splitter = QRect(left, top, std::max(right - left, 0), b);
                    top += b;
                }
            } else {
                const int w = take(sizeOf(i), right - left);
                places[i].frame = QRect(left, top, w, std::max(bottom - top, 0));
                left += w;
                if (LayoutHasSplitter(layout)) {
                    const int b = take(bar, right - left);
                    places[i].splitter = QRect(left, top, b, std::max(bottom - top, 0));
                    left += b;
                }
            }
        }
    }
    for (size_t i = 0; i < children.size(); ++i) {
        switch (AlignOfLayout(children[i]->layout())) {
            case FrameAlign::Client:
                // Nothing is cut off here, so several client children all get the same rectangle.
                places[i].frame = QRect(left, top, std::max(right - left, 0), std::max(bottom - top, 0));
                break;
            case FrameAlign::None: {
                // The index is capped before multiplying so that the offset stays within int. The
                // third child, with index 2, lands 20 pixels in and down.
                const int at = static_cast<int>(std::min<size_t>(i, 100000)) * 10;
                places[i].frame = QRect(area.left() + at, area.top() + at, 5, 5);
                break;
            }
            default:
                break;
        }
    }
    return places;
}

}  // namespace render::frames
