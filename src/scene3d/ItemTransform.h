#pragma once

#include <memory>

#include "scene3d/Transform.h"

class Draw3DServices;

// The one transform that the draw items use as their work object.
Transform& ItemTransform();

// The 3D side as the draw items reach it: the item transform and the lights.
std::unique_ptr<Draw3DServices> MakeDraw3DServices();

// Connects the draw items to the 3D side: the item transform and the lights. Called once at
// start-up; the 3D objects, culling sphere and bone animation stay at their do-nothing defaults.
void InstallDraw3DServices();
