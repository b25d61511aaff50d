#pragma once

#include <cstdint>
#include <string>

// An angle in 1/256 turns; only its low 8 bits count.
using Angle256 = int32_t;

// sin(k * pi / 128) * 65536 truncated toward zero, k = 0..255 (entry 64 is 65535).
extern const int32_t FixedTrig[256];

// (FixedTrig[angle mod 256] * v) >> 16, computed in 64 bits.
int32_t FixedSinMul(Angle256 angle, int32_t v);
// x += FixedSinMul(angle + 64, r); y -= FixedSinMul(angle, r).
void PolarStep(int32_t& x, int32_t& y, Angle256 angle, int32_t r);

// Decimal text, "-" before a negative value, "0" for 0.
std::string IntToText(int32_t value);
// "-" before a negative value, then exactly `digits` digits of the magnitude, zero-padded,
// higher digits dropped; digits <= 0 give "" (or "-").
std::string IntToTextFixed(int32_t value, int32_t digits);

// The 15-bit generator of one engine (x = x * 214013 + 2531011, value (x >> 16) & 0x7FFF),
// unseeded until its first seed.
class RandomGenerator {
public:
    bool Seeded() const { return seeded_; }
    void Seed(uint32_t seed);
    // The next value, 0..32767.
    int32_t Next15();

private:
    bool seeded_ = false;
    uint32_t state_ = 0;
};

// The current engine's generator.
RandomGenerator& GetRandomGenerator();

// A pseudo-random integer 0..n-1; 0 for n <= 0. The generator is seeded from the
// millisecond clock on first use.
int32_t RandomInt(int32_t n);
// Seeds the current engine's generator.
void SeedRandomInt(uint32_t seed);
// Scales a 15-bit value r (0..32767) to 0..n-1 as RandomInt does.
int32_t ScaleRandom(int32_t r, int32_t n);

// The engine's own fixed texts are written in UTF-8 in the source; this gives one in CP932
// (or "" when it has no CP932 form).
std::string SjisText(const char* utf8);
