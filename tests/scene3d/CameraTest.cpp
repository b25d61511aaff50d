/*
 * Checks how a camera's eye, direction and up become the module's view matrix, and how the 3D
 * module starts and shuts down around a graphics device. The tests create the device over a
 * FakeDevice, make cameras by handle, apply them, and read the result back through the global
 * matrix getters or the fake's log. Two tests work in temporary folders, one without shader files
 * and one with a single file.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/Device.h"
#include "platform/Math.h"
#include "scene3d/Camera.h"
#include "scene3d/Scene3D.h"
#include "support/FakeDevice.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"

namespace {

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CreateGraphicsDevice(nullptr, DISPLAY_WINDOW, 640, 480, D3DFMT_R5G6B5, D3DFMT_D16), 0); }
    FakeDevice fake_;
};

// The eye sits over the screen's middle with up pointing to -y, so both screen axes come out
// reversed: view x is 320 - x, view y is 240 - y and view z is z + 1. UpdateView is called last,
// once eye, direction and up are in place.
int MakeMainCamera() {
    int handle = CreateCamera();
    Camera* camera = GetCamera(handle);
    camera->SetEye(320, 240, -1);
    camera->SetDirection(0, 0, 1);
    camera->SetUp(0, -1, 0);
    camera->UpdateView();
    return handle;
}

TEST_F(CameraTest, MainCameraWithThe2DProjectionPlacesTheScreen) {
    SetOrtho2D(640, 480, 1, 2);
    int main = MakeMainCamera();
    ApplyCamera(main);
    struct Case {
        D3DVECTOR world;
        D3DVECTOR view;
        D3DVECTOR projected;  // x, y in -1..1, depth in 0..1
    };
    const Case cases[] = {
        {{0, 0, 0}, {320, 240, 1}, {1, 1, 0}},
        {{320, 240, 0}, {0, 0, 1}, {0, 0, 0}},
        {{640, 480, 1}, {-320, -240, 2}, {-1, -1, 1}},
    };
    // The case (640, 480, 1) goes to view (-320, -240, 2). The projection scales x by 2/640 and y
    // by 2/480, giving -1 and -1, and maps depth as (2 - 1) / (2 - 1) = 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.world.x << "," << c.world.y << "," << c.world.z);
        D3DVECTOR v = platform::Vec3TransformCoord(c.world, *GetViewMatrix());
        EXPECT_NEAR(v.x, c.view.x, 1e-4f);
        EXPECT_NEAR(v.y, c.view.y, 1e-4f);
        EXPECT_NEAR(v.z, c.view.z, 1e-4f);
        D3DVECTOR p = platform::Vec3TransformCoord(v, *GetProjectionMatrix());
        EXPECT_NEAR(p.x, c.projected.x, 1e-5f);
        EXPECT_NEAR(p.y, c.projected.y, 1e-5f);
        EXPECT_NEAR(p.z, c.projected.z, 1e-5f);
    }
    // The device got the same view, and the module keeps its inverse.
    EXPECT_FLOAT_EQ(fake_.Log().transforms[D3DTS_VIEW]._41, 320);
    D3DVECTOR back = platform::Vec3TransformCoord({320, 240, 1}, *GetInverseViewMatrix());
    EXPECT_NEAR(back.x, 0, 1e-4f);
    EXPECT_NEAR(back.y, 0, 1e-4f);
    EXPECT_NEAR(back.z, 0, 1e-4f);
}

TEST_F(CameraTest, DirectionAndUpAreStoredNormalised) {
    Camera* camera = GetCamera(CreateCamera());
    camera->SetDirection(0, 0, 5);
    EXPECT_FLOAT_EQ(camera->Direction().z, 1);
    // The vector's length is 5, so 3 and 4 are stored as 0.6 and 0.8.
    camera->SetUp(3, 4, 0);
    EXPECT_FLOAT_EQ(camera->Up().x, 0.6f);
    EXPECT_FLOAT_EQ(camera->Up().y, 0.8f);
}

TEST_F(CameraTest, BadHandlesLeaveTheViewAsItWas) {
    ApplyCamera(MakeMainCamera());
    const D3DMATRIX before = *GetViewMatrix();
    for (int handle : {-1, 57}) ApplyCamera(handle);
    EXPECT_EQ(std::memcmp(&before, GetViewMatrix(), sizeof before), 0);
    EXPECT_EQ(GetCamera(-1), nullptr);
}

TEST_F(CameraTest, StartUpWithoutShaderFilesAndShutdownWithTheDevice) {
    TempDir dir;
    ScopedProgramFolder folder(dir);
    // Puts a camera in the table, so that the slot count of 0 at the end shows the table was
    // emptied.
    MakeMainCamera();
    Init3D();
    for (int i = 0; i < kBoneShaderCount; ++i) EXPECT_EQ(BoneShaderHandles()[i], -1) << i;
    EXPECT_EQ(GetObject3DFVF(0), 0u);
    EXPECT_EQ(SetupObject3DBones(-1), 0);
    EXPECT_EQ(IsObject3DDrawable(3), 0);
    EXPECT_EQ(DeleteObject3D(0), 0);
    DrawObject3D(0);
    ReleaseGraphicsDevice();  // runs Shutdown3D
    EXPECT_EQ(CameraTable().SlotCount(), 0);
}

TEST_F(CameraTest, BoneShadersLoadWithTheirDeclarations) {
    TempDir dir;
    ScopedProgramFolder folder(dir);
    const DWORD tokens[] = {D3DVS_VERSION(1, 1), D3DVS_END_TOKEN};
    const uint8_t* p = reinterpret_cast<const uint8_t*>(tokens);
    // Only the file for index 1 is written, holding just a version token and an end token, so no
    // other slot may get a handle.
    dir.Write("VS_Bone2Anime.vso", std::vector<uint8_t>(p, p + sizeof tokens));
    LoadBoneShaders();
    for (int i = 0; i < kBoneShaderCount; ++i) EXPECT_EQ(BoneShaderHandles()[i] != -1, i == 1) << i;
    // Two bones: one blend weight between the position and the indices.
    const DWORD* d = kBoneShaderDeclarations[1];
    EXPECT_EQ(d[0], D3DVSD_STREAM(0));
    EXPECT_EQ(d[1], D3DVSD_REG(0, D3DVSDT_FLOAT3));
    EXPECT_EQ(d[2], D3DVSD_REG(1, D3DVSDT_FLOAT1));
    EXPECT_EQ(d[3], D3DVSD_REG(2, D3DVSDT_D3DCOLOR));
    EXPECT_EQ(d[6], D3DVSD_END());
    EXPECT_EQ(kBoneShaderDeclarations[0][5], D3DVSD_END());  // one bone: no weights
}

}  // namespace
