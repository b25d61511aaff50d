#pragma once

// Vertex shaders kept by handle: compiled vs 1.1 functions with their declarations. They
// survive a device reset untouched.

#include <cstdint>

#include "graphics/DeviceResource.h"
#include "graphics/HandleTable.h"
#include "platform/Device3D.h"

class VertexShader {
public:
    VertexShader() = default;
    // Deletes the device shader when there is one.
    virtual ~VertexShader();

    // Makes the device shader from `functionBytes` bytes of function tokens.
    HRESULT Create(const DWORD* function, uint32_t functionBytes, const DWORD* declaration);
    // Makes it the device's current vertex shader.
    void Apply();
    DWORD DeviceHandle() const { return handle_; }

private:
    DWORD handle_ = 0xFFFFFFFFu;  // none
};

// One unit of a constant list: `count` 4-float registers from `firstRegister`; a count of 0
// ends the list.
struct VertexShaderConstantRecord {
    int32_t firstRegister;
    int32_t count;
    float values[16];
};
static_assert(sizeof(VertexShaderConstantRecord) == 72);

// The engine's vertex shaders; they go with the device.
class VertexShaderResources final : public DeviceResource {
public:
    void OnLost() override {}
    void OnReset() override {}
    void OnDeviceReleased() override { table_.Clear(); }

    HandleTable<VertexShader>& Table() { return table_; }

private:
    HandleTable<VertexShader> table_;
};

// The running engine's vertex shaders.
VertexShaderResources& GetVertexShaderResources();
HandleTable<VertexShader>& VertexShaderTable();

// The handle of a new shader, or -1 when the function is refused.
int CreateVertexShaderFromMemory(const DWORD* function, uint32_t functionBytes, const DWORD* declaration);
// Reads the compiled shader (archive member, then loose file); -1 when missing or refused.
int LoadVertexShaderFile(const char* fileName, const DWORD* declaration);
// A bad handle does nothing.
void SetVertexShaderByHandle(int handle);
// The device's result; D3DERR_INVALIDCALL for a negative register or count.
HRESULT SetVertexShaderConstant(int reg, const void* data, int count);
// Sets each record until one with count 0: 0, or the first failing result. A record of
// more than four registers is refused (D3DERR_INVALIDCALL) rather than read past its values.
HRESULT SetVertexShaderConstantTable(const VertexShaderConstantRecord* first);
void DestroyAllVertexShaders();
