#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/FrameTimer.h"

namespace {

// A millisecond clock that only moves when told to, or when the timer sleeps.
struct FakeClock {
    uint32_t now = 0;
    std::vector<uint32_t> sleeps;
    FrameTimer MakeTimer() {
        return FrameTimer([this] { return now; },
                          [this](uint32_t ms) {
                              sleeps.push_back(ms);
                              now += ms;
                          });
    }
};

struct Case {
    const char* name;
    uint32_t start;
    std::vector<uint32_t> frameTimes;  // how long each frame takes before WaitNextFrame
    std::vector<uint32_t> wantSleeps;
};

const Case kCases[] = {
    {"instant frames", 0, {0, 0, 0, 0, 0, 0}, {16, 17, 16, 17, 17, 16}},
    // 24 ms behind after the first frame: the next frame still finds itself late (7 ms),
    // the one after sleeps what is left of its 16 ms.
    {"a 40 ms frame is caught up", 0, {40, 0, 0, 0}, {9, 17}},
    // 284 ms late is forgiven: the next frame is timed from the late one's end.
    {"a 300 ms frame is dropped", 0, {300, 0, 0}, {17, 16}},
    {"late by 250 ms exactly is dropped", 0, {266, 0}, {17}},
    {"late by 249 ms is caught up", 0, {265, 0, 0}, {}},
    {"the clock wraps between frames", 0xFFFFFFF0u, {0, 0, 0, 0, 0, 0}, {16, 17, 16, 17, 17, 16}},
    // The frame starts before the wrap and ends 10 ms later, after it.
    {"the clock wraps inside a frame", 0xFFFFFFF8u, {10, 0}, {6, 17}},
};

TEST(FrameTimer, SleepsOnTheGrid) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        clock.now = c.start;
        FrameTimer timer = clock.MakeTimer();
        for (uint32_t t : c.frameTimes) {
            clock.now += t;
            timer.WaitNextFrame();
        }
        EXPECT_EQ(clock.sleeps, c.wantSleeps);
    }
}

TEST(FrameTimer, SixtyFramesTake999Ms) {
    FakeClock clock;
    clock.now = 1000;
    FrameTimer timer = clock.MakeTimer();
    for (int i = 0; i < 60; ++i) timer.WaitNextFrame();
    EXPECT_EQ(clock.now, 1999u);
}

TEST(FrameTimer, NoLimitNeverSleeps) {
    FakeClock clock;
    FrameTimer timer = clock.MakeTimer();
    timer.SetFps(0);
    for (int i = 0; i < 5; ++i) timer.WaitNextFrame();
    EXPECT_TRUE(clock.sleeps.empty());
}

TEST(FrameTimer, LagFlag) {
    struct Step {
        uint32_t frameTime;
        int wantLagging;
    };
    // Steps of 16, 17, 16, 17, 17, 16, 17 ms. The flag is 1 after a frame late by three
    // steps or more; the frames that catch up are late by less and clear it; a forgiven
    // lateness counts as none.
    const Step steps[] = {
        {16 + 48, 1},  // late 48 = 3 x 16
        {0, 0},        // late 31
        {0, 0},        // late 15
        {0, 0},        // on time: sleeps 2
        {17 + 299, 0}, // late 299, forgiven
        {16 + 200, 1}, // late 200
        {0, 1},        // late 183
    };
    FakeClock clock;
    FrameTimer timer = clock.MakeTimer();
    EXPECT_EQ(timer.IsLagging(), 0);
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        clock.now += s.frameTime;
        timer.WaitNextFrame();
        EXPECT_EQ(timer.IsLagging(), s.wantLagging);
    }
}

}  // namespace
