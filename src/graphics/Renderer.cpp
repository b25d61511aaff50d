#include "graphics/Renderer.h"
#include "graphics/GraphicsState.h"

int Renderer::Init(int priority) {
    priority_ = static_cast<uint32_t>(priority);
    InsertRenderer(this);
    return 1;
}

void Renderer::Draw() {}

void Renderer::Release() {}

void RendererList::Insert(Renderer* renderer) {
    if (!renderer) return;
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

RendererList& GetRendererList() { return Graphics().renderers; }

void InsertRenderer(Renderer* renderer) { GetRendererList().Insert(renderer); }

void PrepareRenderers() { GetRendererList().PrepareAll(); }

void DrawRenderers() { GetRendererList().DrawAll(); }
