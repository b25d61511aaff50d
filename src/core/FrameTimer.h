#pragma once

#include <cstdint>
#include <functional>

// Holds the game at a fixed frame rate on a grid of whole milliseconds, carrying the
// sub-millisecond remainder from frame to frame. A late frame is caught up by skipping the
// following sleeps; a lateness of 250 ms or more is forgiven at once.
class FrameTimer {
public:
    // Milliseconds of a clock that wraps at 2^32.
    using ClockFn = std::function<uint32_t()>;
    // Sleeps for the given milliseconds.
    using SleepFn = std::function<void(uint32_t)>;

    // On the platform's millisecond clock, at 60 frames per second.
    FrameTimer();
    // On the given clock and sleep (tests), at 60 frames per second.
    FrameTimer(ClockFn clock, SleepFn sleep);
    virtual ~FrameTimer() = default;

    // Starts a new grid now; 0 frames per second means no limit.
    void SetFps(uint32_t fps);
    // Called once after each frame: sleeps until the next grid point when the frame was early.
    void WaitNextFrame();
    // 1 when the last late frame was at least three frames behind, else 0.
    virtual int IsLagging() const;

private:
    ClockFn clock_;
    SleepFn sleep_;
    uint32_t fps_ = 0;
    uint32_t period_ = 0;      // one frame in 1/65536 ms
    uint32_t frameStart_ = 0;  // the grid point at which the current frame began
    uint32_t fraction_ = 0;    // the carried remainder; only its low 16 bits count
    uint8_t lagging_ = 0;
};
