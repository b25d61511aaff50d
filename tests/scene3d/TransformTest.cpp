#include <gtest/gtest.h>

#include <cstring>

#include "graphics/Device.h"
#include "platform/Math.h"
#include "scene3d/Transform.h"
#include "support/FakeDevice.h"

namespace {

void ExpectPoint(const D3DMATRIX& m, D3DVECTOR in, float x, float y, float z) {
    D3DVECTOR out = platform::Vec3TransformCoord(in, m);
    EXPECT_NEAR(out.x, x, 1e-5f);
    EXPECT_NEAR(out.y, y, 1e-5f);
    EXPECT_NEAR(out.z, z, 1e-5f);
}

TEST(Transform, WorldScalesThenRotatesThenTranslates) {
    Transform t;
    t.Reset();
    const D3DMATRIX identity = platform::MatrixIdentity();
    EXPECT_EQ(std::memcmp(t.BuildWorld(), &identity, sizeof identity), 0);
    t.SetScale(2, 2, 2);
    t.SetPosition(10, 0, 0);
    ExpectPoint(*t.BuildWorld(), {1, 0, 0}, 12, 0, 0);
    t.SetRotationYawPitchRoll(1.57079632679f, 0, 0);  // x turns to -z
    ExpectPoint(*t.BuildWorld(), {1, 0, 0}, 10, 0, -2);
    EXPECT_EQ(t.GetWorld(), t.BuildWorld());
}

TEST(Transform, RotationFromVectorsHasColumnsCBA) {
    Transform t;
    t.SetRotationFromVectors(0, 0, 1, 0, 1, 0);
    const D3DMATRIX& r = t.Rotation();
    // Columns C = (-1, 0, 0), B = (0, 1, 0), A = (0, 0, 1).
    const float want[4][4] = {{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(r.m[i / 4][i % 4], want[i / 4][i % 4]) << i;
    // The inputs are normalised first.
    t.SetRotationFromVectors(0, 0, 7, 0, 3, 0);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(t.Rotation().m[i / 4][i % 4], want[i / 4][i % 4]) << i;
}

TEST(Transform, BillboardTurnsWithTheCameraAndKeepsItsPosition) {
    FakeDevice fake;
    ASSERT_EQ(CreateGraphicsDevice(nullptr, DISPLAY_WINDOW, 640, 480, D3DFMT_R5G6B5, D3DFMT_D16), 0);
    // A view turned a quarter about y and moved away: its inverse turns back.
    D3DMATRIX view = platform::MatrixMultiply(platform::MatrixRotationY(1.57079632679f),
                                              platform::MatrixTranslation(100, 200, 300));
    SetViewMatrix(&view);
    Transform t;
    t.Reset();
    t.SetPosition(5, 6, 7);
    const D3DMATRIX* world = t.BuildBillboardWorld();
    // The camera's turn back, -90 degrees about y, takes x to +z; the view's translation
    // plays no part.
    ExpectPoint(*world, {0, 0, 0}, 5, 6, 7);
    ExpectPoint(*world, {1, 0, 0}, 5, 6, 8);
    t.ApplyWorld();
    EXPECT_FLOAT_EQ(fake.Log().transforms[D3DTS_WORLD]._43, 7);
}

}  // namespace
