/*
 * Owns the Direct3D interface and its device, and takes each frame from comparison through
 * clearing to presenting. BeginFrame builds a signature of what is about to be drawn, compares it
 * with that of the last frame drawn, and then skips the frame, limits it to a damaged rectangle or
 * draws it whole; EndFrame presents accordingly. Create has to succeed before frames can run. A
 * lost device or a mode switch goes through releasing the resources, resetting the device and
 * restoring them, in that order. The free functions at the end forward to the running engine's
 * device.
 */
#include "graphics/Device.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/AppServices.h"
#include "graphics/DeviceResource.h"
#include "graphics/Renderer.h"
#include "platform/ErrorLog.h"
#include "platform/GlDevice.h"
#include "platform/Math.h"

// Two triangles for a quad with corners 0 and 1 along one edge and 2 and 3 along the opposite one.
// They share the edge 1-2, and the second runs 2, 1, 3 so that it winds the same way as the first.
const uint16_t QuadIndexTable[6] = {0, 1, 2, 2, 1, 3};

GraphicsDevice::GraphicsDevice(ResourceRegistry& resources, RendererList& renderers)
    : resources_(resources), renderers_(renderers) {}

// Starts again from the caps as read, so that a raised or lifted limit takes effect; clamping
// caps_ in place could only shrink it. With a device maximum of 16384, a limit of 2048 gives 2048
// and a later limit of 0, meaning none, gives 16384 again.
void GraphicsDevice::ApplyTextureSizeLimit() {
    caps_ = capsAsRead_;
    if (maxTextureSize_) {
        caps_.MaxTextureWidth = std::min(caps_.MaxTextureWidth, maxTextureSize_);
        caps_.MaxTextureHeight = std::min(caps_.MaxTextureHeight, maxTextureSize_);
    }
}

void GraphicsDevice::ReadCaps() {
    // Zeroed first, so a query that writes nothing leaves zero caps instead of those of an earlier
    // read. Zero caps make Create choose software vertex processing.
    capsAsRead_ = {};
    direct3D_->GetDeviceCaps(D3DDEVTYPE_HAL, &capsAsRead_);
    ApplyTextureSizeLimit();
}

// Returns 0, or a failure code with errorText_ set. The interface comes first because the window
// rectangle, the desktop format and the caps are asked of it, and the flags and present parameters
// have to be complete before CreateDevice takes them.
int GraphicsDevice::Create(platform::Window* window, unsigned mode, int width, int height, D3DFORMAT backBufferFormat,
                           D3DFORMAT depthFormat) {
    window_ = window;
    direct3D_ = factory_ ? factory_() : platform::CreateGlDirect3D();
    if (!direct3D_) {
        platform::LogError("graphics device: no Direct3D interface");
        errorText_ = LoadResText(1);
        return kDeviceCreateFailed;
    }
    // Read before any mode switch made here, so that a start in full screen still knows which
    // rectangle ChangeDisplayMode has to give back to the window.
    savedWindowRect_ = direct3D_->GetWindowRect(window);
    // A failed query gives D3DFMT_UNKNOWN, which passes this test; only a desktop known to be
    // 24-bit is refused.
    if (DesktopFormat() == D3DFMT_R8G8B8) {
        platform::LogError("graphics device: the desktop is in 24-bit colour, which is not supported");
        errorText_ = LoadResText(2);
        return kDeviceCreateFailed;
    }

    std::memset(&presentParams_, 0, sizeof presentParams_);
    // Clamped before the cast, since -1 would otherwise become a width of 4294967295.
    presentParams_.BackBufferWidth = static_cast<uint32_t>(std::max(width, 0));
    presentParams_.BackBufferHeight = static_cast<uint32_t>(std::max(height, 0));
    presentParams_.BackBufferCount = 1;
    presentParams_.MultiSampleType = D3DMULTISAMPLE_NONE;
    presentParams_.EnableAutoDepthStencil = 1;
    presentParams_.AutoDepthStencilFormat = depthFormat;
    presentParams_.FullScreen_RefreshRateInHz = 0;
    SetPresentParameters(mode, backBufferFormat);

    clearFlags_ = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER;
    // Direct3D rejects a stencil clear on a depth buffer without stencil bits, so the flag is
    // added only for these formats, which have them.
    if (depthFormat == D3DFMT_D15S1 || depthFormat == D3DFMT_D24S8 || depthFormat == D3DFMT_D24X4S4)
        clearFlags_ |= D3DCLEAR_STENCIL;

    ReadCaps();
    DWORD flags;
    if (caps_.VertexShaderVersion >= D3DVS_VERSION(1, 1)) {
        flags = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED;
        hardwareVertexShader_ = 1;
    } else {
        flags = D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED;
        hardwareVertexShader_ = 0;
    }

    HRESULT hr = direct3D_->CreateDevice(D3DDEVTYPE_HAL, window, flags, &presentParams_, &device_);
    if (hr < 0 || !device_) {
        // The reference device is the second try, with the same flags and parameters.
        hr = direct3D_->CreateDevice(D3DDEVTYPE_REF, window, flags, &presentParams_, &device_);
        if (hr < 0 || !device_) {
            device_.reset();
            platform::LogError("graphics device: creating the %dx%d device failed (result 0x%08x)", width, height,
                               static_cast<unsigned>(hr));
            errorText_ = LoadResText(3);
            // A call that reports success but hands over no device must not look like success to
            // the caller, so it is turned into a negative code.
            return hr < 0 ? hr : D3DERR_NOTAVAILABLE;
        }
    }
    // The size limits are only known once a device exists.
    ReadCaps();

    probeAdapterFormat_ = backBufferFormat;
    resourcesReleased_ = false;
    // Comes last, so that the resources are told of the creation with the device, the caps and the
    // probe format already in place.
    resources_.CreatedAll();
    return 0;
}

void GraphicsDevice::Release() {
    if (!device_) {
        // Creation failed or never ran: nothing was made that could be released.
        direct3D_.reset();
        return;
    }
    // Callbacks and resources go while the device still exists, and the device goes before the
    // interface it came from. The callback list is emptied, so a device created later does not run
    // old callbacks when it is released.
    for (auto callback : shutdownCallbacks_) callback();
    resources_.ReleaseAll();
    shutdownCallbacks_.clear();
    resourcesReleased_ = false;
    device_.reset();
    direct3D_.reset();
}

// Builds the coming frame's signature in current_ and compares it with last_. Returns kNone, kSome
// with the rectangle in damage_, or kAll; kAll is the starting answer, so whatever cannot be
// compared is drawn whole.
GraphicsDevice::FrameChange GraphicsDevice::CompareFrame(int r, int g, int b) {
    FrameSignature& now = current_;
    now.Reset();
    // Masked as D3DCOLOR_XRGB masks the same values in BeginFrame: red 256 and red 0 clear to the
    // same colour and so must sign alike.
    const int colour[] = {r & 0xFF, g & 0xFF, b & 0xFF};
    now.AddValue(colour);
    now.AddValue(clearFlags_);
    now.AddDeviceStates(*device_);
    // When this is false the frame is drawn whole, and so is the next one, because haveSignature_
    // takes this answer below.
    const bool signable = renderers_.SignAll(now);
    const bool comparable = signable && haveSignature_ && !presentForced_;
    FrameChange change = FrameChange::kAll;
    if (comparable && now.Value() == last_.Value()) {
        change = FrameChange::kNone;
    } else if (comparable && now.GlobalValue() == last_.GlobalValue() &&
               now.Items().size() == last_.Items().size()) {
        // The same states and the same number of items: only the items that differ, where
        // they were and where they are now, need drawing again.
        const int width = static_cast<int>(presentParams_.BackBufferWidth);
        const int height = static_cast<int>(presentParams_.BackBufferHeight);
        // Starts inside out, so that the first rectangle added sets all four edges. On an 800x600
        // buffer it begins as 800, 600, 0, 0, and adding 10, 20, 50, 60 leaves exactly 10, 20, 50,
        // 60. With nothing added it stays empty.
        FrameRect d{width, height, 0, 0};
        // Grows the one bounding box by a rectangle clipped to the buffer: at 800x600, -20, 5, 30,
        // 900 counts as 0, 5, 30, 600. Two small changes in opposite corners therefore damage
        // nearly the whole screen.
        auto add = [&](const FrameRect& rect) {
            d.left = std::min(d.left, std::max(rect.left, 0));
            d.top = std::min(d.top, std::max(rect.top, 0));
            d.right = std::max(d.right, std::min(rect.right, width));
            d.bottom = std::max(d.bottom, std::min(rect.bottom, height));
        };
        // Items are paired by their place in the list, so two items that swap places both count as
        // changed.
        for (size_t i = 0; i < now.Items().size(); ++i) {
            const FrameItem& a = now.Items()[i];
            const FrameItem& was = last_.Items()[i];
            if (a.hash == was.hash && std::memcmp(&a.rect, &was.rect, sizeof a.rect) == 0) continue;
            // A text label that only had glyphs written: where they went.
            FrameRect written;
            if (FrameSignature::TextureDamage(a, was, written)) {
                // The written part stands in for the item's whole rectangles; when it is empty the
                // item adds no damage.
                if (written.right > written.left && written.bottom > written.top) add(written);
                continue;
            }
            // Empty rectangles are left out, as their corners would still stretch the box: an
            // empty one at 0, 0 would pull its left and top edges to 0.
            if (a.rect.right > a.rect.left && a.rect.bottom > a.rect.top) add(a.rect);
            if (was.rect.right > was.rect.left && was.rect.bottom > was.rect.top) add(was.rect);
        }
        // Items that moved outside the screen change nothing that shows.
        if (d.right <= d.left || d.bottom <= d.top) {
            change = FrameChange::kNone;
        } else if (static_cast<int64_t>(d.right - d.left) * (d.bottom - d.top) <
                   static_cast<int64_t>(width) * height) {
            change = FrameChange::kSome;
            damage_ = d;
        }
    }
    // A skipped frame leaves last_ alone, so the next one is compared with the frame last drawn
    // and not with one that was never shown. The force flag is spent here; a later failure to
    // clear, begin the scene or present sets it again.
    if (change != FrameChange::kNone) {
        haveSignature_ = signable;
        std::swap(last_, current_);
        presentForced_ = false;
    }
    return change;
}

// Gets the device back if needed, decides how much to draw, then clears and opens the scene. A
// negative result means no frame. A skipped frame also returns 0, so the caller tells it apart by
// IsFrameSkipped.
int GraphicsDevice::BeginFrame(int r, int g, int b) {
    frameSkipped_ = false;
    if (!device_) return D3DERR_INVALIDCALL;
    if (scissored_) {  // a frame that never reached EndFrame
        device_->SetScissorRect(nullptr);
        scissored_ = false;
    }
    HRESULT hr = device_->TestCooperativeLevel();
    // A device that is still lost cannot be reset yet, so the frame is given up and the next call
    // asks again. Once a reset is possible it is done here and this same frame goes on.
    if (hr == D3DERR_DEVICELOST) return hr;
    if (hr == D3DERR_DEVICENOTRESET) {
        int reset = Reset();
        if (reset < 0) return reset;
    } else if (hr < 0) {
        return hr;
    }
    // Asked before the comparison, because an unchanged frame still has to be drawn when its
    // picture is gone.
    if (device_->TakePictureLost()) presentForced_ = true;
    if (frameSkipping_) {
        const FrameChange change = CompareFrame(r, g, b);
        if (change == FrameChange::kNone) {
            frameSkipped_ = true;
            ++framesSkipped_;
            return 0;
        }
        if (change == FrameChange::kSome) {
            const int rect[] = {damage_.left, damage_.top, damage_.right, damage_.bottom};
            // The limit is in place before anything is cleared or drawn. If the device refuses it,
            // scissored_ stays false and the frame is drawn and presented whole.
            scissored_ = device_->SetScissorRect(rect) >= 0;
        }
    }
    hr = device_->Clear(clearFlags_,
                        D3DCOLOR_XRGB(static_cast<uint32_t>(r), static_cast<uint32_t>(g), static_cast<uint32_t>(b)),
                        1.0f, 0);
    // CompareFrame has already stored this frame as drawn. Without the force, an equal next frame
    // would be skipped although this one never reached the screen.
    if (hr < 0) {
        presentForced_ = true;
        return hr;
    }
    hr = device_->BeginScene();
    if (hr < 0) presentForced_ = true;
    return hr;
}

// Closes the scene and presents the damaged rectangle or the whole buffer; a skipped frame has no
// open scene and no present. The result is 0 in every case, and a failed present shows only in the
// next frame being forced.
int GraphicsDevice::EndFrame() {
    if (frameSkipped_) {
        frameSkipped_ = false;
        return 0;
    }
    if (device_) {
        device_->EndScene();
        const int rect[] = {damage_.left, damage_.top, damage_.right, damage_.bottom};
        if (device_->PresentRegion(scissored_ ? rect : nullptr) < 0) presentForced_ = true;
        ++framesPresented_;
        if (scissored_) device_->SetScissorRect(nullptr);
    }
    scissored_ = false;
    return 0;
}

void GraphicsDevice::SetFrameSkipping(bool on) {
    frameSkipping_ = on;
    // No signatures are taken while skipping is off, so last_ may be long out of date when it is
    // turned on; the forced frame replaces it.
    presentForced_ = true;
}

// Direct3D refuses a reset while default-pool resources exist, so they are released first. After a
// failed reset they stay released until a later one succeeds.
int GraphicsDevice::Reset() {
    if (!device_) return D3DERR_INVALIDCALL;
    ScopedLock lock(deviceLock_);
    ReleaseResources();
    // Asks for the desktop format again in window mode, as it may have changed since the last
    // reset.
    SetPresentParameters(displayMode_, presentFormat_);
    presentForced_ = true;
    HRESULT hr = device_->Reset(presentParams_);
    if (hr < 0) return hr;
    RestoreResources();
    return 0;
}

// Follows the order of Reset, with the new mode. If the reset fails, the new mode is already
// stored, so a later Reset tries that mode and not the old one.
int GraphicsDevice::ChangeDisplayMode(unsigned mode) {
    if (!device_) return D3DERR_INVALIDCALL;
    ScopedLock lock(deviceLock_);
    ReleaseResources();
    // Saved only when leaving window mode, since between two full-screen modes it would record the
    // full-screen rectangle. This must precede SetPresentParameters, which overwrites
    // displayMode_.
    if (mode != DISPLAY_WINDOW && displayMode_ == DISPLAY_WINDOW)
        savedWindowRect_ = direct3D_->GetWindowRect(window_);
    SetPresentParameters(mode, presentFormat_);
    presentForced_ = true;
    HRESULT hr = device_->Reset(presentParams_);
    if (hr < 0) return hr;
    if (mode == DISPLAY_WINDOW) direct3D_->SetWindowRect(window_, savedWindowRect_);
    RestoreResources();
    return 0;
}

// Fills in only the parts of presentParams_ that depend on the mode; the device sees them at the
// next creation or reset. In window mode `format` is ignored and the back buffer takes the
// desktop's format.
int GraphicsDevice::SetPresentParameters(unsigned mode, D3DFORMAT format) {
    D3DPRESENT_PARAMETERS& p = presentParams_;
    switch (mode) {
        case DISPLAY_FULLSCREEN:
        case DISPLAY_FULLSCREEN_NOVSYNC:
        case DISPLAY_FULLSCREEN_COPY:
            p.Windowed = 0;
            p.BackBufferFormat = format;
            p.SwapEffect = mode == DISPLAY_FULLSCREEN_COPY ? D3DSWAPEFFECT_COPY : D3DSWAPEFFECT_DISCARD;
            p.FullScreen_PresentationInterval =
                mode == DISPLAY_FULLSCREEN_NOVSYNC ? D3DPRESENT_INTERVAL_IMMEDIATE : D3DPRESENT_INTERVAL_DEFAULT;
            presentFormat_ = format;
            fullScreen_ = 1;
            break;
        case DISPLAY_WINDOW:
            p.Windowed = 1;
            p.BackBufferFormat = DesktopFormat();
            p.SwapEffect = D3DSWAPEFFECT_DISCARD;
            // Direct3D 8 accepts only the default interval, which is 0, for a windowed device.
            p.FullScreen_PresentationInterval = 0;
            presentFormat_ = p.BackBufferFormat;
            fullScreen_ = 0;
            break;
        default:
            presentFormat_ = format;
            break;
    }
    displayMode_ = static_cast<uint8_t>(mode);
    return 1;
}

// The flag lets a failed reset be tried again without telling the resources twice that they are
// lost.
void GraphicsDevice::ReleaseResources() {
    if (resourcesReleased_) return;
    resourcesReleased_ = true;
    resources_.LoseAll();
}

void GraphicsDevice::RestoreResources() {
    resourcesReleased_ = false;
    resources_.ResetAll();
    // A reset puts the device's transforms back to their defaults, so the kept projection has to
    // be sent again.
    SetProjectionMatrix(&projection_);
}

D3DFORMAT GraphicsDevice::DesktopFormat() const {
    if (!direct3D_) return D3DFMT_UNKNOWN;
    D3DDISPLAYMODE mode{};
    if (direct3D_->GetAdapterDisplayMode(&mode) < 0) return D3DFMT_UNKNOWN;
    return mode.Format;
}

void GraphicsDevice::AddShutdownCallback(void (*callback)()) {
    if (callback) shutdownCallbacks_.push_back(callback);
}

void GraphicsDevice::SetProjectionMatrix(const D3DMATRIX* matrix) {
    if (!matrix) return;
    // RestoreResources passes projection_ itself, which needs no copy. The matrix is kept even
    // without a device.
    if (matrix != &projection_) projection_ = *matrix;
    if (device_) device_->SetTransform(D3DTS_PROJECTION, projection_);
}

void GraphicsDevice::SetViewMatrix(const D3DMATRIX* matrix) {
    if (!matrix) return;
    if (device_) device_->SetTransform(D3DTS_VIEW, *matrix);
    view_ = *matrix;
    // Worked out at each change, so the inverse matches view_ whenever it is read.
    platform::MatrixInverse(&inverseView_, nullptr, view_);
}

void GraphicsDevice::SetOrtho2D(float width, float height, float zNear, float zFar) {
    D3DMATRIX projection = platform::MatrixOrthoLH(width, height, zNear, zFar);
    SetProjectionMatrix(&projection);
    // Each group of four is a plane a, b, c, d. For the four side planes a point is inside where
    // a*x + b*y + c*z + d is at least 0: a width of 800 gives x + 400 and -x + 400, which keeps x
    // from -400 to 400.
    const float planes[24] = {
        0, 0, 1, zNear,  0, 0, -1, zFar,  1, 0, 0, width * 0.5f,
        -1, 0, 0, width * 0.5f, 0, -1, 0, height * 0.5f, 0, 1, 0, height * 0.5f,
    };
    std::memcpy(clipPlanes_, planes, sizeof planes);
}

void GraphicsDevice::SetRenderStates(const RenderStatePair* table, int count) {
    if (!device_ || !table) return;
    for (int i = 0; i < count; ++i) device_->SetRenderState(table[i].type, table[i].value);
}

void GraphicsDevice::SetTextureStageStates(DWORD stage, const TextureStagePair* table, int count) {
    if (!device_ || !table) return;
    for (int i = 0; i < count; ++i) device_->SetTextureStageState(stage, table[i].type, table[i].value);
}

HRESULT GraphicsDevice::CheckTextureFormat(D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                           D3DRESOURCETYPE resourceType, D3DFORMAT format) const {
    if (!direct3D_) return D3DERR_INVALIDCALL;
    return direct3D_->CheckDeviceFormat(type, adapterFormat, usage, resourceType, format);
}

HRESULT GraphicsDevice::SetTexture(DWORD stage, platform::GpuTexture* texture) {
    return device_ ? device_->SetTexture(stage, texture) : D3DERR_INVALIDCALL;
}

// Unbinds a texture that is about to go, so that no stage keeps pointing at it. It may be bound to
// several stages, so the loop does not stop at the first match.
void GraphicsDevice::ForgetTexture(const platform::GpuTexture* texture) {
    if (!device_ || !texture) return;
    for (DWORD stage = 0; stage < static_cast<DWORD>(kTextureStageCount); ++stage)
        if (device_->GetTexture(stage) == texture) device_->SetTexture(stage, nullptr);
}

// Without a device this and the other creation calls return D3DERR_INVALIDCALL and leave the
// output untouched.
HRESULT GraphicsDevice::CreateIndexBuffer(uint32_t length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                          std::unique_ptr<platform::GpuIndexBuffer>* out) {
    return device_ ? device_->CreateIndexBuffer(length, usage, format, pool, out) : D3DERR_INVALIDCALL;
}

HRESULT GraphicsDevice::CreateVertexBuffer(uint32_t length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                           std::unique_ptr<platform::GpuVertexBuffer>* out) {
    return device_ ? device_->CreateVertexBuffer(length, usage, fvf, pool, out) : D3DERR_INVALIDCALL;
}

HRESULT GraphicsDevice::CreateVertexShader(const DWORD* declaration, const DWORD* function, uint32_t functionBytes,
                                           DWORD* handle, DWORD usage) {
    return device_ ? device_->CreateVertexShader(declaration, function, functionBytes, handle, usage)
                   : D3DERR_INVALIDCALL;
}

HRESULT GraphicsDevice::DeleteVertexShader(DWORD handle) {
    return device_ ? device_->DeleteVertexShader(handle) : D3DERR_INVALIDCALL;
}

// A missing device and every device error come back as the same -1.
int GraphicsDevice::ReadBackBuffer(std::vector<uint32_t>* pixels, int* width, int* height) {
    if (!device_ || device_->ReadBackBuffer(pixels, width, height) < 0) return -1;
    return 0;
}

void GraphicsDevice::SetDirect3DFactory(std::function<std::unique_ptr<platform::Direct3D>()> factory) {
    factory_ = std::move(factory);
}

// Works before and after creation: caps_ is clamped at once, and ReadCaps applies the limit again
// whenever it reads. The earlier backend limit is dropped before the new one is made, so the two
// never overlap.
void GraphicsDevice::SetMaxTextureSize(uint32_t size) {
    maxTextureSize_ = size;
    backendTextureSizeLimit_.reset();
    backendTextureSizeLimit_.emplace(size);
    ApplyTextureSizeLimit();
}

// The module functions: the running engine's device.

int CreateGraphicsDevice(platform::Window* window, unsigned mode, int width, int height, D3DFORMAT backBufferFormat,
                         D3DFORMAT depthFormat) {
    return GetGraphicsDevice().Create(window, mode, width, height, backBufferFormat, depthFormat);
}

void ReleaseGraphicsDevice() { GetGraphicsDevice().Release(); }
int BeginFrame(int r, int g, int b) { return GetGraphicsDevice().BeginFrame(r, g, b); }
int EndFrame() { return GetGraphicsDevice().EndFrame(); }
void SetFrameSkipping(bool on) { GetGraphicsDevice().SetFrameSkipping(on); }
void ForceNextPresent() { GetGraphicsDevice().ForceNextPresent(); }
bool IsFrameSkipped() { return GetGraphicsDevice().IsFrameSkipped(); }
uint64_t GetPresentedFrameCount() { return GetGraphicsDevice().PresentedFrameCount(); }
uint64_t GetSkippedFrameCount() { return GetGraphicsDevice().SkippedFrameCount(); }
int ResetDevice() { return GetGraphicsDevice().Reset(); }
int ChangeDisplayMode(unsigned mode) { return GetGraphicsDevice().ChangeDisplayMode(mode); }
int SetPresentParameters(unsigned mode, D3DFORMAT format) { return GetGraphicsDevice().SetPresentParameters(mode, format); }
void ReleaseDeviceResources() { GetGraphicsDevice().ReleaseResources(); }
void RestoreDeviceResources() { GetGraphicsDevice().RestoreResources(); }
const char* GetGraphicsErrorText() { return GetGraphicsDevice().ErrorText(); }
D3DFORMAT GetDesktopFormat() { return GetGraphicsDevice().DesktopFormat(); }
int HasHardwareVertexShader() { return GetGraphicsDevice().HasHardwareVertexShader(); }
int IsFullScreen() { return GetGraphicsDevice().IsFullScreen(); }
unsigned GetDisplayMode() { return GetGraphicsDevice().Mode(); }
void AddShutdownCallback(void (*callback)()) { GetGraphicsDevice().AddShutdownCallback(callback); }

void SetProjectionMatrix(const D3DMATRIX* matrix) { GetGraphicsDevice().SetProjectionMatrix(matrix); }
const D3DMATRIX* GetProjectionMatrix() { return GetGraphicsDevice().ProjectionMatrix(); }
void SetViewMatrix(const D3DMATRIX* matrix) { GetGraphicsDevice().SetViewMatrix(matrix); }
const D3DMATRIX* GetViewMatrix() { return GetGraphicsDevice().ViewMatrix(); }
const D3DMATRIX* GetInverseViewMatrix() { return GetGraphicsDevice().InverseViewMatrix(); }
void SetOrtho2D(float width, float height, float zNear, float zFar) {
    GetGraphicsDevice().SetOrtho2D(width, height, zNear, zFar);
}
const float* GetClipPlanes() { return GetGraphicsDevice().ClipPlanes(); }
void SetRenderStates(const RenderStatePair* table, int count) { GetGraphicsDevice().SetRenderStates(table, count); }
void SetTextureStageStates(DWORD stage, const TextureStagePair* table, int count) {
    GetGraphicsDevice().SetTextureStageStates(stage, table, count);
}

platform::Device3D* GetDevice3D() { return GetGraphicsDevice().Device(); }
const D3DCAPS8& GetDeviceCaps() { return GetGraphicsDevice().Caps(); }
D3DFORMAT GetProbeAdapterFormat() { return GetGraphicsDevice().ProbeAdapterFormat(); }
DWORD GetClearFlags() { return GetGraphicsDevice().ClearFlags(); }

HRESULT CheckTextureFormat(D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage, D3DRESOURCETYPE resourceType,
                           D3DFORMAT format) {
    return GetGraphicsDevice().CheckTextureFormat(type, adapterFormat, usage, resourceType, format);
}

HRESULT SetDeviceTexture(DWORD stage, platform::GpuTexture* texture) {
    return GetGraphicsDevice().SetTexture(stage, texture);
}

void ForgetDeviceTexture(const platform::GpuTexture* texture) { GetGraphicsDevice().ForgetTexture(texture); }

HRESULT CreateDeviceIndexBuffer(uint32_t length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                std::unique_ptr<platform::GpuIndexBuffer>* out) {
    return GetGraphicsDevice().CreateIndexBuffer(length, usage, format, pool, out);
}

HRESULT CreateDeviceVertexBuffer(uint32_t length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                 std::unique_ptr<platform::GpuVertexBuffer>* out) {
    return GetGraphicsDevice().CreateVertexBuffer(length, usage, fvf, pool, out);
}

HRESULT CreateDeviceVertexShader(const DWORD* declaration, const DWORD* function, uint32_t functionBytes,
                                 DWORD* handle, DWORD usage) {
    return GetGraphicsDevice().CreateVertexShader(declaration, function, functionBytes, handle, usage);
}

HRESULT DeleteDeviceVertexShader(DWORD handle) {
    // A shader deleted after its engine is gone finds no device rather than a dead one.
    GraphicsDevice* device = FindGraphicsDevice();
    return device ? device->DeleteVertexShader(handle) : D3DERR_INVALIDCALL;
}

int ReadBackBuffer(std::vector<uint32_t>* pixels, int* width, int* height) {
    return GetGraphicsDevice().ReadBackBuffer(pixels, width, height);
}

// Has to be called before CreateGraphicsDevice, which is where the factory runs; a device that
// already exists is not replaced.
void SetDirect3DFactory(std::function<std::unique_ptr<platform::Direct3D>()> factory) {
    GetGraphicsDevice().SetDirect3DFactory(std::move(factory));
}

void SetMaxTextureSize(uint32_t size) { GetGraphicsDevice().SetMaxTextureSize(size); }
