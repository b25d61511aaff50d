#pragma once

// The Direct3D-like device as a backend implements it: the adapter object (`Direct3D`) that
// makes a `Device3D` on a window, and the buffers the device owns. The OpenGL backend is
// made by CreateGlDirect3D (platform/GlDevice.h); tests put a recording fake in its place.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/D3DTypes.h"

namespace platform {

class Window;
class GpuTexture;

// A window rectangle in screen coordinates.
struct WindowRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Index data in one of the two index formats.
class GpuIndexBuffer {
public:
    virtual ~GpuIndexBuffer() = default;
    // Points *out at `size` bytes from `offset` (offset 0 with size 0: the whole buffer).
    // D3DERR_INVALIDCALL for a range outside the buffer or while already locked.
    virtual HRESULT Lock(uint32_t offset, uint32_t size, uint8_t** out, DWORD flags) = 0;
    // D3DERR_INVALIDCALL when not locked.
    virtual HRESULT Unlock() = 0;
    virtual uint32_t Length() const = 0;
    virtual D3DFORMAT Format() const = 0;
};

// Vertex data of one vertex format.
class GpuVertexBuffer {
public:
    virtual ~GpuVertexBuffer() = default;
    virtual HRESULT Lock(uint32_t offset, uint32_t size, uint8_t** out, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual uint32_t Length() const = 0;
};

// The device: states kept as values (sticky between draws), transforms, stage 0 of the
// fixed-function pipeline, buffers, vertex shaders and the frame.
class Device3D {
public:
    virtual ~Device3D() = default;

    // D3D_OK, D3DERR_DEVICELOST, or D3DERR_DEVICENOTRESET until Reset succeeds.
    virtual HRESULT TestCooperativeLevel() = 0;
    // Applies new present parameters (window or full screen, swap interval). Every
    // D3DPOOL_DEFAULT buffer must have been released first.
    virtual HRESULT Reset(const D3DPRESENT_PARAMETERS& params) = 0;
    // Fills the back buffer (D3DCLEAR_TARGET) and the depth buffer (D3DCLEAR_ZBUFFER).
    virtual HRESULT Clear(DWORD flags, D3DCOLOR color, float z, DWORD stencil) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    // Shows the back buffer in the window, scaled with the aspect kept.
    virtual HRESULT Present() = 0;
    // As Present, for a frame that changed only inside the rectangle (left, top, right,
    // bottom of the back buffer; right and bottom exclusive; null: anywhere): where the
    // platform can, only that part of the window is updated, else the whole of it.
    virtual HRESULT PresentRegion(const int* /*ltrb*/) { return Present(); }
    // True once after the window's picture was lost since the last Present (exposed,
    // resized): the next frame must present again even when nothing in it changed.
    virtual bool TakePictureLost() { return false; }
    // Limits the clears and draws that follow to a rectangle of the back buffer (left,
    // top, right, bottom; right and bottom exclusive); null draws everywhere again.
    // D3DERR_INVALIDCALL on a device that cannot: it then draws everywhere.
    virtual HRESULT SetScissorRect(const int* /*ltrb*/) { return D3DERR_INVALIDCALL; }

    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX& matrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* out) = 0;
    // D3DERR_INVALIDCALL for a state type the device does not keep.
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE type, DWORD value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE type, DWORD* out) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
    virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* out) = 0;
    // Binds a texture to a stage; null unbinds (the stage then reads opaque white).
    virtual HRESULT SetTexture(DWORD stage, GpuTexture* texture) = 0;
    // The texture bound to a stage; null for none or a bad stage (and on a device that
    // does not say).
    virtual GpuTexture* GetTexture(DWORD /*stage*/) { return nullptr; }
    virtual HRESULT SetLight(DWORD index, const D3DLIGHT8& light) = 0;
    virtual HRESULT LightEnable(DWORD index, int enable) = 0;

    virtual HRESULT CreateIndexBuffer(uint32_t length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      std::unique_ptr<GpuIndexBuffer>* out) = 0;
    virtual HRESULT CreateVertexBuffer(uint32_t length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       std::unique_ptr<GpuVertexBuffer>* out) = 0;
    // Buffers used by DrawIndexedPrimitive; the device does not own them (null unbinds).
    virtual HRESULT SetStreamSource(DWORD stream, GpuVertexBuffer* buffer, uint32_t stride) = 0;
    virtual HRESULT SetIndices(GpuIndexBuffer* buffer, uint32_t baseVertexIndex) = 0;

    // Checks a compiled vs 1.1 function of `functionBytes` bytes and its declaration, makes
    // the program that runs it in draws, and keeps it under a new handle (bit 0 set).
    // D3DERR_INVALIDCALL for a bad function or one the device cannot run.
    virtual HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, uint32_t functionBytes,
                                       DWORD* handle, DWORD usage) = 0;
    virtual HRESULT DeleteVertexShader(DWORD handle) = 0;
    // A vertex format or a shader handle. D3DERR_INVALIDCALL for a format the device cannot
    // draw or an unknown handle; the previous value stays.
    virtual HRESULT SetVertexShader(DWORD handle) = 0;
    // Writes `count` 4-float registers from `reg`; refused past the last register.
    virtual HRESULT SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) = 0;
    virtual HRESULT GetVertexShaderConstant(DWORD reg, void* data, DWORD count) = 0;

    // Draws from user memory; the data is consumed within the call.
    virtual HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t minIndex, uint32_t vertexCount,
                                           uint32_t primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                           const void* vertices, uint32_t stride) = 0;
    // Draws from the bound stream 0 and index buffer.
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, uint32_t minIndex, uint32_t vertexCount,
                                         uint32_t startIndex, uint32_t primitiveCount) = 0;

    // The back buffer as 0xAARRGGBB pixels, top row first. D3DERR_INVALIDCALL when it
    // cannot be read.
    virtual HRESULT ReadBackBuffer(std::vector<uint32_t>* pixels, int* width, int* height) = 0;
};

// The adapter: desktop format, capabilities, format checks and device creation.
class Direct3D {
public:
    virtual ~Direct3D() = default;
    // The current desktop mode (format by bytes per pixel: 4 X8R8G8B8, 3 R8G8B8, 2 R5G6B5).
    virtual HRESULT GetAdapterDisplayMode(D3DDISPLAYMODE* out) = 0;
    virtual HRESULT GetDeviceCaps(D3DDEVTYPE type, D3DCAPS8* out) = 0;
    // D3D_OK when textures of `format` can be made; D3DERR_NOTAVAILABLE otherwise.
    virtual HRESULT CheckDeviceFormat(D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT format) = 0;
    // Makes the device on `window`; the window outlives the device.
    virtual HRESULT CreateDevice(D3DDEVTYPE type, Window* window, DWORD flags, D3DPRESENT_PARAMETERS* params,
                                 std::unique_ptr<Device3D>* out) = 0;
    // The window's place on the screen, and moving it back there.
    virtual WindowRect GetWindowRect(Window* window) = 0;
    virtual void SetWindowRect(Window* window, const WindowRect& rect) = 0;
};

}  // namespace platform
