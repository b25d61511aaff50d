#include "core/FrameTimer.h"

#include <utility>

#include "platform/Clock.h"

namespace {

constexpr uint32_t kForgivenLateMs = 250;

}  // namespace

FrameTimer::FrameTimer() : FrameTimer(platform::TimeGetTime, platform::SleepMs) {}

FrameTimer::FrameTimer(ClockFn clock, SleepFn sleep) : clock_(std::move(clock)), sleep_(std::move(sleep)) {
    SetFps(60);
}

void FrameTimer::SetFps(uint32_t fps) {
    fps_ = fps;
    frameStart_ = clock_();
    lagging_ = 0;
    if (fps != 0) {
        fraction_ = 0;
        period_ = 65536000u / fps;
    }
}

void FrameTimer::WaitNextFrame() {
    const uint32_t now = clock_();
    if (fps_ == 0) return;
    fraction_ = (fraction_ & 0xFFFF) + period_;
    const uint32_t step = fraction_ >> 16;
    // Unsigned difference: the wrap of the clock does no harm.
    const uint32_t elapsed = now - frameStart_;
    if (elapsed < step) {
        sleep_(step - elapsed);
        frameStart_ += step;
        return;
    }
    uint32_t late = elapsed - step;
    if (late >= kForgivenLateMs) late = 0;
    // Behind the grid, the following frames skip their sleeps until it is caught up.
    frameStart_ = now - late;
    lagging_ = static_cast<uint64_t>(late) >= 3ull * step ? 1 : 0;
}

int FrameTimer::IsLagging() const { return lagging_; }
