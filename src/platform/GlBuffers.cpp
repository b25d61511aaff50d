/*
 * Keeps index and vertex data in zeroed heap memory and hands out pointers into it, one lock at a
 * time. Both buffer classes forward to a GlBufferData member, whose shared pointer keeps the
 * device's bookkeeping alive for as long as the buffer needs it. On destruction a buffer first
 * clears its own binding, then the member lowers the pool count.
 */
#include "platform/GlBuffers.h"

#include <cstring>
#include <new>

namespace platform {

GlBufferData::GlBufferData(uint32_t length, D3DPOOL pool, GlBufferStatePtr state) : state_(std::move(state)) {
    if (length == 0) return;
    bytes_.reset(new (std::nothrow) uint8_t[length]);
    if (!bytes_) return;
    std::memset(bytes_.get(), 0, length);
    // Set only once the memory exists, so a failed buffer has length 0 and is never counted.
    length_ = length;
    if (pool == D3DPOOL_DEFAULT && state_) {
        ++state_->defaultPoolCount;
        counted_ = true;
    }
}

GlBufferData::~GlBufferData() {
    if (counted_) --state_->defaultPoolCount;
}

HRESULT GlBufferData::Lock(uint32_t offset, uint32_t size, uint8_t** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (locked_ || !bytes_) return D3DERR_INVALIDCALL;
    if (offset == 0 && size == 0) size = length_;
    // Subtracting avoids overflow: with length 100, offset 90 and size 0xFFFFFFF0, the sum would
    // wrap to 74 and pass, but the size exceeds 100 - 90 = 10.
    if (offset > length_ || size > length_ - offset) return D3DERR_INVALIDCALL;
    locked_ = true;
    *out = bytes_.get() + offset;
    return D3D_OK;
}

HRESULT GlBufferData::Unlock() {
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    return D3D_OK;
}

GlIndexBuffer::GlIndexBuffer(uint32_t length, D3DFORMAT format, D3DPOOL pool, GlBufferStatePtr state)
    : data_(length, pool, std::move(state)), format_(format) {}

GlIndexBuffer::~GlIndexBuffer() {
    // Another buffer may have been bound since, and its binding must stay.
    if (GlBufferState* state = data_.State(); state && state->indices == this) state->indices = nullptr;
}

HRESULT GlIndexBuffer::Lock(uint32_t offset, uint32_t size, uint8_t** out, DWORD) {
    return data_.Lock(offset, size, out);
}

HRESULT GlIndexBuffer::Unlock() { return data_.Unlock(); }

GlVertexBuffer::GlVertexBuffer(uint32_t length, D3DPOOL pool, GlBufferStatePtr state)
    : data_(length, pool, std::move(state)) {}

GlVertexBuffer::~GlVertexBuffer() {
    if (GlBufferState* state = data_.State(); state && state->stream == this) state->stream = nullptr;
}

HRESULT GlVertexBuffer::Lock(uint32_t offset, uint32_t size, uint8_t** out, DWORD) {
    return data_.Lock(offset, size, out);
}

HRESULT GlVertexBuffer::Unlock() { return data_.Unlock(); }

}  // namespace platform
