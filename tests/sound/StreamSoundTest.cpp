#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "sound/StreamSound.h"
#include "sound/SoundTestSupport.h"
#include "support/OggFixture.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"

using namespace soundtest;

namespace {

constexpr int kRate = 22050;
constexpr int kChunk = 441;  // 20 ms of output per render

// Renders `frames` frames in 20 ms pieces at about five times real time, which leaves the
// worker (polling every 20 ms) far ahead of the mixer.
std::vector<int16_t> Collect(DeviceScope& device, size_t frames) {
    std::vector<int16_t> out;
    out.reserve(frames * 2 + kChunk * 2);
    while (out.size() < frames * 2) {
        std::vector<int16_t> piece = device.Render(kChunk);
        out.insert(out.end(), piece.begin(), piece.end());
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    out.resize(frames * 2);
    return out;
}

// Index of the first frame where `got` differs from `want`, or -1.
long FirstDifference(const std::vector<int16_t>& got, const std::vector<int16_t>& want) {
    for (size_t i = 0; i < std::min(got.size(), want.size()); ++i)
        if (got[i] != want[i]) return static_cast<long>(i / 2);
    return got.size() == want.size() ? -1 : static_cast<long>(std::min(got.size(), want.size()) / 2);
}

std::vector<int16_t> Repeat(const std::vector<int16_t>& pcm, int times) {
    std::vector<int16_t> out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), pcm.begin(), pcm.end());
    return out;
}

// The music file and the PCM it plays as, for WAV and Ogg alike.
struct Music {
    std::string name;
    std::vector<int16_t> pcm;
};

Music MakeMusic(const TempDir& dir, bool ogg, size_t frames) {
    std::vector<int16_t> frames16 = CountingFrames(frames);
    if (!ogg) {
        dir.Write("m.wav", Wav16(2, kRate, frames16));
        return {"m.wav", frames16};
    }
    // Something a codec keeps: a slow sweep of tones.
    std::vector<int16_t> tone(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        tone[2 * i] = static_cast<int16_t>(((i * 37) % 4000) * 4 - 8000);
        tone[2 * i + 1] = static_cast<int16_t>(((i * 53) % 3000) * 4 - 6000);
    }
    std::vector<uint8_t> file = EncodeOgg(tone, 2, kRate);
    dir.Write("m.ogg", file);
    return {"m.ogg", DecodeOggReference(file)};
}

// A stream and its music in a program folder of their own, on the fake device.
struct StreamScope {
    TempDir dir;
    ScopedProgramFolder folder{dir};
    DeviceScope device;
    Music music;
    StreamSound stream;
    StreamScope(bool ogg, size_t frames, int chunkFrames = 256)
        : device(kRate, chunkFrames), music(MakeMusic(dir, ogg, frames)) {}
    int Load() { return stream.Load(music.name, 1); }
};

}  // namespace

// Looped three times, every frame of the music comes out once per lap, in order, across
// the end of the file and the wrap of the ring; lengths under, at and over the ring's two
// seconds, one of them a length whose time x rate product misses a whole frame.
TEST(StreamSound, LoopsWithoutAMissingOrRepeatedFrame) {
    const size_t lengths[] = {8820, 22055, 66150};
    for (bool ogg : {false, true}) {
        for (size_t frames : lengths) {
            SCOPED_TRACE(testing::Message() << (ogg ? "ogg " : "wav ") << frames << " frames");
            StreamScope s(ogg, frames);
            ASSERT_EQ(s.device.Ok(), 1);
            ASSERT_EQ(s.music.pcm.size(), frames * 2);
            ASSERT_EQ(s.Load(), 0);
            s.stream.PlayLoop();
            EXPECT_EQ(s.stream.IsPlaying(), 1);
            std::vector<int16_t> out = Collect(s.device, frames * 3);
            EXPECT_EQ(FirstDifference(out, Repeat(s.music.pcm, 3)), -1);
            s.stream.Stop();
            EXPECT_EQ(s.stream.WorkerRunning(), 0);
        }
    }
}

// Played once, a stream plays its data, then silence, and stops by itself; also when it
// is shorter than its refill point.
TEST(StreamSound, PlayedOnceEndsByItself) {
    for (size_t frames : {size_t{4410}, size_t{66150}}) {
        SCOPED_TRACE(frames);
        StreamScope s(false, frames);
        StreamSound& stream = s.stream;
        ASSERT_EQ(s.Load(), 0);
        stream.Play();
        std::vector<int16_t> out = Collect(s.device, frames);
        EXPECT_EQ(FirstDifference(out, s.music.pcm), -1);
        // Within a second and a half the worker has seen the end and stopped the ring.
        bool stopped = false;
        for (int i = 0; i < 75 && !stopped; ++i) {
            std::vector<int16_t> piece = Collect(s.device, kChunk);
            EXPECT_EQ(piece, std::vector<int16_t>(piece.size(), 0));
            stopped = stream.IsPlaying() == 0;
        }
        EXPECT_TRUE(stopped);
        stream.Release();  // joins a worker that may still be finishing
        EXPECT_EQ(stream.WorkerRunning(), 0);
    }
}

TEST(StreamSound, StopJoinsTheWorkerAndPlayRestarts) {
    StreamScope s(false, 66150);
    DeviceScope& device = s.device;
    const Music& music = s.music;
    StreamSound& stream = s.stream;
    EXPECT_EQ(stream.IsValid(), 1);  // valid with nothing loaded
    EXPECT_EQ(stream.IsPlaying(), 0);
    stream.PlayLoop();  // nothing loaded: the prefill refuses, nothing plays
    EXPECT_EQ(stream.IsPlaying(), 0);
    EXPECT_EQ(stream.Prefill(0), 1);

    ASSERT_EQ(stream.Load(music.name, 1), 0);
    EXPECT_EQ(stream.LengthMs(), 3000);
    stream.PlayLoop();
    Collect(device, 30000);
    ASSERT_EQ(stream.WorkerRunning(), 1);
    stream.PlayLoop();  // from the beginning again
    EXPECT_EQ(FirstDifference(Collect(device, 1000), std::vector<int16_t>(music.pcm.begin(), music.pcm.begin() + 2000)),
              -1);
    stream.SetVolume(-10000);
    EXPECT_EQ(Collect(device, 100), std::vector<int16_t>(200, 0));
    stream.SetVolume(0);
    stream.Stop();
    EXPECT_EQ(stream.WorkerRunning(), 0);
    EXPECT_EQ(stream.IsPlaying(), 0);
    EXPECT_EQ(Collect(device, 100), std::vector<int16_t>(200, 0));
    // Rewound: the next play starts at the first frame.
    stream.PlayLoop();
    EXPECT_EQ(Collect(device, 1)[0], music.pcm[0]);
    stream.Release();
    EXPECT_EQ(stream.WorkerRunning(), 0);
    EXPECT_EQ(stream.Name(), "");
}

// A range play reads its first ring already bounded by the loop end.
TEST(StreamSound, RangePlayLoopsInsideTheRange) {
    StreamScope s(false, 66150);
    DeviceScope& device = s.device;
    const Music& music = s.music;
    StreamSound& stream = s.stream;
    ASSERT_EQ(stream.Load(music.name, 1), 0);
    stream.PlayRange(100, 1000, 0);  // frames 2205 to 22050
    std::vector<int16_t> out = Collect(device, 22050 + 19845);
    std::vector<int16_t> want(music.pcm.begin(), music.pcm.begin() + 2 * 22050);
    want.insert(want.end(), music.pcm.begin() + 2 * 2205, music.pcm.begin() + 2 * 22050);
    EXPECT_EQ(FirstDifference(out, want), -1);
    stream.Stop();
}

// A range play that starts less than half a second before its loop end gets a short
// prefill; the next data follows it at once, without a gap of silence.
TEST(StreamSound, RangePlayStartingNearItsEndLoopsWithoutAGap) {
    StreamScope s(false, 66150);
    DeviceScope& device = s.device;
    const Music& music = s.music;
    StreamSound& stream = s.stream;
    ASSERT_EQ(stream.Load(music.name, 1), 0);
    stream.PlayRange(0, 1000, 700);  // frames 15435 to 22050, then 0 to 22050 again and again
    std::vector<int16_t> want(music.pcm.begin() + 2 * 15435, music.pcm.begin() + 2 * 22050);
    want.insert(want.end(), music.pcm.begin(), music.pcm.begin() + 2 * 22050);
    want.insert(want.end(), music.pcm.begin(), music.pcm.begin() + 2 * 4410);
    // About real time: the worker's 20 ms polls keep well inside the 300 ms of the prefill.
    std::vector<int16_t> out;
    while (out.size() < want.size()) {
        std::vector<int16_t> piece = device.Render(kChunk);
        out.insert(out.end(), piece.begin(), piece.end());
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    out.resize(want.size());
    EXPECT_EQ(FirstDifference(out, want), -1);
    stream.Stop();
}

// A loop start the reader refuses (here past the loop end) cannot loop: the range plays to
// its end, then silence, and the stream stops by itself.
TEST(StreamSound, RangeWhoseLoopStartIsRefusedPlaysOutAndStops) {
    StreamScope s(false, 66150);
    StreamSound& stream = s.stream;
    ASSERT_EQ(stream.Load(s.music.name, 1), 0);
    stream.PlayRange(2000, 1000, 0);
    std::vector<int16_t> out = Collect(s.device, 22050);
    EXPECT_EQ(FirstDifference(out, std::vector<int16_t>(s.music.pcm.begin(), s.music.pcm.begin() + 2 * 22050)), -1);
    bool stopped = false;
    for (int i = 0; i < 75 && !stopped; ++i) {
        std::vector<int16_t> piece = Collect(s.device, kChunk);
        EXPECT_EQ(piece, std::vector<int16_t>(piece.size(), 0));
        stopped = stream.IsPlaying() == 0;
    }
    EXPECT_TRUE(stopped);
    stream.Stop();
    EXPECT_EQ(stream.WorkerRunning(), 0);
}

// A refill whose write wraps round the ring's end stops at the play cursor: the frames
// from the cursor on still play what the prefill put there. The ring is driven by hand,
// without the worker: a prefill from 1.1 s leaves the write offset 2205 frames before the
// ring's end, and with the write cursor 4410 frames ahead of the play cursor the refill
// is asked for more than the ring's end and the frames played since its start hold.
TEST(StreamSound, RefillThatWrapsStopsAtThePlayCursor) {
    StreamScope s(false, 66150, 4410);
    DeviceScope& device = s.device;
    const Music& music = s.music;
    StreamSound& stream = s.stream;
    ASSERT_EQ(stream.Load(music.name, 1), 0);
    platform::AudioBuffer* ring = FakeAudio::Get().lastSecondary;
    ASSERT_NE(ring, nullptr);
    const size_t ringFrames = 44100;

    // Ring frames 0..41894 hold file frames 24255..66149, the rest silence.
    ASSERT_EQ(stream.Prefill(1100), 0);
    stream.StopAndRewind();  // the reader back at frame 0; the ring keeps its content
    ASSERT_EQ(ring->Play(0, 0, platform::DSBPLAY_LOOPING), platform::DS_OK);
    device.Render(11025);
    EXPECT_EQ(stream.Refill(), 0);

    // From the play cursor: the prefill's frames to the ring's end, then the refill's
    // frames 0..13229 of the file, across the ring's end and up to where the cursor was.
    auto file = [&](size_t from, size_t to) {
        return std::vector<int16_t>(music.pcm.begin() + 2 * from, music.pcm.begin() + 2 * to);
    };
    std::vector<int16_t> want = file(24255 + 11025, 66150);
    std::vector<int16_t> refilled = file(0, 13230);
    want.insert(want.end(), refilled.begin(), refilled.end());
    std::vector<int16_t> out = device.Render(static_cast<int>(ringFrames));
    out.resize(want.size());
    EXPECT_EQ(FirstDifference(out, want), -1);
    ring->Stop();
}
