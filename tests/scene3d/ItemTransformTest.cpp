/*
 * Tests how draw items reach the 3D side through the installed Draw3DServices. A QuadItem's
 * BuildWorld writes its position, rotation and scale into the one shared ItemTransform, and a
 * MeshItem's Draw selects its light on the device and makes it the current light that the services
 * report.
 */
#include <gtest/gtest.h>

#include <memory>

#include "graphics/Device.h"
#include "graphics/DrawItem.h"
#include "graphics/DrawMgr.h"
#include "graphics/Draw3DServices.h"
#include "scene3d/ItemTransform.h"
#include "scene3d/Light.h"
#include "support/FakeDevice.h"

namespace {

class ItemTransformTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CreateGraphicsDevice(nullptr, DISPLAY_WINDOW, 640, 480, D3DFMT_R5G6B5, D3DFMT_D16), 0);
        InstallDraw3DServices();
    }
    void TearDown() override {
        // The services and the light table are global and outlive the fixture, so they are put
        // back here for the next test.
        SetDraw3DServices(nullptr);
        ClearLights();
    }

    FakeDevice fake_;
};

TEST_F(ItemTransformTest, ItemsSetUpTheSharedTransform) {
    QuadItem quad;
    quad.SetPosition(10, 20, 0.5f);
    quad.SetRotation(0, 0, 0);
    quad.SetScale(2, 3, 1);
    quad.BuildWorld();
    const D3DMATRIX* world = ItemTransform().BuildWorld();
    ASSERT_NE(world, nullptr);
    EXPECT_FLOAT_EQ(world->_11, 2);
    EXPECT_FLOAT_EQ(world->_22, 3);
    EXPECT_FLOAT_EQ(world->_41, 10);
    EXPECT_FLOAT_EQ(world->_42, 20);
    EXPECT_FLOAT_EQ(world->_43, 0.5f);
    // Compares pointers and not values: the services must hand out the shared transform's own
    // matrix.
    EXPECT_EQ(GetDraw3DServices().World(), ItemTransform().GetWorld());

    // The next item starts from a reset transform: no scale is left from the last one.
    QuadItem other;
    other.SetPosition(1, 2, 3);
    other.rotationMode = 2;  // no rotation
    other.BuildWorld();
    world = ItemTransform().BuildWorld();
    EXPECT_FLOAT_EQ(world->_11, 1);
    EXPECT_FLOAT_EQ(world->_41, 1);
}

TEST_F(ItemTransformTest, ItemsSelectAndReadTheLights) {
    const int handle = LightTable().Add(std::make_unique<Light>());
    GetLight(handle)->Data().Diffuse = {0.25f, 0.5f, 0.75f, 1};
    GetLight(handle)->Data().Direction = {0, 0, 1};

    MeshItem mesh;  // no vertices: it sets its states and draws nothing
    mesh.light = handle;
    mesh.Draw(DrawContext{GetDrawMgr()});
    EXPECT_EQ(fake_.Log().renderStates[D3DRS_LIGHTING], 1u);
    EXPECT_EQ(fake_.Log().lightEnabled[0], 1);
    EXPECT_FLOAT_EQ(fake_.Log().lights[0].Diffuse.g, 0.5f);

    float ambient[4] = {}, diffuse[4] = {}, direction[3] = {};
    ASSERT_TRUE(GetDraw3DServices().CurrentLight(ambient, diffuse, direction));
    EXPECT_FLOAT_EQ(diffuse[2], 0.75f);
    EXPECT_FLOAT_EQ(direction[2], 1);

    mesh.light = -1;
    mesh.Draw(DrawContext{GetDrawMgr()});
    EXPECT_EQ(fake_.Log().renderStates[D3DRS_LIGHTING], 0u);
    // An item with light -1 turns lighting off and also drops the current light, so CurrentLight
    // fails instead of returning the previous item's values.
    EXPECT_FALSE(GetDraw3DServices().CurrentLight(ambient, diffuse, direction));
}

}  // namespace
