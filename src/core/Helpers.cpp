#include "core/Helpers.h"

#include <cmath>

#include "platform/Clock.h"
#include "platform/HostPath.h"

namespace {

struct TrigTable {
    int32_t values[256];
    TrigTable() {
        const float pi = 3.1415927410125732f;
        for (int k = 0; k < 256; ++k)
            values[k] = static_cast<int32_t>(std::sin(k * static_cast<double>(pi) / 128.0) * 65536.0);
    }
};

const TrigTable& Trig() {
    static const TrigTable table;
    return table;
}

bool g_randomSeeded = false;
uint32_t g_randomState = 0;

int32_t NextRandom15() {
    g_randomState = g_randomState * 214013u + 2531011u;
    return static_cast<int32_t>((g_randomState >> 16) & 0x7FFF);
}

}  // namespace

const int32_t FixedTrig[256] = {
#define T(k) Trig().values[k]
#define T8(k) T(k), T(k + 1), T(k + 2), T(k + 3), T(k + 4), T(k + 5), T(k + 6), T(k + 7)
#define T64(k) T8(k), T8(k + 8), T8(k + 16), T8(k + 24), T8(k + 32), T8(k + 40), T8(k + 48), T8(k + 56)
    T64(0), T64(64), T64(128), T64(192)
#undef T64
#undef T8
#undef T
};

int32_t FixedSinMul(Angle256 angle, int32_t v) {
    int64_t product = static_cast<int64_t>(FixedTrig[angle & 0xFF]) * v;
    return static_cast<int32_t>(product >> 16);
}

void PolarStep(int32_t& x, int32_t& y, Angle256 angle, int32_t r) {
    // In unsigned arithmetic: any angle and any position wrap instead of overflowing.
    const uint32_t cosine = static_cast<uint32_t>(FixedSinMul(static_cast<Angle256>((static_cast<uint32_t>(angle) + 64) & 0xFF), r));
    x = static_cast<int32_t>(static_cast<uint32_t>(x) + cosine);
    y = static_cast<int32_t>(static_cast<uint32_t>(y) - static_cast<uint32_t>(FixedSinMul(angle, r)));
}

std::string IntToTextFixed(int32_t value, int32_t digits) {
    // The magnitude in unsigned arithmetic, so the most negative value has one too.
    uint32_t m = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    std::string out;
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
    do {
        out.insert(out.begin(), static_cast<char>('0' + m % 10));
        m /= 10;
    } while (m != 0);
    if (value < 0) out.insert(out.begin(), '-');
    return out;
}

void SeedRandomInt(uint32_t seed) {
    g_randomState = seed;
    g_randomSeeded = true;
}

int32_t ScaleRandom(int32_t r, int32_t n) {
    if (n <= 0) return 0;
    // 1/32767 rounded to single precision is a hair under 1/32767, so r = 32767 still
    // lands below n; the clamp keeps that true for every n despite rounding.
    const double c = static_cast<double>(1.0f / 32767.0f);
    int64_t result = static_cast<int64_t>(static_cast<double>(r) * static_cast<double>(n) * c);
    if (result < 0) result = 0;
    if (result > n - 1) result = n - 1;
    return static_cast<int32_t>(result);
}

int32_t RandomInt(int32_t n) {
    if (!g_randomSeeded) SeedRandomInt(platform::TimeGetTime());
    if (n <= 0) return 0;
    return ScaleRandom(NextRandom15(), n);
}

std::string SjisText(const char* utf8) {
    std::string out;
    platform::Utf8ToCp932(utf8, out);
    return out;
}
