#pragma once

// Index and vertex buffers of the OpenGL device: the data lives in memory and is streamed to
// GL when drawn, so buffers never touch a context and may outlive their device.

#include <memory>
#include <vector>

#include "platform/Device3D.h"

namespace platform {

class GlIndexBuffer;
class GlVertexBuffer;

// What a device shares with the buffers it made: the number of live D3DPOOL_DEFAULT buffers
// (a reset is refused while any lives) and the buffers bound for drawing, which a buffer
// unbinds as it goes, so that no draw reads a buffer already deleted.
struct GlBufferState {
    int defaultPoolCount = 0;
    GlVertexBuffer* stream = nullptr;
    GlIndexBuffer* indices = nullptr;
};
using GlBufferStatePtr = std::shared_ptr<GlBufferState>;

// Bytes held by one buffer, with the lock rules and the bookkeeping both kinds share.
class GlBufferData {
public:
    // Empty when memory for `length` bytes cannot be had. A D3DPOOL_DEFAULT buffer counts
    // itself in `state` while it lives.
    GlBufferData(uint32_t length, D3DPOOL pool, GlBufferStatePtr state);
    ~GlBufferData();
    GlBufferData(const GlBufferData&) = delete;
    GlBufferData& operator=(const GlBufferData&) = delete;

    bool Valid() const { return bytes_ != nullptr; }
    HRESULT Lock(uint32_t offset, uint32_t size, uint8_t** out);
    HRESULT Unlock();
    uint32_t Length() const { return length_; }
    const uint8_t* Bytes() const { return bytes_.get(); }
    // The state of the device that made the buffer (null for none).
    GlBufferState* State() const { return state_.get(); }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    uint32_t length_ = 0;
    bool locked_ = false;
    bool counted_ = false;
    GlBufferStatePtr state_;
};

class GlIndexBuffer final : public GpuIndexBuffer {
public:
    GlIndexBuffer(uint32_t length, D3DFORMAT format, D3DPOOL pool, GlBufferStatePtr state);
    // Unbinds itself from its device.
    ~GlIndexBuffer() override;
    bool Valid() const { return data_.Valid(); }
    HRESULT Lock(uint32_t offset, uint32_t size, uint8_t** out, DWORD flags) override;
    HRESULT Unlock() override;
    uint32_t Length() const override { return data_.Length(); }
    D3DFORMAT Format() const override { return format_; }
    const uint8_t* Bytes() const { return data_.Bytes(); }
    GlBufferState* State() const { return data_.State(); }

private:
    GlBufferData data_;
    D3DFORMAT format_;
};

class GlVertexBuffer final : public GpuVertexBuffer {
public:
    GlVertexBuffer(uint32_t length, D3DPOOL pool, GlBufferStatePtr state);
    // Unbinds itself from its device.
    ~GlVertexBuffer() override;
    bool Valid() const { return data_.Valid(); }
    HRESULT Lock(uint32_t offset, uint32_t size, uint8_t** out, DWORD flags) override;
    HRESULT Unlock() override;
    uint32_t Length() const override { return data_.Length(); }
    const uint8_t* Bytes() const { return data_.Bytes(); }
    GlBufferState* State() const { return data_.State(); }

private:
    GlBufferData data_;
};

}  // namespace platform
