#pragma once

// What the graphics layer keeps once per engine: the device, the registry of what lives in
// device memory and the tables of textures, buffers and shaders, the glyph font, the tile
// size, the renderer list, the overlay stack, the mouse listeners, the link to the 3D side,
// the cursor and the draw manager. The engine object owns one; Graphics() is the current one.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/CoreState.h"
#include "core/CurrentScope.h"
#include "core/Locks.h"
#include "graphics/DeviceResource.h"
#include "graphics/FrameSignature.h"
#include "graphics/DrawItem3DServices.h"
#include "graphics/DrawMgr.h"
#include "graphics/GlyphText.h"
#include "graphics/IndexBuffer.h"
#include "graphics/Renderer.h"
#include "graphics/Texture.h"
#include "graphics/VertexBuffer.h"
#include "graphics/VertexShader.h"
#include "platform/Device3D.h"
#include "platform/DeviceTesting.h"

class CursorTask;
class MouseListener;

struct GraphicsDeviceState {
    std::unique_ptr<platform::Direct3D> direct3D;
    std::unique_ptr<platform::Device3D> device;
    platform::Window* window = nullptr;
    platform::WindowRect savedWindowRect;
    D3DPRESENT_PARAMETERS presentParams{};
    uint8_t displayMode = 3;
    D3DFORMAT presentFormat = D3DFMT_UNKNOWN;
    D3DFORMAT probeAdapterFormat = D3DFMT_UNKNOWN;
    int fullScreen = 0;
    int hardwareVertexShader = 0;
    DWORD clearFlags = 0;
    D3DCAPS8 caps{};
    D3DCAPS8 capsAsRead{};
    std::string errorText;
    CriticalSection deviceLock;
    std::vector<void (*)()> shutdownCallbacks;
    D3DMATRIX projection{};
    D3DMATRIX view{};
    D3DMATRIX inverseView{};
    float clipPlanes[24] = {};
    // Set between a loss broadcast and the next reset broadcast, so that a reset that
    // fails and is tried again does not release the same resources twice.
    bool resourcesReleased = false;
    // Makes the adapter; null makes the OpenGL one.
    std::function<std::unique_ptr<platform::Direct3D>()> factory;
    uint32_t maxTextureSize = 0;
    // The backend's own limit while a test has set one; the limit before comes back when
    // this state goes.
    std::optional<platform::ScopedMaxTextureSizeLimit> backendTextureSizeLimit;
    // Frames whose picture cannot differ from the last one presented are neither cleared,
    // drawn nor presented (while skipping is on).
    bool frameSkipping = false;
    bool presentForced = true;   // the next frame presents whatever it submits
    bool haveSignature = false;  // `last` belongs to the picture last presented
    FrameSignature current;      // the frame in progress (kept for its room)
    FrameSignature last;
    bool scissored = false;      // the frame in progress draws only its changed rectangle
    FrameRect damage;            // that rectangle
    bool frameSkipped = false;   // the frame in progress draws and presents nothing
    uint64_t framesPresented = 0;
    uint64_t framesSkipped = 0;
};

// The mouse listeners in descending priority; the input poll hands it each frame's position.
class MouseListenerRegistry final : public MouseDispatch {
public:
    int Dispatch(int32_t x, int32_t y) override;

    std::vector<MouseListener*> listeners;
    int32_t nextId = 0;
    std::vector<int32_t> freedIds;
};

struct OverlayStackState {
    std::vector<int32_t> ids;  // first pushed first
    int32_t top = -1;          // -1: no top
    int32_t nextId = 0;
    std::vector<int32_t> freedIds;
};

class GraphicsState {
public:
    // Joins the resource tables to the registry and connects the mouse listeners to the
    // current core's input poll.
    GraphicsState();
    ~GraphicsState();
    GraphicsState(const GraphicsState&) = delete;
    GraphicsState& operator=(const GraphicsState&) = delete;

private:
    CurrentScope<GraphicsState> scope_{this};

public:
    GraphicsDeviceState device;
    ResourceRegistry resources;
    TextureResources textures;
    VertexShaderResources vertexShaders;
    IndexBufferResources indexBuffers;
    VertexBufferResources vertexBuffers;
    GlyphFont glyphFont;
    int tileWidth = 0;
    int tileHeight = 0;
    RendererList renderers;
    OverlayStackState overlays;
    MouseListenerRegistry mouse;
    // The 3D side, or the one that does nothing.
    Draw3DServices no3D;
    Draw3DServices* draw3D = &no3D;
    CursorTask* cursor = nullptr;
    // Last, so that it goes first: its sheets hold textures.
    DrawMgr drawMgr;

private:
    CoreState* core_ = nullptr;
};

inline GraphicsState& Graphics() { return CurrentScope<GraphicsState>::Require("graphics state"); }
