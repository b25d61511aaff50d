#include <gtest/gtest.h>

#include <algorithm>

#include "support/FakeSoundSettings.h"
#include "sound/SoundController.h"
#include "sound/SoundTestSupport.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"

using namespace soundtest;

namespace {

void Set(const char* name, int32_t value) { FakeSoundSettings::Current().values[name] = value; }

// The log entries of one buffer that start with `op` ("SetVolume", "Play"; "" for all).
std::vector<std::string> Calls(const std::string& who, const std::string& op) {
    std::vector<std::string> out;
    for (const std::string& line : FakeAudio::Get().log)
        if (line.rfind(who + " " + op, 0) == 0) out.push_back(line.substr(who.size() + 1));
    return out;
}

// A controller with its channels on the fake device; sound files in a folder of their own.
struct ControllerScope {
    TempDir dir;
    ScopedProgramFolder folder{dir};
    DeviceScope device;
    SoundController controller;
    ControllerScope() {
        dir.Write("m.wav", Wav16(2, 22050, CountingFrames(66150)));
        dir.Write("se.wav", Wav16(1, 22050, std::vector<int16_t>(2205, 3000)));
        dir.Write("v1.wav", Wav16(1, 22050, std::vector<int16_t>(4410, 1000)));
        dir.Write("v2.wav", Wav16(1, 22050, std::vector<int16_t>(2205, 1000)));
        controller.OpenChannels();
        Set("BGMVolume", 10);
        Set("SEVolume", 10);
        Set("VoiceVolume", 10);
        controller.SetVolumeScales(10, 10, 10);
    }
};

}  // namespace

TEST(SoundController, VolumeToMillibels) {
    struct Case {
        int32_t volume, scale, want;
    };
    const Case cases[] = {
        {0, 10, -10000}, {-5, 10, -10000}, {10, 10, 0},       {12, 10, 0},         {5, 10, -602},
        {3, 10, -1045},  {7, 10, -309},    {9, 10, -91},      {5, 0, 0},           {1, 1000000, -10000},
        {1, 100000, -10000}, {1, 99999, -9999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.volume << " / " << c.scale);
        EXPECT_EQ(VolumeToMillibels(c.volume, c.scale), c.want);
    }
}

TEST(SoundController, BgmStartsAtItsLevelAndFadesOutOverFourFrames) {
    ControllerScope s;
    SoundController& c = s.controller;
    ASSERT_EQ(c.OpenBGM("m.wav"), 1);  // the ring is buffer #1
    EXPECT_EQ(c.BGMActive(), 0);
    Set("BGMVolume", 5);
    FakeAudio::Get().log.clear();
    c.PlayBGM();
    // The level comes before the first frame plays.
    std::vector<std::string> calls = Calls("#1", "");
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "SetVolume -602");
    EXPECT_EQ(calls[1], "Play 1");
    EXPECT_EQ(c.BGMActive(), 1);

    Set("BGMVolume", 10);
    c.Update();
    FakeAudio::Get().log.clear();
    c.FadeOutBGM(4);
    for (int frame = 0; frame < 3; ++frame) c.Update();
    const std::vector<std::string> fade = {"SetVolume -249", "SetVolume -602", "SetVolume -1204"};
    EXPECT_EQ(Calls("#1", "SetVolume"), fade);
    SoundObject* bgm = GetSoundTable().Get(c.BGMHandle());
    EXPECT_EQ(bgm->IsPlaying(), 1);
    c.Update();
    EXPECT_EQ(bgm->IsPlaying(), 0);
    EXPECT_EQ(c.BGMActive(), 0);

    // One frame stops at the next one; none leaves the full level; a play ends a fade.
    c.PlayBGM();
    c.FadeOutBGM(1);
    c.Update();
    EXPECT_EQ(c.BGMActive(), 0);
    c.PlayBGM();
    c.FadeOutBGM(0);
    FakeAudio::Get().log.clear();
    c.Update();
    EXPECT_EQ(Calls("#1", "SetVolume"), std::vector<std::string>{"SetVolume 0"});
    c.FadeOutBGM(3);
    c.Update();
    c.PlayBGM();
    FakeAudio::Get().log.clear();
    c.Update();
    c.Update();
    EXPECT_EQ(Calls("#1", "SetVolume"), (std::vector<std::string>{"SetVolume 0", "SetVolume 0"}));
    EXPECT_EQ(bgm->IsPlaying(), 1);

    // Settings from a file may be anything: the fade's products stay in range.
    Set("BGMVolume", 1000000000);
    c.SetVolumeScales(10, 10, 2000000000);
    c.FadeOutBGM(1000);
    FakeAudio::Get().log.clear();
    c.Update();
    EXPECT_EQ(Calls("#1", "SetVolume"), std::vector<std::string>{"SetVolume -602"});
    c.StopBGM();
}

TEST(SoundController, EffectRequestsCoalesceAndIndexesStay) {
    ControllerScope s;
    SoundController& c = s.controller;
    EXPECT_EQ(c.LoadSE("se.wav"), 0);  // buffer #1
    EXPECT_EQ(c.LoadSE("missing.wav"), -1);
    EXPECT_EQ(c.LoadSE("se.wav"), 1);  // the index the failed load would have had
    EXPECT_EQ(c.LoadSE("se.wav"), 2);
    Set("SEVolume", 5);
    FakeAudio::Get().log.clear();
    c.RequestSE(0);
    c.RequestSE(0);
    c.RequestSE(7);   // outside the list: nothing
    c.RequestSE(-1);
    c.Update();
    EXPECT_EQ(Calls("#1", "SetVolume"), std::vector<std::string>{"SetVolume -602"});
    EXPECT_EQ(Calls("#1", "Play"), std::vector<std::string>{"Play 0"});
    c.Update();
    EXPECT_EQ(Calls("#1", "Play").size(), 1u);
    // The output is the effect at half its level.
    EXPECT_NEAR(s.device.Render(1)[0], 1500, 4);
    // Requested again near its end while it still plays, the 2205-frame effect starts over.
    s.device.Render(2100);
    c.RequestSE(0);
    c.Update();
    EXPECT_EQ(Calls("#1", "Play").size(), 2u);
    std::vector<int16_t> again = s.device.Render(200);
    EXPECT_NEAR(again[2 * 199], 1500, 4);

    EXPECT_EQ(c.ReloadSE(1, "se.wav"), 1);
    EXPECT_EQ(c.ReloadSE(3, "se.wav"), 0);
    EXPECT_EQ(c.ReloadSE(1, "missing.wav"), 0);
    c.ReleaseAllSE();
    EXPECT_EQ(c.LoadSE("se.wav"), 3);
    EXPECT_EQ(c.ReloadSE(0, "se.wav"), 0);
    s.device.Render(3000);
    c.RequestSE(0);  // released: consumed without sound
    c.Update();
    EXPECT_EQ(s.device.Render(1)[0], 0);
}

TEST(SoundController, VoiceLoadingRules) {
    ControllerScope s;
    SoundController& c = s.controller;
    Set("VoiceVolume", 0);
    EXPECT_EQ(c.LoadVoice("v1.wav"), 0);
    Set("VoiceVolume", 10);
    EXPECT_EQ(c.LoadVoice(""), 1);  // the voice name is "" at start
    ASSERT_EQ(c.LoadVoice("v1.wav"), 1);
    EXPECT_EQ(c.GetVoiceLength(), 200);
    int buffers = FakeAudio::Get().secondaries;
    EXPECT_EQ(c.LoadVoice("v1.wav"), 1);  // already loaded: not touched
    EXPECT_EQ(FakeAudio::Get().secondaries, buffers);
    EXPECT_EQ(c.LoadVoice("missing.wav"), 0);
    EXPECT_EQ(c.GetVoiceLength(), 0);
    EXPECT_EQ(c.LoadVoice(""), 1);
    EXPECT_EQ(c.LoadVoice("v1.wav"), 1);  // loaded again after the failure
    EXPECT_EQ(FakeAudio::Get().secondaries, buffers + 1);
    EXPECT_EQ(c.LoadVoice("v2.wav"), 1);
    EXPECT_EQ(c.GetVoiceLength(), 100);
}

TEST(SoundController, VoiceVolumeZeroStopsThePlayingVoiceAtTheNextFrame) {
    ControllerScope s;
    SoundController& c = s.controller;
    ASSERT_EQ(c.LoadVoice("v1.wav"), 1);
    c.PlayVoice();
    c.Update();
    SoundObject* voice = GetSoundTable().Get(c.VoiceHandle());
    EXPECT_EQ(voice->IsPlaying(), 1);
    EXPECT_EQ(s.device.Render(1)[0], 1000);
    Set("VoiceVolume", 0);
    EXPECT_EQ(voice->IsPlaying(), 1);
    c.Update();
    EXPECT_EQ(voice->IsPlaying(), 0);
    EXPECT_EQ(s.device.Render(1)[0], 0);
    c.StopVoice();
}
