/*
 * Advances an alpha ramp by one frame and stops it at either end.
 */
#include "graphics/AlphaRamp.h"

namespace {

constexpr Fixed16 kMaxAlpha = 255 << 16;

}  // namespace

Fixed16 StepAlpha(Fixed16 alpha, Fixed16& step) {
    // Added in 64 bits to avoid overflow: 250.0 with step 10.0 returns 255.0 and zeroes the step.
    const int64_t a = static_cast<int64_t>(alpha) + step;
    if (a < 0) {
        step = 0;
        return 0;
    }
    if (a > kMaxAlpha) {
        step = 0;
        return kMaxAlpha;
    }
    return static_cast<Fixed16>(a);
}
