#pragma once

// Vertex buffers kept by handle, with the same loss rules as index buffers.

#include <memory>

#include "graphics/DeviceResource.h"
#include "graphics/HandleTable.h"
#include "platform/Device3D.h"

class VertexBuffer {
public:
    VertexBuffer() = default;
    virtual ~VertexBuffer() = default;

    // Makes the device buffer of vertexCount x stride bytes; parameters kept on success.
    HRESULT Create(int vertexCount, int stride, DWORD usage, DWORD fvf, D3DPOOL pool);
    void OnLostDevice();
    void OnResetDevice();
    platform::GpuVertexBuffer* Buffer() const { return buffer_.get(); }

private:
    int vertexCount_ = 0;
    int stride_ = 0;
    DWORD usage_ = 0;
    DWORD fvf_ = 0;
    D3DPOOL pool_ = D3DPOOL_MANAGED;
    std::unique_ptr<platform::GpuVertexBuffer> buffer_;
};

// The engine's vertex buffers, following the device's life.
class VertexBufferResources final : public DeviceResource {
public:
    void OnLost() override;
    void OnReset() override;
    void OnDeviceReleased() override;

    HandleTable<VertexBuffer>& Table() { return table_; }

private:
    HandleTable<VertexBuffer> table_;
};

// The running engine's vertex buffers.
VertexBufferResources& GetVertexBufferResources();
HandleTable<VertexBuffer>& VertexBufferTable();

VertexBuffer* GetVertexBuffer(int handle);
void DestroyAllVertexBuffers();
void LoseAllVertexBuffers();
void ResetAllVertexBuffers();
