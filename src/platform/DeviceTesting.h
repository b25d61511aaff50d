#pragma once

#include <cstddef>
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

// Implemented by the OpenGL device: where its frames are drawn and how they are shown.
class PresentTesting {
public:
    struct PresentInfo {
        bool direct;         // frames are drawn straight into the window's buffer
        bool regionCapable;  // a region can be presented on its own
        bool lastRegion;     // the last present showed only a region
    };
    virtual ~PresentTesting() = default;
    virtual PresentInfo GetPresentInfo() = 0;
    // On: frames go into the device's own buffer and are copied to the window, as when
    // the picture is scaled.
    virtual void KeepOwnBackBuffer(bool on) = 0;
    // Off: every present shows the whole buffer, as where the platform offers no regions.
    virtual void AllowRegionPresents(bool on) = 0;
};

// The OpenGL device links a program of its own for each of the first this many shapes of
// stage set-up it draws with; later shapes share one program that reads the shape from
// uniforms.
inline constexpr size_t kOwnStageShapePrograms = 24;

// The OpenGL backend's caps report at most `size` for the texture width and height
// (0 removes the limit). Returns the limit it replaces.
uint32_t SetMaxTextureSizeLimit(uint32_t size);
// Textures are made with power-of-two sides, as on hardware that needs them. Returns the
// setting it replaces.
bool SetPow2TextureSizes(bool on);

// One of the settings above for as long as the object lives; the value before it comes
// back when it goes. Tests set them through these, so that none outlives its test.
template <class T, T (*Set)(T)>
class ScopedDeviceSetting {
public:
    explicit ScopedDeviceSetting(T value) : previous_(Set(value)) {}
    ~ScopedDeviceSetting() { Set(previous_); }
    ScopedDeviceSetting(const ScopedDeviceSetting&) = delete;
    ScopedDeviceSetting& operator=(const ScopedDeviceSetting&) = delete;

private:
    T previous_;
};
using ScopedMaxTextureSizeLimit = ScopedDeviceSetting<uint32_t, &SetMaxTextureSizeLimit>;
using ScopedPow2TextureSizes = ScopedDeviceSetting<bool, &SetPow2TextureSizes>;

}  // namespace platform
