/*
 * Checks ConvertLength between its units, including the pixel conversions that depend on a
 * pixels-per-inch value held by the platform layer. Tests that convert pixels set that value
 * first.
 */
#include "platform/sysinfo/sysinfo.h"
#include "reader/engine/util/lengths.h"
#include "reader/engine/util/system_facts.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(ConvertLengthTest, ConvertsBetweenEveryFamilyOfUnits) {
    platform::sysinfo::setScreenPixelsPerInch(96);
    struct Case {
        double value;
        int from;
        int to;
        double expected;
    };
    // UnitPc counts as 6 points here, so 3 of them are 18 points, or 18/72 = 0.25 inch.
    const Case cases[] = {
        {1, UnitIn, UnitMm, 25.4},  {12, UnitPt, UnitPc, 2},    {96, UnitPx, UnitIn, 1},    {1, UnitCm, UnitMm, 10},
        {10, UnitMm, UnitCm, 1},    {72, UnitPt, UnitIn, 1},    {1, UnitIn, UnitPx, 96},    {2.54, UnitCm, UnitIn, 1},
        {1, UnitPc, UnitPt, 6},     {96, UnitPx, UnitMm, 25.4}, {48, UnitPx, UnitPt, 36},   {5, UnitPx, UnitPx, 5},
        {25.4, UnitMm, UnitPx, 96}, {3, UnitPc, UnitIn, 0.25},  {36, UnitPt, UnitCm, 1.27}, {7, UnitMm, UnitMm, 7},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ConvertLength(c.value, c.from, c.to), c.expected, 1e-5)
            << c.value << " from " << c.from << " to " << c.to;
    }
}

TEST(ConvertLengthTest, PixelsFollowTheScreensPixelsPerInch) {
    platform::sysinfo::setScreenPixelsPerInch(120);
    EXPECT_EQ(ScreenPixelsPerInch(), 120);
    EXPECT_NEAR(ConvertLength(1, UnitIn, UnitPx), 120, 1e-9);
    // 60 pixels at 120 per inch are half an inch, which is 36 points.
    EXPECT_NEAR(ConvertLength(60, UnitPx, UnitPt), 36, 1e-5);
    // The value outlives this test, so it goes back to the 96 used above.
    platform::sysinfo::setScreenPixelsPerInch(96);
}

TEST(ConvertLengthTest, IntermediatesAreSinglePrecisionAndUnknownUnitsKeepTheValue) {
    // One inch in millimetres goes through a float: not exactly 25.4.
    EXPECT_EQ(ConvertLength(1, UnitIn, UnitMm), static_cast<double>(25.4f));
    // 9 and -1 name no unit; the number must come back unchanged on either side.
    EXPECT_EQ(ConvertLength(3.5, 9, UnitMm), 3.5);
    EXPECT_EQ(ConvertLength(3.5, UnitMm, -1), 3.5);
}

}  // namespace
}  // namespace engine
