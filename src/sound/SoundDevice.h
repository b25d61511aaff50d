#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/AudioDevice.h"

// The sound output: the device, its primary buffer in the fixed output format and a
// looping buffer of silence that plays from Init to Shutdown. Every sound buffer is made
// through CreateBuffer.
namespace SoundDevice {

// Makes the device; DS_OK and `out` filled, or a failure code.
using DeviceFactory = platform::AudioResult (*)(std::unique_ptr<platform::AudioDevice>& out);

// Brings the device up. Returns 1 ready, 0 failed (ErrorText tells which step); a failure
// leaves nothing alive.
int Init(void* window);
// Deletes every sound, pauses one second, then releases the silent buffer, the primary
// buffer and the device.
void Shutdown();
// The message of the last failed set-up step (CP932), "" when none failed.
const std::string& ErrorText();
// Creates a sound buffer into `target`; the device's result (AUDIO_E_FAIL without a device).
platform::AudioResult CreateBuffer(const platform::BufferDesc& desc, std::unique_ptr<platform::AudioBuffer>* target);

// 1 once Init fully succeeded and until Shutdown.
int SoundReady();

// The device that Init uses; null restores the host's default output.
void SetDeviceFactory(DeviceFactory factory);
// The pause of Shutdown; null restores the real sleep.
void SetSleep(void (*sleep)(uint32_t ms));
// The device while one is up, else null.
platform::AudioDevice* Device();

}  // namespace SoundDevice
