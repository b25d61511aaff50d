#pragma once

#include "scene3d/Transform.h"

// The one transform that the draw items use as their work object.
Transform& ItemTransform();

// Connects the draw items to the 3D side: the item transform and the lights. Called once at
// start-up; the 3D objects, culling sphere and bone animation stay at their do-nothing defaults.
void InstallDraw3DServices();
