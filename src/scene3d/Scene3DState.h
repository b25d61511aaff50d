#pragma once

// What the 3D side keeps once per engine: cameras, lights and the current light, the item
// transform, the 3D objects, the bone shaders and the services it gives the draw items. The
// engine object owns one; Scene3D() is the current one.

#include <memory>

#include "core/CurrentScope.h"
#include "graphics/DrawItem3DServices.h"
#include "graphics/HandleTable.h"
#include "scene3d/Camera.h"
#include "scene3d/ItemTransform.h"
#include "scene3d/Light.h"
#include "scene3d/ModelRenderer.h"
#include "platform/Math.h"
#include "scene3d/Scene3D.h"
#include "scene3d/Transform.h"

// The skin world and view matrices of the bone shaders.
struct SkinSpace {
    D3DMATRIX world = platform::MatrixIdentity();
    D3DMATRIX view = platform::MatrixIdentity();
};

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
    HandleTable<Light> lights;
    int currentLight = 0;
    Transform itemTransform;
    HandleTable<Object3D> objects;
    int boneShaders[kBoneShaderCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
    ModelSlot3D modelSlot;
    SkinSpace skinSpace;
    float skinConstant0[4] = {1.0f, 0.0f, 0.0f, 765.01f};
    // Nothing enables or registers it; it draws model 0 while enabled.
    ModelRenderer modelRenderer;
    std::unique_ptr<Draw3DServices> services;
};

inline Scene3DState& Scene3D() { return CurrentScope<Scene3DState>::Require("3D state"); }
