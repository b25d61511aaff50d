/*
 * Keeps device vertex buffers together with the parameters that made them, so that those in the
 * default pool can be dropped when the device is lost and made again on reset. The resource object
 * passes device events on to the buffers in its handle table.
 */
#include "graphics/VertexBuffer.h"

#include "graphics/Device.h"

HRESULT VertexBuffer::Create(int vertexCount, int stride, DWORD usage, DWORD fvf, D3DPOOL pool) {
    // Checked in 64 bits, so the int product below cannot overflow.
    if (vertexCount <= 0 || stride <= 0 || static_cast<long long>(vertexCount) * stride > 0x7FFFFFFF)
        return D3DERR_INVALIDCALL;
    std::unique_ptr<platform::GpuVertexBuffer> buffer;
    HRESULT hr = CreateDeviceVertexBuffer(static_cast<uint32_t>(vertexCount * stride), usage, fvf, pool, &buffer);
    if (hr < 0) return hr;
    buffer_ = std::move(buffer);
    vertexCount_ = vertexCount;
    stride_ = stride;
    usage_ = usage;
    fvf_ = fvf;
    pool_ = pool;
    return hr;
}

void VertexBuffer::OnLostDevice() {
    if (pool_ == D3DPOOL_DEFAULT) buffer_.reset();
}

void VertexBuffer::OnResetDevice() {
    // Buffers in other pools kept theirs through the loss. A remade buffer has the old size and
    // format, but its vertices must be written again.
    if (pool_ != D3DPOOL_DEFAULT || buffer_) return;
    CreateDeviceVertexBuffer(static_cast<uint32_t>(vertexCount_ * stride_), usage_, fvf_, D3DPOOL_DEFAULT, &buffer_);
}

HandleTable<VertexBuffer>& VertexBufferTable() { return GetVertexBufferResources().Table(); }

VertexBuffer* GetVertexBuffer(int handle) { return VertexBufferTable().Get(handle); }

void DestroyAllVertexBuffers() { VertexBufferTable().Clear(); }

void LoseAllVertexBuffers() { GetVertexBufferResources().OnLost(); }

void ResetAllVertexBuffers() { GetVertexBufferResources().OnReset(); }

void VertexBufferResources::OnLost() {
    table_.ForEach([](VertexBuffer& b) { b.OnLostDevice(); });
}

void VertexBufferResources::OnReset() {
    table_.ForEach([](VertexBuffer& b) { b.OnResetDevice(); });
}

void VertexBufferResources::OnDeviceReleased() { table_.Clear(); }
