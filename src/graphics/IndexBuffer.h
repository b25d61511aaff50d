#pragma once

// Index buffers kept by handle. Buffers in D3DPOOL_DEFAULT are released on device loss and
// made again, empty, after the reset.

#include <memory>

#include "graphics/DeviceResource.h"
#include "graphics/HandleTable.h"
#include "platform/Device3D.h"

class IndexBuffer {
public:
    IndexBuffer() = default;
    virtual ~IndexBuffer() = default;

    // Makes the device buffer; the parameters are kept only on success.
    HRESULT Create(unsigned length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    // The locked bytes (offset 0 with size 0: the whole buffer), or null when the lock
    // fails or the buffer could not be made again after a reset.
    void* Lock(DWORD flags, unsigned offset, unsigned size);
    // D3DERR_INVALIDCALL when there is no buffer.
    HRESULT Unlock();
    void OnLostDevice();
    void OnResetDevice();
    platform::GpuIndexBuffer* Buffer() const { return buffer_.get(); }

private:
    unsigned length_ = 0;
    DWORD usage_ = 0;
    D3DFORMAT format_ = D3DFMT_INDEX16;
    D3DPOOL pool_ = D3DPOOL_MANAGED;
    std::unique_ptr<platform::GpuIndexBuffer> buffer_;
};

// The engine's index buffers, following the device's life; they include the quad index
// buffer made with every device.
class IndexBufferResources final : public DeviceResource {
public:
    void OnDeviceCreated() override;
    void OnLost() override;
    void OnReset() override;
    void OnDeviceReleased() override;

    // The handle of a new index buffer, or -1.
    int Create(unsigned length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    HandleTable<IndexBuffer>& Table() { return table_; }
    // The handle of the quad index buffer (the two triangles of QuadIndexTable), -1 when it
    // could not be made.
    int Quad() const { return quad_; }

private:
    HandleTable<IndexBuffer> table_;
    int quad_ = INVALID_HANDLE;
};

// The running engine's index buffers.
IndexBufferResources& GetIndexBufferResources();
HandleTable<IndexBuffer>& IndexBufferTable();
// The engine's quad index buffer (IndexBufferResources::Quad).
int GetQuadIndexBuffer();

// The handle of a new index buffer, or -1.
int CreateIndexBuffer(unsigned length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
IndexBuffer* GetIndexBuffer(int handle);
// Null for a bad handle or a failed lock.
void* LockIndexBuffer(int handle, DWORD flags, unsigned offset, unsigned size);
// The unlock's result; D3DERR_INVALIDCALL for a bad handle.
HRESULT UnlockIndexBuffer(int handle);
void DestroyAllIndexBuffers();
void LoseAllIndexBuffers();
void ResetAllIndexBuffers();
