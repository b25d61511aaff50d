#include "scene3d/ItemTransform.h"

#include <algorithm>

#include "graphics/DrawItem3DServices.h"
#include "scene3d/Light.h"
#include "scene3d/Scene3DState.h"

namespace {

class Scene3DDrawServices final : public Draw3DServices {
public:
    void ResetTransform() override { ItemTransform().Reset(); }
    void SetTransformPosition(float x, float y, float z) override { ItemTransform().SetPosition(x, y, z); }
    void SetTransformRotation(float yaw, float pitch, float roll) override {
        ItemTransform().SetRotationYawPitchRoll(yaw, pitch, roll);
    }
    void SetTransformRotationFromVectors(const float (&v)[6]) override {
        ItemTransform().SetRotationFromVectors(v[0], v[1], v[2], v[3], v[4], v[5]);
    }
    void SetTransformScale(float x, float y, float z) override { ItemTransform().SetScale(x, y, z); }
    const D3DMATRIX* BuildWorld() override { return ItemTransform().BuildWorld(); }
    const D3DMATRIX* BuildBillboardWorld() override { return ItemTransform().BuildBillboardWorld(); }
    const D3DMATRIX* World() override { return ItemTransform().GetWorld(); }
    void ApplyWorld() override { ItemTransform().ApplyWorld(); }

    void EnableLighting() override { ::EnableLighting(); }
    void DisableLighting() override { ::DisableLighting(); }
    void SelectLight(int handle, DWORD deviceIndex) override { ::SelectLight(handle, deviceIndex); }
    bool CurrentLight(float (&ambient)[4], float (&diffuse)[4], float (&direction)[3]) override {
        Light* light = GetCurrentLight();
        if (!light) return false;
        std::copy_n(light->GetAmbient(), 4, ambient);
        std::copy_n(light->GetDiffuse(), 4, diffuse);
        std::copy_n(light->GetDirection(), 3, direction);
        return true;
    }
};

}  // namespace

Transform& ItemTransform() { return Scene3D().itemTransform; }

std::unique_ptr<Draw3DServices> MakeDraw3DServices() { return std::make_unique<Scene3DDrawServices>(); }

void InstallDraw3DServices() { SetDraw3DServices(Scene3D().services.get()); }
