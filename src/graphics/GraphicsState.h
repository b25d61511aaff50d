#pragma once

// What the graphics layer keeps once per engine: the device, the registry of what lives in
// device memory and the tables of textures, buffers and shaders, the glyph font, the tile
// size, the renderer list, the overlay stack, the mouse listeners, the link to the 3D side,
// the cursor and the draw manager. The engine object owns one; Graphics() is the current one,
// and the lookups of graphics (GetDrawMgr() and the like) find their object in it.

#include <cstdint>

#include "core/CoreState.h"
#include "core/CurrentScope.h"
#include "graphics/CursorTask.h"
#include "graphics/Device.h"
#include "graphics/DeviceResource.h"
#include "graphics/Draw3DServices.h"
#include "graphics/DrawMgr.h"
#include "graphics/GlyphText.h"
#include "graphics/IndexBuffer.h"
#include "graphics/MouseListener.h"
#include "graphics/OverlayStack.h"
#include "graphics/Renderer.h"
#include "graphics/Texture.h"
#include "graphics/TiledPicture.h"
#include "graphics/VertexBuffer.h"
#include "graphics/VertexShader.h"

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

    // Hands the input poll's mouse position to the listeners.
    class MouseLink final : public MouseDispatch {
    public:
        explicit MouseLink(MouseListenerRegistry& registry) : registry_(registry) {}
        int Dispatch(int32_t x, int32_t y) override { return registry_.Dispatch(x, y); }

    private:
        MouseListenerRegistry& registry_;
    };

public:
    ResourceRegistry resources;
    RendererList renderers;
    // Before the resource tables, so that it goes after them: shaders leave the device as
    // they go.
    GraphicsDevice device{resources, renderers};
    TextureResources textures{device};
    VertexShaderResources vertexShaders;
    IndexBufferResources indexBuffers;
    VertexBufferResources vertexBuffers;
    GlyphFont glyphFont;
    TileSize tileSize;
    OverlayStack overlays;
    MouseListenerRegistry mouse;
    Draw3DLink draw3D;
    CursorTaskInstance cursor;
    // Last, so that it goes first: its sheets hold textures.
    DrawMgr drawMgr{device};

private:
    MouseLink mouseLink_{mouse};
    CoreState* core_ = nullptr;
};

inline GraphicsState& Graphics() { return CurrentScope<GraphicsState>::Require("graphics state"); }
