/*
 * Ties the graphics objects of one engine together and gives the rest of the program its access to
 * them. Construction joins the four resource tables to one registry and hooks the mouse link into
 * the core's input. The Get lookups go through Graphics(), while the Find lookups ask the current
 * scope and return null when it holds no state.
 */
#include "graphics/GraphicsState.h"

GraphicsState::GraphicsState() {
    resources.Join(textures);
    resources.Join(vertexShaders);
    resources.Join(indexBuffers);
    resources.Join(vertexBuffers);
    // Kept so that the destructor unhooks from this same core, which must therefore outlive this
    // object.
    core_ = CurrentScope<CoreState>::Get();
    if (core_) core_->input.SetDispatch(&mouseLink_);
}

GraphicsState::~GraphicsState() {
    // Cleared only while it is still this object's link, so a dispatch installed later survives;
    // left in place, the link would dangle.
    if (core_ && core_->input.Dispatch() == &mouseLink_) core_->input.SetDispatch(nullptr);
}

// The lookups of the running engine's graphics objects. The Find forms serve objects that
// may outlive their engine on their way out (a task or shader deleted after it).

GraphicsDevice& GetGraphicsDevice() { return Graphics().device; }

GraphicsDevice* FindGraphicsDevice() {
    GraphicsState* graphics = CurrentScope<GraphicsState>::Get();
    return graphics ? &graphics->device : nullptr;
}

TextureResources& GetTextureResources() { return Graphics().textures; }
VertexShaderResources& GetVertexShaderResources() { return Graphics().vertexShaders; }
IndexBufferResources& GetIndexBufferResources() { return Graphics().indexBuffers; }
VertexBufferResources& GetVertexBufferResources() { return Graphics().vertexBuffers; }
GlyphFont& GetGlyphFont() { return Graphics().glyphFont; }
TileSize& GetPictureTileSize() { return Graphics().tileSize; }
RendererList& GetRendererList() { return Graphics().renderers; }
OverlayStack& GetOverlayStack() { return Graphics().overlays; }

OverlayStack* FindOverlayStack() {
    GraphicsState* graphics = CurrentScope<GraphicsState>::Get();
    return graphics ? &graphics->overlays : nullptr;
}

MouseListenerRegistry& GetMouseListenerRegistry() { return Graphics().mouse; }

MouseListenerRegistry* FindMouseListenerRegistry() {
    GraphicsState* graphics = CurrentScope<GraphicsState>::Get();
    return graphics ? &graphics->mouse : nullptr;
}

CursorTaskInstance* FindCursorTaskInstance() {
    GraphicsState* graphics = CurrentScope<GraphicsState>::Get();
    return graphics ? &graphics->cursor : nullptr;
}

void SetDraw3DServices(Draw3DServices* services) { Graphics().draw3D.Install(services); }

Draw3DServices& GetDraw3DServices() { return Graphics().draw3D.Current(); }

// Asks the scope directly, so withdrawing services after the state has gone does nothing.
void WithdrawDraw3DServices(const Draw3DServices* services) {
    if (GraphicsState* graphics = CurrentScope<GraphicsState>::Get()) graphics->draw3D.Withdraw(services);
}

DrawMgr& GetDrawMgr() { return Graphics().drawMgr; }
