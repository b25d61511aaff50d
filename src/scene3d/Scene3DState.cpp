/*
 * Creates the 3D services and, on destruction, returns graphics still using them to its no3D
 * object.
 */
#include "scene3d/Scene3DState.h"

#include "graphics/GraphicsState.h"
#include "scene3d/ItemTransform.h"

Scene3DState::Scene3DState() : services(MakeDraw3DServices()) {}

Scene3DState::~Scene3DState() {
    GraphicsState* graphics = CurrentScope<GraphicsState>::Get();
    if (graphics && graphics->draw3D == services.get()) graphics->draw3D = &graphics->no3D;
}
