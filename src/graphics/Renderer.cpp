/*
 * Runs the registered renderers in priority order, once to prepare and once to draw each frame.
 * Init puts a renderer in the list, and a skipped frame omits only the drawing.
 */
#include "graphics/Renderer.h"
#include "graphics/Device.h"
#include "graphics/FrameSignature.h"

int Renderer::Init(int priority) {
    // The priority must be set before the insertion, which reads it to find the place.
    priority_ = static_cast<uint32_t>(priority);
    InsertRenderer(this);
    return 1;
}

void Renderer::Draw() {}

void Renderer::Release() {}

bool Renderer::SignFrame(FrameSignature&) const { return false; }

void RendererList::Insert(Renderer* renderer) {
    if (!renderer) return;
    // Passing equal priorities keeps registration order: a new 5 in 1, 5, 9 lands between 5 and 9.
    auto it = renderers_.begin();
    while (it != renderers_.end() && (*it)->Priority() <= renderer->Priority()) ++it;
    renderers_.insert(it, renderer);
}

void RendererList::PrepareAll() {
    for (Renderer* renderer : renderers_) renderer->PrepareFrame();
}

void RendererList::DrawAll() {
    for (Renderer* renderer : renderers_) renderer->Draw();
}

// On false the signature is only partly filled, up to the renderer that could not tell.
bool RendererList::SignAll(FrameSignature& signature) const {
    for (const Renderer* renderer : renderers_) {
        const uint32_t priority = renderer->Priority();
        signature.AddValue(priority);
        if (!renderer->SignFrame(signature)) return false;
    }
    return true;
}

void InsertRenderer(Renderer* renderer) { GetRendererList().Insert(renderer); }

void PrepareRenderers() { GetRendererList().PrepareAll(); }

void DrawRenderers() {
    if (IsFrameSkipped()) return;  // the picture on the screen is this frame's already
    GetRendererList().DrawAll();
}
