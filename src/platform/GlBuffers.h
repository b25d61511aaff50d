#pragma once

// Index and vertex buffers of the OpenGL device: the data lives in memory and is streamed to
// GL when drawn, so buffers never touch a context and may outlive their device.

#include <memory>
#include <vector>

#include "platform/GlDevice.h"

namespace platform {

// Bytes held by one buffer, with the lock rules both kinds share.
class GlBufferData {
public:
    // Empty when memory for `length` bytes cannot be had.
    explicit GlBufferData(uint32_t length);
    bool Valid() const { return bytes_ != nullptr; }
    HRESULT Lock(uint32_t offset, uint32_t size, uint8_t** out);
    HRESULT Unlock();
    uint32_t Length() const { return length_; }
    const uint8_t* Bytes() const { return bytes_.get(); }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    uint32_t length_ = 0;
    bool locked_ = false;
};

// Counts the live D3DPOOL_DEFAULT buffers of a device (a reset is refused while any lives).
using DefaultPoolCounter = std::shared_ptr<int>;

class GlIndexBuffer final : public GpuIndexBuffer {
public:
    GlIndexBuffer(uint32_t length, D3DFORMAT format, D3DPOOL pool, DefaultPoolCounter counter);
    ~GlIndexBuffer() override;
    bool Valid() const { return data_.Valid(); }
    HRESULT Lock(uint32_t offset, uint32_t size, uint8_t** out, DWORD flags) override;
    HRESULT Unlock() override;
    uint32_t Length() const override { return data_.Length(); }
    D3DFORMAT Format() const override { return format_; }
    const uint8_t* Bytes() const { return data_.Bytes(); }

private:
    GlBufferData data_;
    D3DFORMAT format_;
    DefaultPoolCounter counter_;  // null unless in D3DPOOL_DEFAULT
};

class GlVertexBuffer final : public GpuVertexBuffer {
public:
    GlVertexBuffer(uint32_t length, D3DPOOL pool, DefaultPoolCounter counter);
    ~GlVertexBuffer() override;
    bool Valid() const { return data_.Valid(); }
    HRESULT Lock(uint32_t offset, uint32_t size, uint8_t** out, DWORD flags) override;
    HRESULT Unlock() override;
    uint32_t Length() const override { return data_.Length(); }
    const uint8_t* Bytes() const { return data_.Bytes(); }

private:
    GlBufferData data_;
    DefaultPoolCounter counter_;
};

}  // namespace platform
