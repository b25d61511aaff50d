/*
 * Creates the graphics device over a fake whose script carries the requested texture limit.
 */
#include "support/RecordingDevice.h"

#include "graphics/Device.h"

namespace {

FakeDeviceScript WithMaxTextureSize(uint32_t maxTextureSize) {
    FakeDeviceScript script;
    script.maxTextureSize = maxTextureSize;
    return script;
}

}  // namespace

RecordingDevice::RecordingDevice(uint32_t maxTextureSize) : fake_(WithMaxTextureSize(maxTextureSize)) {
    // fake_ is already constructed, so its factory is in place.
    createResult_ = CreateGraphicsDevice(nullptr, DISPLAY_WINDOW, 640, 480, D3DFMT_R5G6B5, D3DFMT_D16);
}
