#include <gtest/gtest.h>

#include "sound/SoundObject.h"
#include "sound/SoundTestSupport.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"

using namespace soundtest;

namespace {

// A mono 22050 Hz WAV of `frames` frames, every sample `value`.
std::vector<uint8_t> Flat(size_t frames, int16_t value) {
    return Wav16(1, 22050, std::vector<int16_t>(frames, value));
}

}  // namespace

TEST(StaticSound, LoadKeepsTheOldSoundOnEmptyNameAndEmptiesOnNoReader) {
    TempDir dir;
    ScopedProgramFolder folder(dir);
    dir.Write("a.wav", Flat(2205, 1000));  // 100 ms
    DeviceScope device;
    StaticSound sound;
    ASSERT_EQ(sound.Load("a.wav", 1), 0);
    EXPECT_EQ(sound.LengthMs(), 100);
    EXPECT_EQ(sound.Load("", 1), 1);
    EXPECT_EQ(sound.IsValid(), 1);
    sound.Play();
    EXPECT_EQ(device.Render(1)[0], 1000);

    EXPECT_EQ(sound.Load("a.mp3", 1), 2);
    EXPECT_EQ(sound.IsValid(), 0);
    EXPECT_EQ(sound.LengthMs(), 100);  // as the last successful load left it
    EXPECT_EQ(device.Render(1)[0], 0);
    EXPECT_EQ(sound.Load("missing.wav", 1), 2);
    sound.Play();
    sound.SetVolume(0);
    EXPECT_EQ(sound.IsPlaying(), 0);
    EXPECT_EQ(sound.Name(), "");

    // A whole WAV keeps the format of its header; the device refuses what it cannot play.
    dir.Write("adpcm.wav", Riff({Chunk("fmt ", FmtBody(2, 1, 22050, 16)), Chunk("data", std::vector<uint8_t>(40))}));
    EXPECT_EQ(sound.Load("adpcm.wav", 1), 2);
}

TEST(StaticSound, PlayRestartsFromTheStartAndStopRewinds) {
    TempDir dir;
    ScopedProgramFolder folder(dir);
    // Frames 0..999 count up, so the output shows the play position.
    std::vector<int16_t> ramp(1000);
    for (int i = 0; i < 1000; ++i) ramp[static_cast<size_t>(i)] = static_cast<int16_t>(i);
    dir.Write("ramp.wav", Wav16(1, 22050, ramp));
    DeviceScope device;
    StaticSound sound;
    ASSERT_EQ(sound.Load("ramp.wav", 1), 0);
    sound.Play();
    EXPECT_EQ(sound.IsPlaying(), 1);
    EXPECT_EQ(device.Render(300)[2 * 299], 299);
    sound.Play();  // while playing: from frame 0 again
    EXPECT_EQ(device.Render(1)[0], 0);
    device.Render(99);
    sound.Stop();
    EXPECT_EQ(sound.IsPlaying(), 0);
    EXPECT_EQ(device.Render(1)[0], 0);
    sound.Play();
    EXPECT_EQ(device.Render(1)[0], 0);  // rewound by the stop
    std::vector<int16_t> rest = device.Render(1200);
    EXPECT_EQ(rest[2 * 998], 999);
    EXPECT_EQ(rest[2 * 999], 0);  // played once, then silent
    EXPECT_EQ(sound.IsPlaying(), 0);
    sound.PlayLoop();
    rest = device.Render(1001);
    EXPECT_EQ(rest[2 * 1000], 0);
    EXPECT_EQ(sound.IsPlaying(), 1);
    sound.PlayRange(0, 0, 0);  // neither plays nor stops a whole sound
    EXPECT_EQ(sound.IsPlaying(), 1);
}

TEST(StaticSound, LostBufferRebuildsTheSoundAndDropsThatPlay) {
    TempDir dir;
    ScopedProgramFolder folder(dir);
    dir.Write("a.wav", Flat(100, 500));
    DeviceScope device;
    StaticSound sound;
    ASSERT_EQ(sound.Load("a.wav", 7), 0);
    device.Mixer().LoseAllBuffers();
    sound.Play();
    EXPECT_EQ(device.Render(1)[0], 0);  // nothing sounds now
    EXPECT_EQ(sound.IsValid(), 1);
    EXPECT_EQ(sound.Name(), "a.wav");
    sound.Play();
    EXPECT_EQ(device.Render(1)[0], 500);  // rebuilt from its file
}

TEST(StaticSound, NothingHappensWithoutTheDevice) {
    TempDir dir;
    ScopedProgramFolder folder(dir);
    dir.Write("a.wav", Flat(100, 500));
    StaticSound sound;
    EXPECT_EQ(sound.Load("a.wav", 1), 1);
    EXPECT_EQ(sound.IsValid(), 0);
    sound.Play();
    EXPECT_EQ(sound.IsPlaying(), 0);

    SoundBuffer empty;
    uint32_t status;
    void* p;
    uint32_t n;
    EXPECT_EQ(empty.GetStatus(status), platform::AUDIO_E_FAIL);
    EXPECT_EQ(empty.Lock(0, 4, &p, &n, nullptr, nullptr, 0), platform::AUDIO_E_FAIL);
    EXPECT_EQ(empty.Play(0, 0, 0), platform::AUDIO_E_FAIL);
    EXPECT_EQ(empty.SetVolume(0), platform::AUDIO_E_FAIL);
    empty.Release();
}
