/*
 * Checks button layout as plain arithmetic, with no widgets: one table gives the expected places
 * of glyph, caption and arrow, the other the width a caption may use when it is measured. Both
 * call pure size calculations, so a case needs nothing set up beyond its own row.
 */
#include "reader/widgets/docks/placement.h"

#include <gtest/gtest.h>

namespace widgets::docks {
namespace {

using L = TButtonLayout;

struct PlacementCase {
    const char* name;
    QSize client, glyph, caption;
    // An arrow takes 9 pixels off the width. With the glyph on the right and margin 2, that puts
    // it at 80 - 9 - 2 - 16 = 53. A glyph that is too wide gets a negative x and is not clamped to
    // 0.
    bool arrow;
    L layout;
    // -1 means automatic. With both automatic, 80 - 16 - 30 = 34 is split in three: glyph at 11,
    // caption at 11 + 16 + 11 = 38.
    int margin, spacing;
    QPoint glyphAt, captionAt, arrowAt;
};

// Worked by hand from the placement rules (automatic margin and spacing share what is
// left, truncating toward zero; a top layout without a glyph falls back to the left one).
const PlacementCase kCases[] = {
    {"glyph only, centred", {21, 20}, {16, 16}, {0, 0}, false, L::blGlyphLeft, -1, 4, {3, 2}, {19, 10}, {19, 10}},
    {"glyph and arrow, too wide", {21, 20}, {16, 16}, {0, 0}, true, L::blGlyphLeft, -1, 4, {-1, 2}, {15, 10}, {15, 8}},
    {"both automatic", {80, 20}, {16, 16}, {30, 13}, false, L::blGlyphLeft, -1, -1, {11, 2}, {38, 4}, {68, 10}},
    {"glyph right with arrow", {80, 20}, {16, 16}, {30, 13}, true, L::blGlyphRight, 2, 4, {53, 2}, {19, 4}, {69, 8}},
    {"glyph top, margin automatic", {40, 40}, {16, 16}, {30, 13}, false, L::blGlyphTop, -1, 4, {12, 4}, {5, 24}, {28, 12}},
    {"glyph bottom, spacing automatic", {40, 40}, {16, 16}, {30, 13}, false, L::blGlyphBottom, 3, -1, {12, 21}, {5, 4}, {28, 29}},
    {"top without glyph is left", {40, 20}, {0, 0}, {30, 13}, false, L::blGlyphTop, -1, 4, {5, 10}, {5, 4}, {35, 10}},
    {"caption and arrow", {50, 20}, {0, 0}, {30, 13}, true, L::blGlyphLeft, 2, -1, {2, 10}, {2, 4}, {32, 9}},
};

TEST(ButtonPlacement, GlyphCaptionAndArrowPositions) {
    for (const PlacementCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const ButtonPlacement p =
            PlaceButtonContent(c.client, c.glyph, c.caption, c.arrow, c.layout, c.margin, c.spacing);
        EXPECT_EQ(p.glyph, c.glyphAt);
        EXPECT_EQ(p.caption.topLeft(), c.captionAt);
        EXPECT_EQ(p.caption.size(), c.caption);
        EXPECT_EQ(p.arrow, c.arrowAt);
    }
}

TEST(ButtonPlacement, CaptionMeasureWidthLeavesRoomForGlyphArrowAndMargins) {
    struct Case {
        bool arrow;
        L layout;
        // In the wrapped cases with the glyph at the side, an automatic margin counts as the
        // spacing, and an automatic spacing as 4.
        int margin, spacing;
        bool wrap;
        int expected;
    } cases[] = {
        {true, L::blGlyphLeft, -1, 4, false, 71},   // one line: only the arrow is taken off
        {false, L::blGlyphLeft, -1, -1, true, 52},  // 80 - (4 + 16) - 2 x 4
        {false, L::blGlyphRight, 2, 4, true, 56},   // 80 - (4 + 16) - 2 x 2
        {false, L::blGlyphLeft, -1, 6, true, 46},   // 80 - (6 + 16) - 2 x 6
        {true, L::blGlyphTop, 2, 4, true, 72},      // vertical: 80 - 2 x 4, arrow not taken
    };
    for (const Case& c : cases)
        EXPECT_EQ(CaptionMeasureWidth({80, 20}, {16, 16}, c.arrow, c.layout, c.margin, c.spacing, c.wrap),
                  c.expected);
}

}  // namespace
}  // namespace widgets::docks
