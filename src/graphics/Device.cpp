#include "graphics/Device.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/AppServices.h"
#include "core/Locks.h"
#include "graphics/FrameSignature.h"
#include "graphics/GraphicsState.h"
#include "graphics/Renderer.h"
#include "platform/Math.h"
#include "platform/DeviceTesting.h"
#include "platform/ErrorLog.h"
#include "platform/GlDevice.h"

const uint16_t QuadIndexTable[6] = {0, 1, 2, 2, 1, 3};

namespace {

GraphicsDeviceState& G() { return Graphics().device; }

void ApplyTextureSizeLimit() {
    GraphicsDeviceState& g = G();
    g.caps = g.capsAsRead;
    if (g.maxTextureSize) {
        g.caps.MaxTextureWidth = std::min(g.caps.MaxTextureWidth, g.maxTextureSize);
        g.caps.MaxTextureHeight = std::min(g.caps.MaxTextureHeight, g.maxTextureSize);
    }
}

void ReadCaps() {
    GraphicsDeviceState& g = G();
    g.capsAsRead = {};
    g.direct3D->GetDeviceCaps(D3DDEVTYPE_HAL, &g.capsAsRead);
    ApplyTextureSizeLimit();
}

}  // namespace

int CreateGraphicsDevice(platform::Window* window, unsigned mode, int width, int height, D3DFORMAT backBufferFormat,
                         D3DFORMAT depthFormat) {
    GraphicsDeviceState& g = G();
    g.window = window;
    g.direct3D = g.factory ? g.factory() : platform::CreateGlDirect3D();
    if (!g.direct3D) {
        platform::LogError("graphics device: no Direct3D interface");
        g.errorText = LoadResText(1);
        return kDeviceCreateFailed;
    }
    g.savedWindowRect = g.direct3D->GetWindowRect(window);
    if (GetDesktopFormat() == D3DFMT_R8G8B8) {
        platform::LogError("graphics device: the desktop is in 24-bit colour, which is not supported");
        g.errorText = LoadResText(2);
        return kDeviceCreateFailed;
    }

    std::memset(&g.presentParams, 0, sizeof g.presentParams);
    g.presentParams.BackBufferWidth = static_cast<uint32_t>(std::max(width, 0));
    g.presentParams.BackBufferHeight = static_cast<uint32_t>(std::max(height, 0));
    g.presentParams.BackBufferCount = 1;
    g.presentParams.MultiSampleType = D3DMULTISAMPLE_NONE;
    g.presentParams.EnableAutoDepthStencil = 1;
    g.presentParams.AutoDepthStencilFormat = depthFormat;
    g.presentParams.FullScreen_RefreshRateInHz = 0;
    SetPresentParameters(mode, backBufferFormat);

    g.clearFlags = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER;
    if (depthFormat == D3DFMT_D15S1 || depthFormat == D3DFMT_D24S8 || depthFormat == D3DFMT_D24X4S4)
        g.clearFlags |= D3DCLEAR_STENCIL;

    ReadCaps();
    DWORD flags;
    if (g.caps.VertexShaderVersion >= D3DVS_VERSION(1, 1)) {
        flags = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED;
        g.hardwareVertexShader = 1;
    } else {
        flags = D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED;
        g.hardwareVertexShader = 0;
    }

    HRESULT hr = g.direct3D->CreateDevice(D3DDEVTYPE_HAL, window, flags, &g.presentParams, &g.device);
    if (hr < 0 || !g.device) {
        hr = g.direct3D->CreateDevice(D3DDEVTYPE_REF, window, flags, &g.presentParams, &g.device);
        if (hr < 0 || !g.device) {
            g.device.reset();
            platform::LogError("graphics device: creating the %dx%d device failed (result 0x%08x)", width, height,
                               static_cast<unsigned>(hr));
            g.errorText = LoadResText(3);
            return hr < 0 ? hr : D3DERR_NOTAVAILABLE;
        }
    }
    // The size limits are only known once a device exists.
    ReadCaps();

    g.probeAdapterFormat = backBufferFormat;
    g.resourcesReleased = false;
    Graphics().resources.CreatedAll();
    return 0;
}

void ReleaseGraphicsDevice() {
    GraphicsDeviceState& g = G();
    if (!g.device) {
        // Creation failed or never ran: nothing was made that could be released.
        g.direct3D.reset();
        return;
    }
    for (auto callback : g.shutdownCallbacks) callback();
    Graphics().resources.ReleaseAll();
    g.shutdownCallbacks.clear();
    g.resourcesReleased = false;
    g.device.reset();
    g.direct3D.reset();
}

namespace {

enum class FrameChange { kNone, kSome, kAll };

// How the frame about to be drawn differs from the picture last presented; for kSome,
// g.damage is the rectangle outside which the two are equal.
FrameChange CompareFrame(GraphicsDeviceState& g, int r, int g8, int b) {
    FrameSignature& now = g.current;
    now.Reset();
    const int colour[] = {r & 0xFF, g8 & 0xFF, b & 0xFF};
    now.AddValue(colour);
    now.AddValue(g.clearFlags);
    now.AddDeviceStates(*g.device);
    const bool signable = GetRendererList().SignAll(now);
    const bool comparable = signable && g.haveSignature && !g.presentForced;
    FrameChange change = FrameChange::kAll;
    if (comparable && now.Value() == g.last.Value()) {
        change = FrameChange::kNone;
    } else if (comparable && now.GlobalValue() == g.last.GlobalValue() &&
               now.Items().size() == g.last.Items().size()) {
        // The same states and the same number of items: only the items that differ, where
        // they were and where they are now, need drawing again.
        const int width = static_cast<int>(g.presentParams.BackBufferWidth);
        const int height = static_cast<int>(g.presentParams.BackBufferHeight);
        FrameRect d{width, height, 0, 0};
        auto add = [&](const FrameRect& rect) {
            d.left = std::min(d.left, std::max(rect.left, 0));
            d.top = std::min(d.top, std::max(rect.top, 0));
            d.right = std::max(d.right, std::min(rect.right, width));
            d.bottom = std::max(d.bottom, std::min(rect.bottom, height));
        };
        for (size_t i = 0; i < now.Items().size(); ++i) {
            const FrameItem& a = now.Items()[i];
            const FrameItem& was = g.last.Items()[i];
            if (a.hash == was.hash && std::memcmp(&a.rect, &was.rect, sizeof a.rect) == 0) continue;
            // A text label that only had glyphs written: where they went.
            FrameRect written;
            if (FrameSignature::TextureDamage(a, was, written)) {
                if (written.right > written.left && written.bottom > written.top) add(written);
                continue;
            }
            if (a.rect.right > a.rect.left && a.rect.bottom > a.rect.top) add(a.rect);
            if (was.rect.right > was.rect.left && was.rect.bottom > was.rect.top) add(was.rect);
        }
        // Items that moved outside the screen change nothing that shows.
        if (d.right <= d.left || d.bottom <= d.top) {
            change = FrameChange::kNone;
        } else if (static_cast<int64_t>(d.right - d.left) * (d.bottom - d.top) <
                   static_cast<int64_t>(width) * height) {
            change = FrameChange::kSome;
            g.damage = d;
        }
    }
    if (change != FrameChange::kNone) {
        g.haveSignature = signable;
        std::swap(g.last, g.current);
        g.presentForced = false;
    }
    return change;
}

}  // namespace

int BeginFrame(int r, int g8, int b) {
    GraphicsDeviceState& g = G();
    g.frameSkipped = false;
    if (!g.device) return D3DERR_INVALIDCALL;
    if (g.scissored) {  // a frame that never reached EndFrame
        g.device->SetScissorRect(nullptr);
        g.scissored = false;
    }
    HRESULT hr = g.device->TestCooperativeLevel();
    if (hr == D3DERR_DEVICELOST) return hr;
    if (hr == D3DERR_DEVICENOTRESET) {
        int reset = ResetDevice();
        if (reset < 0) return reset;
    } else if (hr < 0) {
        return hr;
    }
    if (g.device->TakePictureLost()) g.presentForced = true;
    if (g.frameSkipping) {
        const FrameChange change = CompareFrame(g, r, g8, b);
        if (change == FrameChange::kNone) {
            g.frameSkipped = true;
            ++g.framesSkipped;
            return 0;
        }
        if (change == FrameChange::kSome) {
            const int rect[] = {g.damage.left, g.damage.top, g.damage.right, g.damage.bottom};
            g.scissored = g.device->SetScissorRect(rect) >= 0;
        }
    }
    hr = g.device->Clear(g.clearFlags, D3DCOLOR_XRGB(static_cast<uint32_t>(r), static_cast<uint32_t>(g8),
                                                     static_cast<uint32_t>(b)),
                         1.0f, 0);
    if (hr < 0) {
        g.presentForced = true;
        return hr;
    }
    hr = g.device->BeginScene();
    if (hr < 0) g.presentForced = true;
    return hr;
}

int EndFrame() {
    GraphicsDeviceState& g = G();
    if (g.frameSkipped) {
        g.frameSkipped = false;
        return 0;
    }
    if (g.device) {
        g.device->EndScene();
        const int rect[] = {g.damage.left, g.damage.top, g.damage.right, g.damage.bottom};
        if (g.device->PresentRegion(g.scissored ? rect : nullptr) < 0) g.presentForced = true;
        ++g.framesPresented;
        if (g.scissored) g.device->SetScissorRect(nullptr);
    }
    g.scissored = false;
    return 0;
}

void SetFrameSkipping(bool on) {
    GraphicsDeviceState& g = G();
    g.frameSkipping = on;
    g.presentForced = true;
}

void ForceNextPresent() { G().presentForced = true; }

bool IsFrameSkipped() { return G().frameSkipped; }

uint64_t GetPresentedFrameCount() { return G().framesPresented; }

uint64_t GetSkippedFrameCount() { return G().framesSkipped; }

int ResetDevice() {
    GraphicsDeviceState& g = G();
    if (!g.device) return D3DERR_INVALIDCALL;
    ScopedLock lock(g.deviceLock);
    ReleaseDeviceResources();
    SetPresentParameters(g.displayMode, g.presentFormat);
    g.presentForced = true;
    HRESULT hr = g.device->Reset(g.presentParams);
    if (hr < 0) return hr;
    RestoreDeviceResources();
    return 0;
}

int ChangeDisplayMode(unsigned mode) {
    GraphicsDeviceState& g = G();
    if (!g.device) return D3DERR_INVALIDCALL;
    ScopedLock lock(g.deviceLock);
    ReleaseDeviceResources();
    if (mode != DISPLAY_WINDOW && g.displayMode == DISPLAY_WINDOW)
        g.savedWindowRect = g.direct3D->GetWindowRect(g.window);
    SetPresentParameters(mode, g.presentFormat);
    g.presentForced = true;
    HRESULT hr = g.device->Reset(g.presentParams);
    if (hr < 0) return hr;
    if (mode == DISPLAY_WINDOW) g.direct3D->SetWindowRect(g.window, g.savedWindowRect);
    RestoreDeviceResources();
    return 0;
}

int SetPresentParameters(unsigned mode, D3DFORMAT format) {
    GraphicsDeviceState& g = G();
    D3DPRESENT_PARAMETERS& p = g.presentParams;
    switch (mode) {
        case DISPLAY_FULLSCREEN:
        case DISPLAY_FULLSCREEN_NOVSYNC:
        case DISPLAY_FULLSCREEN_COPY:
            p.Windowed = 0;
            p.BackBufferFormat = format;
            p.SwapEffect = mode == DISPLAY_FULLSCREEN_COPY ? D3DSWAPEFFECT_COPY : D3DSWAPEFFECT_DISCARD;
            p.FullScreen_PresentationInterval =
                mode == DISPLAY_FULLSCREEN_NOVSYNC ? D3DPRESENT_INTERVAL_IMMEDIATE : D3DPRESENT_INTERVAL_DEFAULT;
            g.presentFormat = format;
            g.fullScreen = 1;
            break;
        case DISPLAY_WINDOW:
            p.Windowed = 1;
            p.BackBufferFormat = GetDesktopFormat();
            p.SwapEffect = D3DSWAPEFFECT_DISCARD;
            p.FullScreen_PresentationInterval = 0;
            g.presentFormat = p.BackBufferFormat;
            g.fullScreen = 0;
            break;
        default:
            g.presentFormat = format;
            break;
    }
    g.displayMode = static_cast<uint8_t>(mode);
    return 1;
}

void ReleaseDeviceResources() {
    GraphicsDeviceState& g = G();
    if (g.resourcesReleased) return;
    g.resourcesReleased = true;
    Graphics().resources.LoseAll();
}

void RestoreDeviceResources() {
    GraphicsDeviceState& g = G();
    g.resourcesReleased = false;
    Graphics().resources.ResetAll();
    SetProjectionMatrix(&g.projection);
}

const char* GetGraphicsErrorText() { return G().errorText.c_str(); }

D3DFORMAT GetDesktopFormat() {
    GraphicsDeviceState& g = G();
    if (!g.direct3D) return D3DFMT_UNKNOWN;
    D3DDISPLAYMODE mode{};
    if (g.direct3D->GetAdapterDisplayMode(&mode) < 0) return D3DFMT_UNKNOWN;
    return mode.Format;
}

int HasHardwareVertexShader() { return G().hardwareVertexShader; }
int IsFullScreen() { return G().fullScreen; }
unsigned GetDisplayMode() { return G().displayMode; }

void AddShutdownCallback(void (*callback)()) {
    if (callback) G().shutdownCallbacks.push_back(callback);
}

void SetProjectionMatrix(const D3DMATRIX* matrix) {
    GraphicsDeviceState& g = G();
    if (!matrix) return;
    if (matrix != &g.projection) g.projection = *matrix;
    if (g.device) g.device->SetTransform(D3DTS_PROJECTION, g.projection);
}

const D3DMATRIX* GetProjectionMatrix() { return &G().projection; }

void SetViewMatrix(const D3DMATRIX* matrix) {
    GraphicsDeviceState& g = G();
    if (!matrix) return;
    if (g.device) g.device->SetTransform(D3DTS_VIEW, *matrix);
    g.view = *matrix;
    platform::MatrixInverse(&g.inverseView, nullptr, g.view);
}

const D3DMATRIX* GetViewMatrix() { return &G().view; }
const D3DMATRIX* GetInverseViewMatrix() { return &G().inverseView; }

void SetOrtho2D(float width, float height, float zNear, float zFar) {
    D3DMATRIX projection = platform::MatrixOrthoLH(width, height, zNear, zFar);
    SetProjectionMatrix(&projection);
    const float planes[24] = {
        0, 0, 1, zNear,  0, 0, -1, zFar,  1, 0, 0, width * 0.5f,
        -1, 0, 0, width * 0.5f, 0, -1, 0, height * 0.5f, 0, 1, 0, height * 0.5f,
    };
    std::memcpy(G().clipPlanes, planes, sizeof planes);
}

const float* GetClipPlanes() { return G().clipPlanes; }

void SetRenderStates(const RenderStatePair* table, int count) {
    platform::Device3D* device = G().device.get();
    if (!device || !table) return;
    for (int i = 0; i < count; ++i) device->SetRenderState(table[i].type, table[i].value);
}

void SetTextureStageStates(DWORD stage, const TextureStagePair* table, int count) {
    platform::Device3D* device = G().device.get();
    if (!device || !table) return;
    for (int i = 0; i < count; ++i) device->SetTextureStageState(stage, table[i].type, table[i].value);
}

platform::Device3D* GetDevice3D() { return G().device.get(); }
const D3DCAPS8& GetDeviceCaps() { return G().caps; }
D3DFORMAT GetProbeAdapterFormat() { return G().probeAdapterFormat; }
DWORD GetClearFlags() { return G().clearFlags; }

HRESULT CheckTextureFormat(D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage, D3DRESOURCETYPE resourceType,
                           D3DFORMAT format) {
    GraphicsDeviceState& g = G();
    if (!g.direct3D) return D3DERR_INVALIDCALL;
    return g.direct3D->CheckDeviceFormat(type, adapterFormat, usage, resourceType, format);
}

HRESULT SetDeviceTexture(DWORD stage, platform::GpuTexture* texture) {
    platform::Device3D* device = G().device.get();
    return device ? device->SetTexture(stage, texture) : D3DERR_INVALIDCALL;
}

void ForgetDeviceTexture(const platform::GpuTexture* texture) {
    platform::Device3D* device = G().device.get();
    if (!device || !texture) return;
    for (DWORD stage = 0; stage < static_cast<DWORD>(kTextureStageCount); ++stage)
        if (device->GetTexture(stage) == texture) device->SetTexture(stage, nullptr);
}

HRESULT CreateDeviceIndexBuffer(uint32_t length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                std::unique_ptr<platform::GpuIndexBuffer>* out) {
    platform::Device3D* device = G().device.get();
    return device ? device->CreateIndexBuffer(length, usage, format, pool, out) : D3DERR_INVALIDCALL;
}

HRESULT CreateDeviceVertexBuffer(uint32_t length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                 std::unique_ptr<platform::GpuVertexBuffer>* out) {
    platform::Device3D* device = G().device.get();
    return device ? device->CreateVertexBuffer(length, usage, fvf, pool, out) : D3DERR_INVALIDCALL;
}

HRESULT CreateDeviceVertexShader(const DWORD* declaration, const DWORD* function, uint32_t functionBytes,
                                 DWORD* handle, DWORD usage) {
    platform::Device3D* device = G().device.get();
    return device ? device->CreateVertexShader(declaration, function, functionBytes, handle, usage)
                  : D3DERR_INVALIDCALL;
}

HRESULT DeleteDeviceVertexShader(DWORD handle) {
    // A shader deleted after its engine is gone finds no device rather than a dead one.
    GraphicsState* graphics = CurrentScope<GraphicsState>::Get();
    platform::Device3D* device = graphics ? graphics->device.device.get() : nullptr;
    return device ? device->DeleteVertexShader(handle) : D3DERR_INVALIDCALL;
}

int ReadBackBuffer(std::vector<uint32_t>* pixels, int* width, int* height) {
    platform::Device3D* device = G().device.get();
    if (!device || device->ReadBackBuffer(pixels, width, height) < 0) return -1;
    return 0;
}

void SetDirect3DFactory(std::function<std::unique_ptr<platform::Direct3D>()> factory) {
    G().factory = std::move(factory);
}

void SetMaxTextureSize(uint32_t size) {
    GraphicsDeviceState& g = G();
    g.maxTextureSize = size;
    g.backendTextureSizeLimit.reset();
    g.backendTextureSizeLimit.emplace(size);
    ApplyTextureSizeLimit();
}
