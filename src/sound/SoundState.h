#pragma once

// What the sound layer keeps once per engine: the output device, the sound table, the
// controller and where the player's volume settings are read. The engine object owns one;
// Sound() is the current one.

#include <cstdint>
#include <memory>
#include <string>

#include "core/CurrentScope.h"
#include "core/Locks.h"
#include "platform/AudioDevice.h"
#include "sound/SoundController.h"
#include "sound/SoundDevice.h"
#include "sound/SoundTable.h"

// Where the controller reads the player's settings ("BGMVolume", "VoiceVolume",
// "SEVolume") at each use; the game state connects itself when it is made.
class SoundSettings {
public:
    virtual ~SoundSettings() = default;
    // The setting's value; 0 when there is none.
    virtual int32_t GetVolumeSetting(const char* name) = 0;
};

struct SoundDeviceState {
    std::unique_ptr<platform::AudioDevice> device;
    std::unique_ptr<platform::AudioBuffer> primary;
    std::unique_ptr<platform::AudioBuffer> silent;
    int ready = 0;
    std::string errorText;
    SoundDevice::DeviceFactory factory = nullptr;
    void (*sleep)(uint32_t) = nullptr;
};

class SoundState {
public:
    SoundState() = default;
    // Deletes every sound before the device goes.
    ~SoundState();
    SoundState(const SoundState&) = delete;
    SoundState& operator=(const SoundState&) = delete;

private:
    CurrentScope<SoundState> scope_{this};

public:
    SoundDeviceState device;
    SoundTable sounds;
    LockedHolder<SoundController> controller;
    SoundSettings* settings = nullptr;
};

inline SoundState& Sound() { return CurrentScope<SoundState>::Require("sound state"); }
