#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "core/Helpers.h"
#include "support/FakeSoundSettings.h"
#include "sound/SoundController.h"
#include "sound/SoundDevice.h"
#include "sound/SoundTable.h"
#include "sound/SoundTestSupport.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"

using namespace soundtest;

namespace {

// Sets an environment variable for the scope, then puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_) setenv(name_, old_.c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

void NoSleep(uint32_t) {}

}  // namespace

// The real output path: SDL's disk driver writes what the mixer produced. A 440 Hz tone
// played as an effect at half the "SEVolume" scale comes out at half its level.
TEST(SoundDiskDevice, EffectAtHalfVolumeReachesTheOutputAtHalfLevel) {
    TempDir dir;
    ScopedProgramFolder folder(dir);
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", dir.HostPath() + "out.raw");
    const int rate = 22050;
    std::vector<int16_t> tone(static_cast<size_t>(rate) / 2);  // half a second
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(std::lround(16000 * std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / rate)));
    dir.Write("tone.wav", Wav16(1, rate, tone));

    SoundDevice::SetDeviceFactory(nullptr);
    SoundDevice::SetSleep(&NoSleep);
    ASSERT_EQ(SoundDevice::Init(nullptr), 1) << SoundDevice::ErrorText();
    {
        SoundController controller;
        controller.OpenChannels();
        controller.SetVolumeScales(100, 100, 100);
        FakeSoundSettings::Current().values["SEVolume"] = 50;
        int32_t se = controller.LoadSE("tone.wav");
        ASSERT_EQ(se, 0);
        controller.RequestSE(se);
        controller.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(900));
    }
    SoundDevice::Shutdown();
    SoundDevice::SetSleep(nullptr);

    std::vector<uint8_t> raw = dir.Read("out.raw");
    ASSERT_GT(raw.size(), 4u * 1000);
    std::vector<int16_t> out(raw.size() / 2);
    std::memcpy(out.data(), raw.data(), out.size() * 2);
    int peak = 0;
    size_t loud = 0;
    for (int16_t s : out) {
        peak = std::max(peak, std::abs(static_cast<int>(s)));
        loud += std::abs(static_cast<int>(s)) > 4000;
    }
    // -602 hundredths of a decibel is a gain of 0.4989.
    EXPECT_NEAR(peak, 7983, 160);
    EXPECT_GT(loud, 1000u);  // the tone, not a click
}

// Without an audio device (here a driver that does not exist) the device still comes up,
// on an output that discards what it mixes at the real rate: the one stderr line says so,
// and a sound still plays for its length and then ends.
TEST(SoundDiskDevice, NoAudioDevicePlaysOnWithoutSound) {
    TempDir dir;
    ScopedProgramFolder folder(dir);
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    dir.Write("tone.wav", Wav16(1, 22050, std::vector<int16_t>(22050 / 4, 1000)));  // 250 ms
    SoundDevice::SetDeviceFactory(nullptr);
    SoundDevice::SetSleep(&NoSleep);
    testing::internal::CaptureStderr();
    ASSERT_EQ(SoundDevice::Init(nullptr), 1) << SoundDevice::ErrorText();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tsuzuri: sound: no audio output device (SDL_AUDIODRIVER=no-such-driver: Audio target "
              "'no-such-driver' not available); the game plays on without sound\n");
    EXPECT_EQ(SoundDevice::SoundReady(), 1);
    {
        SoundId id = GetSoundTable().CreateStatic();
        SoundObject* sound = GetSoundTable().Get(id);
        ASSERT_EQ(sound->Load("tone.wav", 1), 0);
        EXPECT_EQ(sound->LengthMs(), 250);
        const auto start = std::chrono::steady_clock::now();
        sound->Play();
        EXPECT_EQ(sound->IsPlaying(), 1);
        while (sound->IsPlaying() == 1 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(sound->IsPlaying(), 0) << "the output stopped pulling";
        // The output takes chunks of about 43 ms, the first at once, so the end shows early.
        EXPECT_GE(took, std::chrono::milliseconds(150)) << "the sound ended before its time";
    }
    SoundDevice::Shutdown();
    SoundDevice::SetSleep(nullptr);
}
