#pragma once

#include <cstdint>

// What tests can make a device do that a real one only does on its own. Production code
// never calls these.
namespace platform {

// Implemented by the devices that can pretend to be lost; tests reach it with dynamic_cast.
class DeviceLossSimulation {
public:
    virtual ~DeviceLossSimulation() = default;
    // TestCooperativeLevel reports D3DERR_DEVICELOST `lostChecks` times, then
    // D3DERR_DEVICENOTRESET until the next successful Reset.
    virtual void SimulateLoss(int lostChecks) = 0;
};

// The OpenGL backend's caps report at most `size` for the texture width and height
// (0 removes the limit).
void SetMaxTextureSizeLimit(uint32_t size);
// Textures are made with power-of-two sides, as on hardware that needs them.
void SetPow2TextureSizes(bool on);

}  // namespace platform
