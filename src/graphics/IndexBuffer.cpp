#include "graphics/IndexBuffer.h"

#include <new>

#include "graphics/Device.h"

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

void IndexBuffer::OnLostDevice() {
    if (pool_ == D3DPOOL_DEFAULT) buffer_.reset();
}

void IndexBuffer::OnResetDevice() {
    if (pool_ != D3DPOOL_DEFAULT || buffer_) return;
    // A failed re-creation leaves the buffer null; its locks then fail.
    CreateDeviceIndexBuffer(length_, usage_, format_, D3DPOOL_DEFAULT, &buffer_);
}

HandleTable<IndexBuffer>& IndexBufferTable() {
    static HandleTable<IndexBuffer> table;
    return table;
}

int CreateIndexBuffer(unsigned length, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
    std::unique_ptr<IndexBuffer> buffer(new (std::nothrow) IndexBuffer);
    if (!buffer || buffer->Create(length, usage, format, pool) < 0) return INVALID_HANDLE;
    return IndexBufferTable().Add(std::move(buffer));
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

void LoseAllIndexBuffers() {
    IndexBufferTable().ForEach([](IndexBuffer& b) { b.OnLostDevice(); });
}

void ResetAllIndexBuffers() {
    IndexBufferTable().ForEach([](IndexBuffer& b) { b.OnResetDevice(); });
}
