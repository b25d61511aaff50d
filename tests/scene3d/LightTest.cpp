/*
 * Follows one light selection through the module's state and the fake device: selecting turns a
 * light on in a device slot, and the current light is reported only while lighting is on and the
 * selected handle names a light.
 */
#include <gtest/gtest.h>

#include <memory>

#include "graphics/Device.h"
#include "scene3d/Light.h"
#include "support/FakeDevice.h"

namespace {

TEST(Lights, CurrentLightNeedsLightingAndAValidSelection) {
    FakeDevice fake;
    ASSERT_EQ(CreateGraphicsDevice(nullptr, DISPLAY_WINDOW, 640, 480, D3DFMT_R5G6B5, D3DFMT_D16), 0);
    int a = LightTable().Add(std::make_unique<Light>());
    int b = LightTable().Add(std::make_unique<Light>());
    GetLight(b)->Data().Diffuse = {1, 0.5f, 0.25f, 1};
    SelectLight(b, 0);
    EXPECT_EQ(fake.Log().lightEnabled[0], 1);
    EXPECT_FLOAT_EQ(fake.Log().lights[0].Diffuse.g, 0.5f);
    DisableLighting();
    EXPECT_EQ(GetCurrentLight(), nullptr);
    EnableLighting();
    EXPECT_EQ(GetCurrentLight(), GetLight(b));
    EXPECT_FLOAT_EQ(GetCurrentLight()->GetDiffuse()[2], 0.25f);
    // Neither handle names a light, so the selection stays on b and device slot 1 is not enabled.
    SelectLight(-1, 1);
    SelectLight(17, 1);
    EXPECT_EQ(GetCurrentLight(), GetLight(b));
    EXPECT_EQ(fake.Log().lightEnabled.count(1), 0u);
    SelectLight(a, 2);
    // The light takes the device slot it was selected into as its index.
    EXPECT_EQ(GetCurrentLight()->Index(), 2u);
    ClearLights();
    EXPECT_EQ(fake.Log().renderStates[D3DRS_LIGHTING], 0u);
    EXPECT_EQ(LightTable().SlotCount(), 0);
    EnableLighting();
    EXPECT_EQ(GetCurrentLight(), nullptr);  // the handle names no light now
}

}  // namespace
