#pragma once

// The fake device with the graphics device made on it, for tests of what the draw side
// submits: every user-pointer draw is kept with its vertices, stage-0 texture and states.
// The destructor releases the device and restores the default adapter.

#include <cstdint>
#include <vector>

#include "support/FakeDevice.h"

class RecordingDevice {
public:
    // maxTextureSize: the caps' largest texture side.
    explicit RecordingDevice(uint32_t maxTextureSize = 2048);
    RecordingDevice(const RecordingDevice&) = delete;
    RecordingDevice& operator=(const RecordingDevice&) = delete;

    // 0 when the graphics device was made.
    int CreateResult() const { return createResult_; }
    std::vector<RecordedDraw>& Draws() { return fake_.Log().draws; }

private:
    FakeDevice fake_;
    int createResult_ = -1;
};
