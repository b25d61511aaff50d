/*
 * Lets the draw items reach the 3D side through the Draw3DServices interface. The adapter has no
 * fields: its calls look up the running engine's item transform, lights, 3D objects, skin space or
 * model slot and forward to it. For a skinned draw the skin world and view matrices and the
 * current keys must be in place before BuildBoneLocalMatrices, whose skin matrices
 * BeginSkinnedDraw then loads; EndSkinnedDraw closes the draw.
 */
#include "scene3d/ItemTransform.h"

#include <algorithm>

#include "graphics/Draw3DServices.h"
#include "scene3d/Light.h"
#include "scene3d/Scene3D.h"

namespace {

class Scene3DDrawServices final : public Draw3DServices {
public:
    void ResetTransform() override { ItemTransform().Reset(); }
    void SetTransformPosition(float x, float y, float z) override { ItemTransform().SetPosition(x, y, z); }
    void SetTransformRotation(float yaw, float pitch, float roll) override {
        ItemTransform().SetRotationYawPitchRoll(yaw, pitch, roll);
    }
    // The first three floats are vector A and the last three B: {0, 0, 1, 0, 1, 0} passes A = (0,
    // 0, 1) and B = (0, 1, 0).
    void SetTransformRotationFromVectors(const float (&v)[6]) override {
        ItemTransform().SetRotationFromVectors(v[0], v[1], v[2], v[3], v[4], v[5]);
    }
    void SetTransformScale(float x, float y, float z) override { ItemTransform().SetScale(x, y, z); }
    const D3DMATRIX* BuildWorld() override { return ItemTransform().BuildWorld(); }
    const D3DMATRIX* BuildBillboardWorld() override { return ItemTransform().BuildBillboardWorld(); }
    const D3DMATRIX* World() override { return ItemTransform().GetWorld(); }
    void ApplyWorld() override { ItemTransform().ApplyWorld(); }

    // The leading :: picks the free function; without it the name would find this member and call
    // itself without end.
    void EnableLighting() override { ::EnableLighting(); }
    void DisableLighting() override { ::DisableLighting(); }
    void SelectLight(int handle, DWORD deviceIndex) override { ::SelectLight(handle, deviceIndex); }
    bool CurrentLight(float (&ambient)[4], float (&diffuse)[4], float (&direction)[3]) override {
        Light* light = GetCurrentLight();
        // With lighting off or no current light the caller's arrays keep their old contents, so
        // they hold a light's values only after true.
        if (!light) return false;
        std::copy_n(light->GetAmbient(), 4, ambient);
        std::copy_n(light->GetDiffuse(), 4, diffuse);
        std::copy_n(light->GetDirection(), 3, direction);
        return true;
    }

    void SetupObject3D(int handle) override { ::SetupObject3D(handle); }
    void SetupObject3DSkin(int handle) override { ::SetupObject3DSkin(handle); }
    int SetupObject3DBones(int handle) override { return ::SetupObject3DBones(handle); }
    void DrawObject3D(int handle) override { ::DrawObject3D(handle); }
    DWORD GetObject3DFVF(int handle) override { return ::GetObject3DFVF(handle); }

    bool IsSphereVisible(const D3DMATRIX* world, const D3DMATRIX* view, const float* planes) override {
        // A missing matrix counts as not visible, and the sphere test is not reached.
        if (!world || !view) return false;
        return GetModelSlot3D().Sphere().IsVisible(*world, *view, planes) != 0;
    }
    void SetBoneFrame(int frame) override { GetModelSlot3D().Animation().SetFrame(frame); }
    void BlendBoneFrames(int a, int b, float t) override { GetModelSlot3D().Animation().BlendFrames(a, b, t); }
    void SetSkinWorldMatrix(const D3DMATRIX* m) override { ::SetSkinWorldMatrix(m); }
    void SetSkinViewMatrix(const D3DMATRIX* m) override { ::SetSkinViewMatrix(m); }
    void BuildBoneLocalMatrices() override { GetModelSlot3D().Animation().BuildLocalMatrices(); }
    void BeginSkinnedDraw(DWORD fvf, const D3DMATRIX* projection, const float (&direction)[3], float k,
                          const float (&ambient)[4], const float (&diffuse)[4], int toon) override {
        GetModelSlot3D().Animation().BeginSkinnedDraw(fvf, projection, direction, k, ambient, diffuse, toon);
    }
    void EndSkinnedDraw() override { GetModelSlot3D().Animation().EndSkinnedDraw(); }
};

}  // namespace

// The caller owns the adapter; Scene3DState holds it and lends out only a raw pointer.
std::unique_ptr<Draw3DServices> MakeDraw3DServices() { return std::make_unique<Scene3DDrawServices>(); }
