#pragma once

#include <map>
#include <string>

#include "sound/SoundState.h"

// The player's volume settings as the sound controller reads them, set by the test; it
// stands in for the game state while it lives.
class FakeSoundSettings final : public SoundSettings {
public:
    FakeSoundSettings() : previous_(Sound().settings) { Sound().settings = this; }
    ~FakeSoundSettings() override { Sound().settings = previous_; }
    FakeSoundSettings(const FakeSoundSettings&) = delete;
    FakeSoundSettings& operator=(const FakeSoundSettings&) = delete;

    int32_t GetVolumeSetting(const char* name) override {
        auto it = values.find(name);
        return it == values.end() ? 0 : it->second;
    }

    // The one installed now (the test's engine has one).
    static FakeSoundSettings& Current() { return static_cast<FakeSoundSettings&>(*Sound().settings); }

    std::map<std::string, int32_t> values;

private:
    SoundSettings* previous_;
};
