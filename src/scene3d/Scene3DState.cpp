/*
 * Creates the 3D side's per-engine state and answers its lookups from the current instance.
 */
#include "scene3d/Scene3DState.h"

Scene3DState::Scene3DState() : services(MakeDraw3DServices()) {}

// This body runs before the members are destroyed, so the services still exist while they are
// withdrawn.
Scene3DState::~Scene3DState() { WithdrawDraw3DServices(services.get()); }

// The lookups of the running engine's 3D objects.

HandleTable<Camera>& CameraTable() { return Scene3D().cameras; }
LightSet& GetLightSet() { return Scene3D().lights; }
Transform& ItemTransform() { return Scene3D().itemTransform; }
HandleTable<Object3D>& Object3DTable() { return Scene3D().objects; }

HandleTable<Object3D>* FindObject3DTable() {
    // Get is used rather than Scene3D() because the state may already be gone, and the answer is
    // then null.
    Scene3DState* scene3D = CurrentScope<Scene3DState>::Get();
    return scene3D ? &scene3D->objects : nullptr;
}

BoneShaders& GetBoneShaders() { return Scene3D().boneShaders; }
ModelSlot3D& GetModelSlot3D() { return Scene3D().modelSlot; }
SkinSpace& GetSkinSpace() { return Scene3D().skinSpace; }
ModelRenderer& GetModelRenderer() { return Scene3D().modelRenderer; }

void InstallDraw3DServices() { SetDraw3DServices(Scene3D().services.get()); }
