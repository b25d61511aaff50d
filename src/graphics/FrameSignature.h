#pragma once

// A compact fingerprint of what one frame submits for drawing: the draw items with their
// resolved fields, the contents stamps of the textures they bind, the device states and the
// clear colour. Two frames with equal signatures put the same picture on the screen.

#include <cstddef>
#include <cstdint>

namespace platform {
class Device3D;
class GpuTexture;
}  // namespace platform

class FrameSignature {
public:
    // Mixes `size` bytes in.
    void Add(const void* data, size_t size);
    template <class T>
    void AddValue(const T& value) {
        Add(&value, sizeof value);
    }
    // The texture's identity and contents stamp; null adds a fixed marker.
    void AddTexture(const platform::GpuTexture* texture);
    // The device's transforms, render states and stage-0 states as they stand.
    void AddDeviceStates(platform::Device3D& device);

    uint64_t Value() const { return hash_; }

private:
    uint64_t hash_ = 14695981039346656037ull;
};
