/*
 * Gives integer sine products from a fixed table, decimal text and pseudo-random numbers.
 * PolarStep moves a point with two FixedSinMul products. RandomInt seeds the current engine's
 * generator when needed, draws a 15-bit value and lets ScaleRandom bring it into range. That
 * generator is the only state kept between calls, so seeding and drawing need a current engine,
 * while the other functions depend on their arguments alone.
 */
#include "core/Helpers.h"

#include "platform/Clock.h"
#include "platform/HostPath.h"

void RandomGenerator::Seed(uint32_t seed) {
    state_ = seed;
    // Set for a seed of 0 too, so RandomInt does not replace a chosen zero with the clock.
    seeded_ = true;
}

int32_t RandomGenerator::Next15() {
    // The unsigned product wraps modulo 2^32, and the sequence relies on that. From seed 1 the
    // state becomes 2745024, whose upper half gives 41 as the first value.
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int32_t>((state_ >> 16) & 0x7FFF);
}

// Written out, so that the table is constant-initialised and usable from any static
// initialiser: sin(k * pi / 128) * 65536 in double precision with pi rounded to single
// precision, truncated toward zero.
const int32_t FixedTrig[256] = {
    0, 1608, 3215, 4821, 6423, 8022, 9616, 11204, 12785, 14359, 15923, 17479,
    19024, 20557, 22078, 23586, 25079, 26557, 28020, 29465, 30893, 32302, 33692, 35061,
    36409, 37736, 39039, 40319, 41575, 42806, 44011, 45189, 46340, 47464, 48558, 49624,
    50660, 51665, 52639, 53581, 54491, 55368, 56212, 57022, 57797, 58538, 59243, 59913,
    60547, 61144, 61705, 62228, 62714, 63162, 63571, 63943, 64276, 64571, 64826, 65043,
    65220, 65358, 65457, 65516, 65535, 65516, 65457, 65358, 65220, 65043, 64826, 64571,
    64276, 63943, 63571, 63162, 62714, 62228, 61705, 61144, 60547, 59913, 59243, 58538,
    57797, 57022, 56212, 55368, 54491, 53581, 52639, 51665, 50660, 49624, 48558, 47464,
    46340, 45189, 44011, 42806, 41575, 40319, 39039, 37736, 36409, 35061, 33692, 32302,
    30893, 29465, 28020, 26557, 25079, 23586, 22078, 20557, 19024, 17479, 15923, 14359,
    12785, 11204, 9616, 8022, 6423, 4821, 3215, 1608, 0, -1608, -3215, -4821,
    -6423, -8022, -9616, -11204, -12785, -14359, -15923, -17479, -19024, -20557, -22078, -23586,
    -25079, -26557, -28020, -29465, -30893, -32302, -33692, -35061, -36409, -37736, -39039, -40319,
    -41575, -42806, -44011, -45189, -46340, -47464, -48558, -49624, -50660, -51665, -52639, -53581,
    -54491, -55368, -56212, -57022, -57797, -58538, -59243, -59913, -60547, -61144, -61705, -62228,
    -62714, -63162, -63571, -63943, -64276, -64571, -64826, -65043, -65220, -65358, -65457, -65516,
    -65535, -65516, -65457, -65358, -65220, -65043, -64826, -64571, -64276, -63943, -63571, -63162,
    -62714, -62228, -61705, -61144, -60547, -59913, -59243, -58538, -57797, -57022, -56212, -55368,
    -54491, -53581, -52639, -51665, -50660, -49624, -48558, -47464, -46340, -45189, -44011, -42806,
    -41575, -40319, -39039, -37736, -36409, -35061, -33692, -32302, -30893, -29465, -28020, -26557,
    -25079, -23586, -22078, -20557, -19024, -17479, -15923, -14359, -12785, -11204, -9616, -8022,
    -6423, -4821, -3215, -1608,
};

int32_t FixedSinMul(Angle256 angle, int32_t v) {
    // 64 bits are needed because 65535 times a v above 32768 leaves the int32_t range. The shift
    // rounds down, not toward zero: with v = 100, angle 64 gives 99 and angle 192 gives -100.
    int64_t product = static_cast<int64_t>(FixedTrig[angle & 0xFF]) * v;
    return static_cast<int32_t>(product >> 16);
}

void PolarStep(int32_t& x, int32_t& y, Angle256 angle, int32_t r) {
    // In unsigned arithmetic: any angle and any position wrap instead of overflowing.
    const Angle256 quarterOn = static_cast<Angle256>((static_cast<uint32_t>(angle) + 64) & 0xFF);
    // The sine a quarter turn on is the cosine. From (0, 0) with r = 100, angle 0 leads to (99, 0)
    // and angle 64 to (0, -99), so growing angles first lower y.
    x = static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(FixedSinMul(quarterOn, r)));
    y = static_cast<int32_t>(static_cast<uint32_t>(y) - static_cast<uint32_t>(FixedSinMul(angle, r)));
}

std::string IntToTextFixed(int32_t value, int32_t digits) {
    // The magnitude in unsigned arithmetic, so the most negative value has one too.
    uint32_t m = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    std::string out;
    // Digits come out lowest first and each goes in front of the others; whatever is left in m is
    // dropped. 7 with three digits gives "007", -1234 with two gives "-34".
    for (int32_t i = 0; i < digits; ++i) {
        out.insert(out.begin(), static_cast<char>('0' + m % 10));
        m /= 10;
    }
    if (value < 0) out.insert(out.begin(), '-');
    return out;
}

std::string IntToText(int32_t value) {
    uint32_t m = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    std::string out;
    // The test stands at the end so that 0 still yields one digit.
    do {
        out.insert(out.begin(), static_cast<char>('0' + m % 10));
        m /= 10;
    } while (m != 0);
    if (value < 0) out.insert(out.begin(), '-');
    return out;
}

void SeedRandomInt(uint32_t seed) { GetRandomGenerator().Seed(seed); }

int32_t ScaleRandom(int32_t r, int32_t n) {
    // Without this, n = 0 would reach the upper clamp and come out as -1.
    if (n <= 0) return 0;
    // 1/32767 rounded to single precision is a hair under 1/32767, so r = 32767 still
    // lands below n; the clamp keeps that true for every n despite rounding.
    const double c = static_cast<double>(1.0f / 32767.0f);
    // The cast drops the fraction: r = 16384 with n = 100 gives about 50.0015, so 50.
    int64_t result = static_cast<int64_t>(static_cast<double>(r) * static_cast<double>(n) * c);
    if (result < 0) result = 0;
    if (result > n - 1) result = n - 1;
    return static_cast<int32_t>(result);
}

int32_t RandomInt(int32_t n) {
    RandomGenerator& random = GetRandomGenerator();
    // Seeding comes before the range check, so a first call with n <= 0 seeds the generator but
    // draws nothing from it.
    if (!random.Seeded()) random.Seed(platform::TimeGetTime());
    if (n <= 0) return 0;
    return ScaleRandom(random.Next15(), n);
}

std::string SjisText(const char* utf8) {
    std::string out;
    platform::Utf8ToCp932(utf8, out);
    return out;
}
