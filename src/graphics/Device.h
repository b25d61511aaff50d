#pragma once

// The one graphics device of the program and the module functions around it: creation,
// display modes, loss and reset, frames, the kept matrices and the state tables.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Locks.h"
#include "graphics/FrameSignature.h"
#include "platform/Device3D.h"
#include "platform/DeviceTesting.h"

class RendererList;
class ResourceRegistry;

enum DisplayMode : uint8_t {
    DISPLAY_FULLSCREEN = 0,
    DISPLAY_FULLSCREEN_NOVSYNC = 1,
    DISPLAY_FULLSCREEN_COPY = 2,
    DISPLAY_WINDOW = 3,
};

struct RenderStatePair {
    D3DRENDERSTATETYPE type;
    DWORD value;
};
struct TextureStagePair {
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
};

// Creation failure: no adapter, a 24-bit desktop, or no device of either type.
constexpr int kDeviceCreateFailed = static_cast<int>(0x82000001u);

// Two triangles over a quad given top-left, top-right, bottom-left, bottom-right.
extern const uint16_t QuadIndexTable[6];

// The device and what it keeps: the adapter and the device, the present parameters and the
// display mode, the capabilities, the kept matrices and clip planes, the shutdown callbacks,
// and the frame skipping with the signatures of the frame in progress and the one last
// presented. It broadcasts its life to the resource registry and signs the renderer list's
// frames.
class GraphicsDevice {
public:
    GraphicsDevice(ResourceRegistry& resources, RendererList& renderers);
    GraphicsDevice(const GraphicsDevice&) = delete;
    GraphicsDevice& operator=(const GraphicsDevice&) = delete;

    // Makes the device on `window`. 0, kDeviceCreateFailed (no adapter or a 24-bit desktop)
    // or the device-creation result; ErrorText then says why.
    int Create(platform::Window* window, unsigned mode, int width, int height, D3DFORMAT backBufferFormat,
               D3DFORMAT depthFormat);
    // Shutdown callbacks, then every member of the resource registry released, then the
    // device and adapter released. Does nothing when no adapter was made.
    void Release();
    // Resets a device that needs it, clears to (r, g, b) and begins the scene. Negative: draw
    // nothing this frame.
    int BeginFrame(int r, int g, int b);
    // Ends the scene and presents; always 0.
    int EndFrame();
    // See the module function SetFrameSkipping.
    void SetFrameSkipping(bool on);
    void ForceNextPresent() { presentForced_ = true; }
    bool IsFrameSkipped() const { return frameSkipped_; }
    uint64_t PresentedFrameCount() const { return framesPresented_; }
    uint64_t SkippedFrameCount() const { return framesSkipped_; }
    // Reset in the current mode: 0 or the failing result (resources then stay released).
    int Reset();
    // Reset into another display mode: 0 or the failing result.
    int ChangeDisplayMode(unsigned mode);
    // Fills the mode-dependent present parameters; always 1.
    int SetPresentParameters(unsigned mode, D3DFORMAT format);
    // Device-loss broadcast to every member of the resource registry.
    void ReleaseResources();
    // Reset broadcast to every member of the resource registry, then the kept projection.
    void RestoreResources();
    // The last failure text (CP932), "" when none.
    const char* ErrorText() const { return errorText_.c_str(); }
    // The desktop's format; D3DFMT_UNKNOWN without an adapter.
    D3DFORMAT DesktopFormat() const;
    int HasHardwareVertexShader() const { return hardwareVertexShader_; }
    int IsFullScreen() const { return fullScreen_; }
    // The current display mode as last requested.
    unsigned Mode() const { return displayMode_; }
    // Appended to the callbacks run first by Release; null is ignored.
    void AddShutdownCallback(void (*callback)());

    void SetProjectionMatrix(const D3DMATRIX* matrix);
    const D3DMATRIX* ProjectionMatrix() const { return &projection_; }
    // Keeps the view and its inverse.
    void SetViewMatrix(const D3DMATRIX* matrix);
    const D3DMATRIX* ViewMatrix() const { return &view_; }
    const D3DMATRIX* InverseViewMatrix() const { return &inverseView_; }
    // Orthographic projection of a width x height screen and its six clip planes.
    void SetOrtho2D(float width, float height, float zNear, float zFar);
    // Six planes of {a, b, c, d}.
    const float* ClipPlanes() const { return clipPlanes_; }
    // Applies the pairs in order; a count of 0 or less sets nothing.
    void SetRenderStates(const RenderStatePair* table, int count);
    void SetTextureStageStates(DWORD stage, const TextureStagePair* table, int count);

    // The device that the draw side issues its calls on; null without a device.
    platform::Device3D* Device() const { return device_.get(); }
    // The capabilities read at creation (max texture size among them).
    const D3DCAPS8& Caps() const { return caps_; }
    // The back-buffer format given at creation (the adapter format of the texture probe).
    D3DFORMAT ProbeAdapterFormat() const { return probeAdapterFormat_; }
    // The clear flags chosen at creation.
    DWORD ClearFlags() const { return clearFlags_; }

    // Forwarding for the resource code: results as the device gives them, or
    // D3DERR_INVALIDCALL without an adapter or device.
    HRESULT CheckTextureFormat(D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage, D3DRESOURCETYPE resourceType,
                               D3DFORMAT format) const;
    HRESULT SetTexture(DWORD stage, platform::GpuTexture* texture);
    // Unbinds `texture` from every stage that holds it.
    void ForgetTexture(const platform::GpuTexture* texture);
    HRESULT CreateIndexBuffer(uint32_t length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              std::unique_ptr<platform::GpuIndexBuffer>* out);
    HRESULT CreateVertexBuffer(uint32_t length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               std::unique_ptr<platform::GpuVertexBuffer>* out);
    HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, uint32_t functionBytes,
                               DWORD* handle, DWORD usage);
    HRESULT DeleteVertexShader(DWORD handle);
    // The back buffer as 0xAARRGGBB pixels, top row first; 0, or -1 without a device.
    int ReadBackBuffer(std::vector<uint32_t>* pixels, int* width, int* height);

    // Test hooks: see SetDirect3DFactory and SetMaxTextureSize.
    void SetDirect3DFactory(std::function<std::unique_ptr<platform::Direct3D>()> factory);
    void SetMaxTextureSize(uint32_t size);

private:
    enum class FrameChange { kNone, kSome, kAll };

    // How the frame about to be drawn differs from the picture last presented; for kSome,
    // damage_ is the rectangle outside which the two are equal.
    FrameChange CompareFrame(int r, int g, int b);
    void ApplyTextureSizeLimit();
    void ReadCaps();

    ResourceRegistry& resources_;
    RendererList& renderers_;

    std::unique_ptr<platform::Direct3D> direct3D_;
    std::unique_ptr<platform::Device3D> device_;
    platform::Window* window_ = nullptr;
    platform::WindowRect savedWindowRect_;
    D3DPRESENT_PARAMETERS presentParams_{};
    uint8_t displayMode_ = DISPLAY_WINDOW;
    D3DFORMAT presentFormat_ = D3DFMT_UNKNOWN;
    D3DFORMAT probeAdapterFormat_ = D3DFMT_UNKNOWN;
    int fullScreen_ = 0;
    int hardwareVertexShader_ = 0;
    DWORD clearFlags_ = 0;
    D3DCAPS8 caps_{};
    D3DCAPS8 capsAsRead_{};
    std::string errorText_;
    CriticalSection deviceLock_;
    std::vector<void (*)()> shutdownCallbacks_;
    D3DMATRIX projection_{};
    D3DMATRIX view_{};
    D3DMATRIX inverseView_{};
    float clipPlanes_[24] = {};
    // Set between a loss broadcast and the next reset broadcast, so that a reset that
    // fails and is tried again does not release the same resources twice.
    bool resourcesReleased_ = false;
    // Makes the adapter; null makes the OpenGL one.
    std::function<std::unique_ptr<platform::Direct3D>()> factory_;
    uint32_t maxTextureSize_ = 0;
    // The backend's own limit while a test has set one; the limit before comes back when
    // this device goes.
    std::optional<platform::ScopedMaxTextureSizeLimit> backendTextureSizeLimit_;
    // Frames whose picture cannot differ from the last one presented are neither cleared,
    // drawn nor presented (while skipping is on).
    bool frameSkipping_ = false;
    bool presentForced_ = true;   // the next frame presents whatever it submits
    bool haveSignature_ = false;  // last_ belongs to the picture last presented
    FrameSignature current_;      // the frame in progress (kept for its room)
    FrameSignature last_;
    bool scissored_ = false;      // the frame in progress draws only its changed rectangle
    FrameRect damage_;            // that rectangle
    bool frameSkipped_ = false;   // the frame in progress draws and presents nothing
    uint64_t framesPresented_ = 0;
    uint64_t framesSkipped_ = 0;
};

// The running engine's device.
GraphicsDevice& GetGraphicsDevice();
// The same, or null once its engine is gone (for what a resource does on its way out).
GraphicsDevice* FindGraphicsDevice();

// Makes the device on `window`. 0, kDeviceCreateFailed (no adapter or a 24-bit desktop) or
// the device-creation result; GetGraphicsErrorText then says why.
int CreateGraphicsDevice(platform::Window* window, unsigned mode, int width, int height, D3DFORMAT backBufferFormat,
                         D3DFORMAT depthFormat);
// Shutdown callbacks, then every member of the resource registry released, then the device
// and adapter released. Does nothing when no adapter was made.
void ReleaseGraphicsDevice();
// Resets a device that needs it, clears to (r, g, b) and begins the scene. Negative: draw
// nothing this frame.
int BeginFrame(int r, int g, int b);
// Ends the scene and presents; always 0.
int EndFrame();
// While on, BeginFrame compares what the frame submitted (the renderers' lists, the textures
// they bind, the device states and the clear colour) with the frame last presented, and an
// unchanged frame is neither cleared, drawn nor presented: BeginFrame then returns 0 and
// DrawRenderers and EndFrame do nothing. The back buffer keeps the last picture. Off at
// creation.
void SetFrameSkipping(bool on);
// The next frame is drawn and presented whatever it submits (a reset, a mode change, a
// window whose picture was lost).
void ForceNextPresent();
// True between a BeginFrame that found the frame unchanged and the EndFrame after it.
bool IsFrameSkipped();
// Frames presented and frames skipped since the device was made.
uint64_t GetPresentedFrameCount();
uint64_t GetSkippedFrameCount();
// Reset in the current mode: 0 or the failing result (resources then stay released).
int ResetDevice();
// Reset into another display mode: 0 or the failing result.
int ChangeDisplayMode(unsigned mode);
// Fills the mode-dependent present parameters; always 1.
int SetPresentParameters(unsigned mode, D3DFORMAT format);
// Device-loss broadcast to every member of the resource registry.
void ReleaseDeviceResources();
// Reset broadcast to every member of the resource registry, then the kept projection.
void RestoreDeviceResources();
// The last failure text (CP932), "" when none.
const char* GetGraphicsErrorText();
// The desktop's format; D3DFMT_UNKNOWN without an adapter.
D3DFORMAT GetDesktopFormat();
int HasHardwareVertexShader();
int IsFullScreen();
// The current display mode as last requested.
unsigned GetDisplayMode();
// Appended to the callbacks run first by ReleaseGraphicsDevice.
void AddShutdownCallback(void (*callback)());

void SetProjectionMatrix(const D3DMATRIX* matrix);
const D3DMATRIX* GetProjectionMatrix();
// Keeps the view and its inverse.
void SetViewMatrix(const D3DMATRIX* matrix);
const D3DMATRIX* GetViewMatrix();
const D3DMATRIX* GetInverseViewMatrix();
// Orthographic projection of a width x height screen and its six clip planes.
void SetOrtho2D(float width, float height, float zNear, float zFar);
// Six planes of {a, b, c, d}.
const float* GetClipPlanes();
// Applies the pairs in order; a count of 0 or less sets nothing.
void SetRenderStates(const RenderStatePair* table, int count);
void SetTextureStageStates(DWORD stage, const TextureStagePair* table, int count);

// The device that the draw side issues its calls on; null without a device.
platform::Device3D* GetDevice3D();
// The capabilities read at creation (max texture size among them).
const D3DCAPS8& GetDeviceCaps();
// The back-buffer format given at creation (the adapter format of the texture probe).
D3DFORMAT GetProbeAdapterFormat();
// The clear flags chosen at creation.
DWORD GetClearFlags();

// Forwarding for the resource code: results as the device gives them.
HRESULT CheckTextureFormat(D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage, D3DRESOURCETYPE resourceType,
                           D3DFORMAT format);
HRESULT SetDeviceTexture(DWORD stage, platform::GpuTexture* texture);
// Unbinds `texture` from every stage that holds it; the texture code calls it before a
// texture goes, since the device keeps no reference of its own.
void ForgetDeviceTexture(const platform::GpuTexture* texture);
HRESULT CreateDeviceIndexBuffer(uint32_t length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                std::unique_ptr<platform::GpuIndexBuffer>* out);
HRESULT CreateDeviceVertexBuffer(uint32_t length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                 std::unique_ptr<platform::GpuVertexBuffer>* out);
HRESULT CreateDeviceVertexShader(const DWORD* declaration, const DWORD* function, uint32_t functionBytes,
                                 DWORD* handle, DWORD usage);
HRESULT DeleteDeviceVertexShader(DWORD handle);

// The back buffer as 0xAARRGGBB pixels, top row first; 0, or -1 without a device.
int ReadBackBuffer(std::vector<uint32_t>* pixels, int* width, int* height);

// Test hook: the adapter maker (default: the OpenGL one). Null restores the default.
void SetDirect3DFactory(std::function<std::unique_ptr<platform::Direct3D>()> factory);
// Test hook: caps report at most `size` for the texture width and height, now and at the
// next creation (0 removes the limit).
void SetMaxTextureSize(uint32_t size);
