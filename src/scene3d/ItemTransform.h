#pragma once

#include <memory>

#include "scene3d/BoneAnimation.h"
#include "scene3d/BoundingBox.h"
#include "scene3d/Transform.h"

class Draw3DServices;

// The one transform that the draw items use as their work object.
Transform& ItemTransform();

// The draw manager's model slot on the 3D side: the culling sphere and the bone animation
// of 3D object 0.
class ModelSlot3D {
public:
    BoundingSphere& Sphere() { return sphere_; }
    BoneAnimation& Animation() { return animation_; }

private:
    BoundingSphere sphere_;
    BoneAnimation animation_;
};
ModelSlot3D& GetModelSlot3D();

// The 3D side as the draw items and the draw manager reach it: the item transform, the
// lights, the 3D objects and the model slot.
std::unique_ptr<Draw3DServices> MakeDraw3DServices();

// Connects the draw items and the draw manager to the 3D side. Called once at start-up.
void InstallDraw3DServices();
