/*
 * Wraps device index buffers and hands them out by int handle. The free functions find the current
 * engine's IndexBufferResources and work on its handle table, so a bad handle ends in null, -1 or
 * D3DERR_INVALIDCALL. Device events drive the rest: creation makes the quad buffer, loss and reset
 * walk the table, and release empties it. Each buffer keeps its creation parameters, from which a
 * reset rebuilds it.
 */
#include "graphics/IndexBuffer.h"

#include <cstring>
#include <new>

#include "graphics/Device.h"

// Builds into a local first, so a failed call leaves the previous buffer and its parameters as
// they were.
HRESULT IndexBuffer::Create(unsigned length, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
    std::unique_ptr<platform::GpuIndexBuffer> buffer;
    HRESULT hr = CreateDeviceIndexBuffer(length, usage, format, pool, &buffer);
    if (hr < 0) return hr;
    buffer_ = std::move(buffer);
    length_ = length;
    usage_ = usage;
    format_ = format;
    pool_ = pool;
    return hr;
}

void* IndexBuffer::Lock(DWORD flags, unsigned offset, unsigned size) {
    if (!buffer_) return nullptr;
    uint8_t* bytes = nullptr;
    if (buffer_->Lock(offset, size, &bytes, flags) < 0) return nullptr;
    return bytes;
}

HRESULT IndexBuffer::Unlock() { return buffer_ ? buffer_->Unlock() : D3DERR_INVALIDCALL; }

// The parameters stay behind, because OnResetDevice needs them to make the buffer again.
void IndexBuffer::OnLostDevice() {
    if (pool_ == D3DPOOL_DEFAULT) buffer_.reset();
}

void IndexBuffer::OnResetDevice() {
    // A buffer that still exists is kept, so a reset without a preceding loss replaces nothing.
    if (pool_ != D3DPOOL_DEFAULT || buffer_) return;
    // A failed re-creation leaves the buffer null; its locks then fail.
    CreateDeviceIndexBuffer(length_, usage_, format_, D3DPOOL_DEFAULT, &buffer_);
}

HandleTable<IndexBuffer>& IndexBufferTable() { return GetIndexBufferResources().Table(); }

int GetQuadIndexBuffer() { return GetIndexBufferResources().Quad(); }

int CreateIndexBuffer(unsigned length, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
    return GetIndexBufferResources().Create(length, usage, format, pool);
}

IndexBuffer* GetIndexBuffer(int handle) { return IndexBufferTable().Get(handle); }

void* LockIndexBuffer(int handle, DWORD flags, unsigned offset, unsigned size) {
    IndexBuffer* buffer = GetIndexBuffer(handle);
    return buffer ? buffer->Lock(flags, offset, size) : nullptr;
}

HRESULT UnlockIndexBuffer(int handle) {
    IndexBuffer* buffer = GetIndexBuffer(handle);
    return buffer ? buffer->Unlock() : D3DERR_INVALIDCALL;
}

void DestroyAllIndexBuffers() { IndexBufferTable().Clear(); }

void LoseAllIndexBuffers() { GetIndexBufferResources().OnLost(); }

void ResetAllIndexBuffers() { GetIndexBufferResources().OnReset(); }

// A failed device creation destroys the new object before it reaches the table, so no handle is
// used up.
int IndexBufferResources::Create(unsigned length, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
    std::unique_ptr<IndexBuffer> buffer(new (std::nothrow) IndexBuffer);
    if (!buffer || buffer->Create(length, usage, format, pool) < 0) return INVALID_HANDLE;
    return table_.Add(std::move(buffer));
}

void IndexBufferResources::OnDeviceCreated() {
    // In the managed pool the quad buffer is passed over by OnLost and OnReset, so its indices are
    // written just once per device.
    quad_ = Create(sizeof QuadIndexTable, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED);
    IndexBuffer* quad = table_.Get(quad_);
    if (!quad) return;
    if (void* bytes = quad->Lock(0, 0, 0)) {
        std::memcpy(bytes, QuadIndexTable, sizeof QuadIndexTable);
        quad->Unlock();
    }
}

void IndexBufferResources::OnLost() {
    table_.ForEach([](IndexBuffer& b) { b.OnLostDevice(); });
}

void IndexBufferResources::OnReset() {
    table_.ForEach([](IndexBuffer& b) { b.OnResetDevice(); });
}

void IndexBufferResources::OnDeviceReleased() {
    table_.Clear();
    // Handles start again at 0 after Clear, so an old quad handle could otherwise name an
    // unrelated buffer.
    quad_ = INVALID_HANDLE;
}
