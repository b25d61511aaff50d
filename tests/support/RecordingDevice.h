#pragma once

// A device that keeps every user-pointer draw with its vertices, the texture bound on
// stage 0 and the render states at that moment, for tests of what the draw side submits.
// The constructor installs it and makes the graphics device on it; the destructor releases
// the device and restores the default adapter.

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/GlDevice.h"

struct RecordedDraw {
    std::vector<uint8_t> vertices;  // vertexCount x stride bytes
    uint32_t stride = 0;
    uint32_t vertexCount = 0;
    uint32_t primitiveCount = 0;
    platform::GpuTexture* texture = nullptr;  // stage 0
    DWORD vertexShader = 0;
    std::map<DWORD, DWORD> renderStates;

    // Vertex i read as a T (the caller's vertex layout).
    template <class T>
    T Vertex(int i) const {
        T v;
        std::memcpy(&v, vertices.data() + static_cast<size_t>(i) * stride, sizeof v);
        return v;
    }
    DWORD State(DWORD type) const {
        auto it = renderStates.find(type);
        return it == renderStates.end() ? 0xFFFFFFFFu : it->second;
    }
};

struct RecordingLog {
    std::vector<RecordedDraw> draws;
    std::map<DWORD, DWORD> renderStates;
    std::map<std::pair<DWORD, DWORD>, DWORD> stageStates;
    platform::GpuTexture* stage0 = nullptr;
    DWORD vertexShader = 0;
};

class RecordingDevice {
public:
    // maxTextureSize: the caps' largest texture side.
    explicit RecordingDevice(uint32_t maxTextureSize = 2048);
    ~RecordingDevice();
    RecordingDevice(const RecordingDevice&) = delete;
    RecordingDevice& operator=(const RecordingDevice&) = delete;

    // 0 when the graphics device was made.
    int CreateResult() const { return createResult_; }
    RecordingLog& Log() { return *log_; }
    std::vector<RecordedDraw>& Draws() { return log_->draws; }

private:
    std::shared_ptr<RecordingLog> log_;
    int createResult_ = -1;
};
