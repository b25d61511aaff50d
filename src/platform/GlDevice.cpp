/*
 * Answers what the display and the graphics driver can do, and hands out the OpenGL device.
 * CreateGlDirect3D starts SDL video before it makes the adapter, and the adapter's CreateDevice
 * passes the SDL window on to CreateGlDevice3D. The context made there gives GlMaxTextureSize its
 * value, so GetDeviceCaps can report a larger size after the first device than before it. The
 * texture size limit is one global without a lock, shared by all adapters.
 */
#include "platform/GlDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <new>

#include "platform/DeviceTesting.h"
#include "platform/GlDeviceInternal.h"
#include "platform/GpuTexture.h"
#include "platform/SdlInternal.h"

namespace platform {
namespace {

uint32_t g_maxTextureSizeLimit = 0;  // test hook; 0: no limit

// GL 3.3 promises at least this much before any context could be asked.
constexpr uint32_t kMinGlTextureSize = 1024;

class GlDirect3D final : public Direct3D {
public:
    HRESULT GetAdapterDisplayMode(D3DDISPLAYMODE* out) override {
        if (!out) return D3DERR_INVALIDCALL;
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
            // No display to ask: the common 32-bit desktop.
            *out = {640, 480, 60, D3DFMT_X8R8G8B8};
            return D3D_OK;
        }
        // Classified by bytes per pixel: a depth-24 desktop keeps 4 bytes per pixel.
        D3DFORMAT format = D3DFMT_X8R8G8B8;
        switch (SDL_BYTESPERPIXEL(mode.format)) {
            case 3: format = D3DFMT_R8G8B8; break;
            case 2: format = D3DFMT_R5G6B5; break;
            default: break;
        }
        *out = {static_cast<uint32_t>(mode.w), static_cast<uint32_t>(mode.h), static_cast<uint32_t>(mode.refresh_rate),
                format};
        return D3D_OK;
    }

    HRESULT GetDeviceCaps(D3DDEVTYPE type, D3DCAPS8* out) override {
        if (!out) return D3DERR_INVALIDCALL;
        *out = {};
        out->DeviceType = type;
        // GlMaxTextureSize is 0 until a context has been made. The steps below can only lower the
        // figure: 1024 with a limit of 256 is reported as 256, while a limit of 4096 leaves it at
        // 1024.
        uint32_t size = GlMaxTextureSize() ? GlMaxTextureSize() : kMinGlTextureSize;
        size = std::min<uint32_t>(size, static_cast<uint32_t>(kMaxGpuTextureSide));
        if (g_maxTextureSizeLimit) size = std::min(size, g_maxTextureSizeLimit);
        out->MaxTextureWidth = out->MaxTextureHeight = size;
        out->VertexShaderVersion = D3DVS_VERSION(1, 1);
        out->MaxVertexShaderConst = kVertexShaderConstantCount;
        out->MaxActiveLights = 8;
        out->MaxSimultaneousTextures = 1;
        return D3D_OK;
    }

    HRESULT CheckDeviceFormat(D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE resourceType,
                              D3DFORMAT format) override {
        if (resourceType != D3DRTYPE_TEXTURE && resourceType != D3DRTYPE_SURFACE) return D3DERR_NOTAVAILABLE;
        if (usage & D3DUSAGE_RENDERTARGET)
            return (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8) ? D3D_OK : D3DERR_NOTAVAILABLE;
        // A format passes when it has a known pixel size; the adapter format plays no part.
        return GpuFormatBytes(static_cast<int>(format)) > 0 ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT CreateDevice(D3DDEVTYPE, Window* window, DWORD, D3DPRESENT_PARAMETERS* params,
                         std::unique_ptr<Device3D>* out) override {
        if (!out || !params || !window) return D3DERR_INVALIDCALL;
        out->reset();
        // The output was emptied above, so a refusal leaves it null.
        return CreateGlDevice3D(SdlWindowOf(*window), *params, out);
    }

    WindowRect GetWindowRect(Window* window) override {
        WindowRect rect;
        if (!window) return rect;
        SDL_Window* w = SdlWindowOf(*window);
        SDL_GetWindowPosition(w, &rect.x, &rect.y);
        SDL_GetWindowSize(w, &rect.width, &rect.height);
        return rect;
    }

    void SetWindowRect(Window* window, const WindowRect& rect) override {
        // An empty rectangle is ignored, such as the all-zero one GetWindowRect gives for a null
        // window.
        if (!window || rect.width <= 0 || rect.height <= 0) return;
        PlaceWindow(SdlWindowOf(*window), rect.x, rect.y, rect.width, rect.height);
    }
};

}  // namespace

std::unique_ptr<Direct3D> CreateGlDirect3D() {
    // Null means either that video did not start or that memory ran out.
    if (InitSdlVideo() != 0) return nullptr;
    return std::unique_ptr<Direct3D>(new (std::nothrow) GlDirect3D);
}

uint32_t SetMaxTextureSizeLimit(uint32_t size) {
    const uint32_t old = g_maxTextureSizeLimit;
    g_maxTextureSizeLimit = size;
    return old;
}

}  // namespace platform
