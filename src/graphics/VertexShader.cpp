/*
 * Creates vertex shaders from memory or a file, keeps them by handle and sets their constants.
 * File loading copies the bytes and joins the in-memory path, which adds a shader to the table
 * only after the device accepts it.
 */
#include "graphics/VertexShader.h"

#include <cstring>
#include <memory>
#include <new>

#include "archive/ArchiveFile.h"
#include "graphics/Device.h"

VertexShader::~VertexShader() {
    // All ones marks a shader that was never created, so a failed Create leaves nothing to delete.
    if (handle_ != 0xFFFFFFFFu) {
        DeleteDeviceVertexShader(handle_);
        handle_ = 0xFFFFFFFFu;
    }
}

HRESULT VertexShader::Create(const DWORD* function, uint32_t functionBytes, const DWORD* declaration) {
    DWORD usage = HasHardwareVertexShader() ? 0 : D3DUSAGE_SOFTWAREPROCESSING;
    DWORD handle = 0;
    HRESULT hr = CreateDeviceVertexShader(declaration, function, functionBytes, &handle, usage);
    if (hr >= 0) handle_ = handle;
    return hr;
}

void VertexShader::Apply() {
    if (platform::Device3D* device = GetDevice3D()) device->SetVertexShader(handle_);
}

HandleTable<VertexShader>& VertexShaderTable() { return GetVertexShaderResources().Table(); }

int CreateVertexShaderFromMemory(const DWORD* function, uint32_t functionBytes, const DWORD* declaration) {
    std::unique_ptr<VertexShader> shader(new (std::nothrow) VertexShader);
    // On refusal the unique_ptr frees the object before it ever gets a handle.
    if (!shader || shader->Create(function, functionBytes, declaration) < 0) return INVALID_HANDLE;
    return VertexShaderTable().Add(std::move(shader));
}

int LoadVertexShaderFile(const char* fileName, const DWORD* declaration) {
    if (!fileName) return INVALID_HANDLE;
    ArchiveFile file;
    const uint8_t* data = file.Load(fileName);
    if (!data) return INVALID_HANDLE;
    // The extra element rounds up partial tokens: 10 bytes need 10 / 4 + 1 = 3 DWORDs. The exact
    // byte count is still what gets passed on.
    uint32_t size = file.GetSize();
    // The loaded bytes need not be aligned for tokens.
    std::unique_ptr<DWORD[]> tokens(new (std::nothrow) DWORD[size / 4 + 1]);
    if (!tokens) return INVALID_HANDLE;
    std::memcpy(tokens.get(), data, size);
    return CreateVertexShaderFromMemory(tokens.get(), size, declaration);
}

void SetVertexShaderByHandle(int handle) {
    if (VertexShader* shader = VertexShaderTable().Get(handle)) shader->Apply();
}

HRESULT SetVertexShaderConstant(int reg, const void* data, int count) {
    platform::Device3D* device = GetDevice3D();
    if (!device || reg < 0 || count < 0) return D3DERR_INVALIDCALL;
    return device->SetVertexShaderConstant(static_cast<DWORD>(reg), data, static_cast<DWORD>(count));
}

HRESULT SetVertexShaderConstantTable(const VertexShaderConstantRecord* first) {
    // The list carries no length, so it must end with a count of 0; a null list sets nothing and
    // succeeds.
    for (const VertexShaderConstantRecord* record = first; record; ++record) {
        if (record->count == 0) return 0;
        // values holds 16 floats, which is four registers of four. Records set before a failing
        // one stay set.
        if (record->count < 0 || record->count > 4) return D3DERR_INVALIDCALL;
        HRESULT hr = SetVertexShaderConstant(record->firstRegister, record->values, record->count);
        if (hr < 0) return hr;
    }
    return 0;
}

void DestroyAllVertexShaders() { VertexShaderTable().Clear(); }
