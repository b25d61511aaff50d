/*
 * Runs StepAlpha over a table of 16.16 fixed-point values and checks the new alpha together with
 * the step it leaves behind.
 */
#include "graphics/AlphaRamp.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(AlphaRamp, StepsStayWithinTheRangeAndAClampEndsTheRamp) {
    constexpr Fixed16 kFull = 255 << 16;
    struct Case {
        const char* name;
        Fixed16 alpha, step;
        Fixed16 wantAlpha, wantStep;
    };
    // Landing exactly on 255 keeps the step; going one unit past it clamps the alpha and sets the
    // step to 0.
    const Case cases[] = {
        {"up inside", 0x10000, 0x8000, 0x18000, 0x8000},
        {"down inside", kFull, -0x10000, kFull - 0x10000, -0x10000},
        {"onto full", kFull - 1, 1, kFull, 1},
        {"past full", kFull - 1, 2, kFull, 0},
        {"past zero", 0x8000, -0x8001, 0, 0},
        {"a step past the int range", kFull, INT32_MAX, kFull, 0},
        {"a step below the int range", 0, INT32_MIN, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixed16 step = c.step;
        EXPECT_EQ(StepAlpha(c.alpha, step), c.wantAlpha);
        EXPECT_EQ(step, c.wantStep);
    }
}

}  // namespace
