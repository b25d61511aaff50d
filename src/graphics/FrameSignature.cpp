#include "graphics/FrameSignature.h"

#include "platform/Device3D.h"
#include "platform/GpuTexture.h"

uint64_t FrameSignature::Mix(uint64_t h, const void* data, size_t size) {
    // FNV-1a, 64-bit.
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    return h;
}

void FrameSignature::Add(const void* data, size_t size) {
    hash_ = Mix(hash_, data, size);
    global_ = Mix(global_, data, size);
}

void FrameSignature::Reset() {
    hash_ = global_ = 14695981039346656037ull;
    items_.clear();
}

void FrameSignature::AddItem(uint64_t itemHash, const FrameRect& rect) {
    hash_ = Mix(hash_, &itemHash, sizeof itemHash);
    items_.push_back({itemHash, rect});
}

void FrameSignature::AddTexture(const platform::GpuTexture* texture) {
    const uint64_t stamp = texture ? texture->ContentStamp() : ~0ull;
    AddValue(stamp);
}

void FrameSignature::AddDeviceStates(platform::Device3D& device) {
    for (D3DTRANSFORMSTATETYPE type : {D3DTS_VIEW, D3DTS_PROJECTION, D3DTS_WORLD}) {
        D3DMATRIX m{};
        if (device.GetTransform(type, &m) >= 0) AddValue(m);
    }
    // Every render state the device keeps; the ones it does not keep answer with a failure.
    for (DWORD type = 0; type < 256; ++type) {
        DWORD value = 0;
        if (device.GetRenderState(static_cast<D3DRENDERSTATETYPE>(type), &value) >= 0) {
            AddValue(type);
            AddValue(value);
        }
    }
    for (DWORD type = 0; type < 32; ++type) {
        DWORD value = 0;
        if (device.GetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(type), &value) >= 0) {
            AddValue(type);
            AddValue(value);
        }
    }
    AddTexture(device.GetTexture(0));
}
