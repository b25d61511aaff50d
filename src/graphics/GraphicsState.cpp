#include "graphics/GraphicsState.h"

GraphicsState::GraphicsState() {
    resources.Join(textures);
    resources.Join(vertexShaders);
    resources.Join(indexBuffers);
    resources.Join(vertexBuffers);
    core_ = CurrentScope<CoreState>::Get();
    if (core_) core_->input.SetDispatch(&mouse);
}

GraphicsState::~GraphicsState() {
    if (core_ && core_->input.Dispatch() == &mouse) core_->input.SetDispatch(nullptr);
}

void SetDraw3DServices(Draw3DServices* services) {
    GraphicsState& g = Graphics();
    g.draw3D = services ? services : &g.no3D;
}

Draw3DServices& GetDraw3DServices() { return *Graphics().draw3D; }
