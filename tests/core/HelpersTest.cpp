/*
 * Checks number formatting, the seeded random generator and the 256-step fixed-point trigonometry
 * against exact values. Most cases sit at the edges, such as INT_MIN, zero or negative counts and
 * angles beyond one turn. The random sequence depends on seeding first and on no other draw coming
 * between.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/Helpers.h"

namespace {

TEST(Helpers, IntToText) {
    struct Case {
        int32_t value, digits;  // digits < -100: IntToText
        std::string want;
    };
    // The fixed form pads with zeros or keeps only the lowest digits, and the sign comes on top of
    // the count: 1234 in 3 digits gives 234, and -7 in 0 digits leaves just the minus.
    const Case cases[] = {
        {5, 3, "005"},
        {1234, 3, "234"},
        {-5, 3, "-005"},
        {0, 3, "000"},
        {7, 0, ""},
        {-7, 0, "-"},
        {7, -2, ""},
        {INT_MIN, 10, "-2147483648"},
        {INT_MIN, 3, "-648"},
        {-1, -999, "-1"},
        {0, -999, "0"},
        {1234, -999, "1234"},
        {INT_MAX, -999, "2147483647"},
        {INT_MIN, -999, "-2147483648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + "/" + std::to_string(c.digits));
        // A count of -2 still goes to the fixed form; only the -999 rows reach IntToText.
        EXPECT_EQ(c.digits < -100 ? IntToText(c.value) : IntToTextFixed(c.value, c.digits), c.want);
    }
}

TEST(Helpers, RandomIntFromTheSeededGenerator) {
    // With n = 32768 the scaling gives back the generator's 15-bit values; seeded with 1
    // they are the well-known 41, 18467, 6334, 26500, 19169.
    SeedRandomInt(1);
    std::vector<int32_t> got;
    for (int i = 0; i < 5; ++i) got.push_back(RandomInt(32768));
    EXPECT_EQ(got, (std::vector<int32_t>{41, 18467, 6334, 26500, 19169}));

    struct Case {
        const char* name;
        int32_t r, n, want;
    };
    // The result is r * n / 32767 cut to a whole number. For n = 2, 16383 gives 0.99997 and so 0,
    // while 16384 gives 1.00003 and so 1.
    const Case cases[] = {
        {"lowest value", 0, 100, 0},
        {"highest value gives n - 1", 32767, 100, 99},
        {"n = 1", 32767, 1, 0},
        {"n = 2, just below half", 16383, 2, 0},
        {"n = 2, half", 16384, 2, 1},
        // The scale is a hair under 1/32767, which shows only for large n.
        {"largest n, highest value", 32767, INT_MAX, INT_MAX - 2},
        {"largest n, middle value", 16384, INT_MAX, 1073774591},
        {"n = 0", 12345, 0, 0},
        {"negative n", 12345, -7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScaleRandom(c.r, c.n), c.want);
    }

    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(RandomInt(1), 0);
        int32_t two = RandomInt(2);
        EXPECT_TRUE(two == 0 || two == 1);
        int32_t big = RandomInt(INT_MAX);
        EXPECT_TRUE(big >= 0 && big < INT_MAX);
    }
    EXPECT_EQ(RandomInt(0), 0);
    EXPECT_EQ(RandomInt(INT_MIN), 0);
}

TEST(Helpers, FixedTrigAndPolarStep) {
    struct Case {
        int k;
        int32_t want;
    };
    // A full turn is 256 steps and the peak is 65535, so index 64 is a quarter turn and 32 gives
    // 65535 * 0.7071 = 46340.
    const Case cases[] = {{0, 0}, {1, 1608}, {64, 65535}, {128, 0}, {192, -65535}, {32, 46340}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        EXPECT_EQ(FixedTrig[c.k], c.want);
    }
    EXPECT_EQ(FixedSinMul(64, 65536), 65535);
    EXPECT_EQ(FixedSinMul(64 + 256 * 3, 65536), 65535) << "only the low 8 bits of the angle count";
    EXPECT_EQ(FixedSinMul(-64, 65536), -65535);
    // -65535 * 2 = -131070, which shifted right by 16 is -1.99997 and becomes -2, not -1.
    EXPECT_EQ(FixedSinMul(192, 2), -2) << "the shift rounds toward minus infinity";

    int32_t x = 10, y = 10;
    PolarStep(x, y, 0, 65536);
    EXPECT_EQ(x, 10 + 65535);
    EXPECT_EQ(y, 10);
    // A quarter turn lowers y and leaves x alone, so angles run counterclockwise on a screen whose
    // y grows downward.
    PolarStep(x, y, 64, 65536);
    EXPECT_EQ(x, 10 + 65535);
    EXPECT_EQ(y, 10 - 65535);
    x = INT_MAX;
    PolarStep(x, y, INT_MAX, 65536);  // no overflow, whatever the angle
}

}  // namespace
