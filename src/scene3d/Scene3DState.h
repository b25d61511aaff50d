#pragma once

// What the 3D side keeps once per engine: cameras, the lights, the item transform, the 3D
// objects, the bone shaders, the skin space, the model slot and renderer, and the services
// it gives the draw items. The engine object owns one; Scene3D() is the current one, and the
// lookups of the 3D side (CameraTable(), ItemTransform() and the like) find their object in
// it.

#include <memory>

#include "core/CurrentScope.h"
#include "graphics/Draw3DServices.h"
#include "graphics/HandleTable.h"
#include "scene3d/BoneAnimation.h"
#include "scene3d/Camera.h"
#include "scene3d/ItemTransform.h"
#include "scene3d/Light.h"
#include "scene3d/ModelRenderer.h"
#include "scene3d/Scene3D.h"
#include "scene3d/Transform.h"

class Scene3DState {
public:
    Scene3DState();
    // Takes its services back from the draw items if they still use them.
    ~Scene3DState();
    Scene3DState(const Scene3DState&) = delete;
    Scene3DState& operator=(const Scene3DState&) = delete;

private:
    CurrentScope<Scene3DState> scope_{this};

public:
    HandleTable<Camera> cameras;
    LightSet lights;
    Transform itemTransform;
    HandleTable<Object3D> objects;
    BoneShaders boneShaders;
    ModelSlot3D modelSlot;
    SkinSpace skinSpace;
    // Nothing enables or registers it; it draws model 0 while enabled.
    ModelRenderer modelRenderer;
    std::unique_ptr<Draw3DServices> services;
};

inline Scene3DState& Scene3D() { return CurrentScope<Scene3DState>::Require("3D state"); }
