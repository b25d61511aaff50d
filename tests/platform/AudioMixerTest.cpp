/*
 * Drives a software mixer by hand and compares the 16-bit samples it produces with values worked
 * out in advance. A test creates a mixer with an output rate and a chunk size in frames, makes
 * buffers on it, writes samples through Lock and Unlock, starts them with Play, and then pulls
 * interleaved stereo frames. Sound advances only when a test renders, so positions and status can
 * be checked to the exact frame. Buffers belong to the test and are declared after their mixer, so
 * they are destroyed before it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/AudioMixer.h"

using namespace platform;

namespace {

// Derives the dependent fields so that a test states just three numbers: stereo 16-bit at 22050 Hz
// gives a block align of 2 * 16 / 8 = 4 bytes and 88200 bytes a second. Nothing is validated here,
// which lets tests build formats the mixer must refuse.
WaveFormat Pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
    WaveFormat f;
    f.formatTag = WAVE_FORMAT_PCM;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.bitsPerSample = bits;
    f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    f.avgBytesPerSec = rate * f.blockAlign;
    return f;
}

// The description holds a pointer to the caller's format, which therefore has to live through the
// call. The check is an EXPECT because a function that returns a value cannot use ASSERT.
std::unique_ptr<AudioBuffer> Make(AudioMixer& mixer, const WaveFormat& f, uint32_t bytes) {
    BufferDesc desc;
    desc.flags = DSBCAPS_CTRLVOLUME;
    desc.bufferBytes = bytes;
    desc.format = &f;
    std::unique_ptr<AudioBuffer> b;
    EXPECT_EQ(mixer.CreateSoundBuffer(desc, b), DS_OK);
    return b;
}

// Writes 16-bit samples at byte 0.
void Fill(AudioBuffer& b, const std::vector<int16_t>& s) {
    void* p1;
    void* p2;
    uint32_t n1, n2;
    // The lock starts at byte 0, so a request that fits never wraps and the first part holds all
    // the samples. A failed ASSERT here leaves this helper but not the test that called it.
    ASSERT_EQ(b.Lock(0, static_cast<uint32_t>(s.size() * 2), &p1, &n1, &p2, &n2, 0), DS_OK);
    std::memcpy(p1, s.data(), n1);
    ASSERT_EQ(b.Unlock(p1, n1, p2, n2), DS_OK);
}

std::vector<int16_t> Render(AudioMixer& m, int frames) {
    // Two samples per frame, left then right. The filler 12345 makes a frame the mixer skipped
    // differ from one it wrote as silence.
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2, 12345);
    m.Render(out.data(), frames);
    return out;
}

}  // namespace

TEST(AudioMixer, BufferCreationChecksFormatAndSize) {
    struct Case {
        const char* name;
        WaveFormat format;
        uint32_t bytes;
        AudioResult want;
    };
    // Only the tag or the block align is wrong in these two formats; their other fields stay
    // consistent, so a refusal can be pinned on that one field.
    WaveFormat adpcm = Pcm(2, 22050, 16);
    adpcm.formatTag = 2;
    WaveFormat badAlign = Pcm(2, 22050, 16);
    badAlign.blockAlign = 3;
    // The sizes paired with bad formats divide into whole frames, for example 600 bytes at 6 bytes
    // a frame, so the format is the sole reason to refuse. The size cases do the reverse: 4002
    // bytes leave 2 over after 1000 frames of 4.
    const Case cases[] = {
        {"16-bit stereo", Pcm(2, 44100, 16), 4000, DS_OK},
        {"8-bit mono at an odd rate", Pcm(1, 11111, 8), 1, DS_OK},
        {"one frame", Pcm(2, 22050, 16), 4, DS_OK},
        {"under one frame", Pcm(2, 22050, 16), 3, DSERR_INVALIDPARAM},
        {"not whole frames", Pcm(2, 22050, 16), 4002, DSERR_INVALIDPARAM},
        {"no bytes", Pcm(1, 22050, 16), 0, DSERR_INVALIDPARAM},
        {"three channels", Pcm(3, 22050, 16), 600, DSERR_BADFORMAT},
        {"24 bits", Pcm(2, 22050, 24), 600, DSERR_BADFORMAT},
        {"not PCM", adpcm, 400, DSERR_BADFORMAT},
        {"block align not channels x bytes", badAlign, 300, DSERR_BADFORMAT},
        {"rate 0", Pcm(2, 0, 16), 400, DSERR_BADFORMAT},
    };
    auto mixer = AudioMixer::CreateManual(22050, 64);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BufferDesc desc;
        desc.bufferBytes = c.bytes;
        desc.format = &c.format;
        std::unique_ptr<AudioBuffer> b;
        EXPECT_EQ(mixer->CreateSoundBuffer(desc, b), c.want);
        // A refused request must leave the output pointer empty as well as return the error.
        EXPECT_EQ(b != nullptr, c.want == DS_OK);
    }
}

TEST(AudioMixer, LockHandsOutTwoPartsOnWrap) {
    auto mixer = AudioMixer::CreateManual(22050, 64);
    WaveFormat f = Pcm(1, 22050, 8);
    auto b = Make(*mixer, f, 100);
    void* p1;
    void* p2;
    uint32_t n1, n2;
    // Byte 90 of 100 leaves 10 bytes to the end, so the other 20 of the 30 come from the start of
    // the buffer.
    ASSERT_EQ(b->Lock(90, 30, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 10u);
    EXPECT_EQ(n2, 20u);
    // The first part begins at byte 90, so a distance of 90 proves that the second part begins at
    // byte 0.
    EXPECT_EQ(static_cast<uint8_t*>(p1) - static_cast<uint8_t*>(p2), 90);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);

    // Bytes 10 to 39 do not reach the end, so the second part comes back null with length 0.
    ASSERT_EQ(b->Lock(10, 30, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 30u);
    EXPECT_EQ(p2, nullptr);
    EXPECT_EQ(n2, 0u);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);

    // Offsets run from 0 to 99 and a lock may cover at most the whole buffer. Unlock checks its
    // pointer too: 200 bytes past a position in a 100-byte buffer is outside it.
    EXPECT_EQ(b->Lock(100, 1, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->Lock(0, 101, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->Unlock(static_cast<uint8_t*>(p1) + 200, 1, nullptr, 0), DSERR_INVALIDPARAM);
}

TEST(AudioMixer, PlaysOnceLoopsAndStopsAtPosition) {
    // The chunk of two frames sets how far the write position leads the play position while a
    // buffer plays: 2 frames * 2 bytes = 4.
    auto mixer = AudioMixer::CreateManual(22050, 2);
    WaveFormat f = Pcm(1, 22050, 16);
    auto b = Make(*mixer, f, 8);  // four frames
    Fill(*b, {100, 200, 300, 400});

    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    uint32_t play, write, status;
    b->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(write, 4u);  // one chunk (two frames) ahead
    // Four frames of data, each copied to both sides, then two of silence. Running out also clears
    // the status and puts both positions back to 0.
    std::vector<int16_t> out = Render(*mixer, 6);
    const std::vector<int16_t> once = {100, 100, 200, 200, 300, 300, 400, 400, 0, 0, 0, 0};
    EXPECT_EQ(out, once);
    b->GetStatus(status);
    EXPECT_EQ(status, 0u);
    b->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(write, 0u);

    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // Five frames from a ring of four play frames 0, 1, 2, 3 and 0 again, so index 8, the left
    // sample of the fifth, is 100 and the play position is one frame, or 2 bytes.
    out = Render(*mixer, 5);
    EXPECT_EQ(out[8], 100);  // wrapped to the first frame
    b->GetStatus(status);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    b->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 2u);

    b->Stop();
    // Rendering while stopped must not move the position, and the write position no longer leads
    // it.
    Render(*mixer, 3);
    b->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 2u);  // Stop keeps the position
    EXPECT_EQ(write, 2u);
    // Positions are byte offsets: 6 is the last frame, holding 400, and 8 is already the end.
    // Playing once from there gives one frame and then silence.
    EXPECT_EQ(b->SetCurrentPosition(6), DS_OK);
    EXPECT_EQ(b->SetCurrentPosition(8), DSERR_INVALIDPARAM);
    b->Play(0, 0, 0);
    out = Render(*mixer, 2);
    EXPECT_EQ(out[0], 400);
    EXPECT_EQ(out[2], 0);
}

TEST(AudioMixer, VolumeIsHundredthsOfADecibel) {
    auto mixer = AudioMixer::CreateManual(22050, 4);
    WaveFormat f = Pcm(1, 22050, 16);
    auto b = Make(*mixer, f, 2);
    // A single looping frame makes a constant signal, so each render shows the current volume
    // alone, and changes take effect while the buffer plays.
    Fill(*b, {20000});
    b->Play(0, 0, DSBPLAY_LOOPING);
    struct Case {
        int32_t volume;
        int want;
    };
    // 10^(v/2000): -602 is half, -2000 a tenth, -10000 nothing.
    const Case cases[] = {{0, 20000}, {-602, 10000}, {-2000, 2000}, {-6000, 20}, {-10000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
        // The tolerance grows with the level: 42 at 20000 but 2 at the quiet end. At -10000 the
        // formula gives 20000 / 100000 = 0.2, which counts as nothing.
        EXPECT_NEAR(Render(*mixer, 1)[0], c.want, 2 + c.want / 500);
    }
    // The accepted range is -10000 to 0: a buffer can be attenuated but not amplified.
    EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetVolume(-10001), DSERR_INVALIDPARAM);
}

TEST(AudioMixer, SumsBuffersAndClips) {
    auto mixer = AudioMixer::CreateManual(22050, 4);
    WaveFormat mono = Pcm(1, 22050, 16);
    WaveFormat stereo8 = Pcm(2, 22050, 8);
    auto a = Make(*mixer, mono, 2);
    auto b = Make(*mixer, mono, 2);
    auto c = Make(*mixer, stereo8, 2);
    Fill(*a, {30000});
    Fill(*b, {10000});
    void* p1;
    void* p2;
    uint32_t n1, n2;
    c->Lock(0, 2, &p1, &n1, &p2, &n2, 0);
    // An 8-bit sample is centred on 128 and scaled by 256, so 138 becomes 10 * 256 = 2560 and 118
    // becomes -2560.
    static_cast<uint8_t*>(p1)[0] = 0x80 + 10;  // 8-bit: 128 is silence
    static_cast<uint8_t*>(p1)[1] = 0x80 - 10;
    c->Unlock(p1, n1, p2, n2);
    a->Play(0, 0, DSBPLAY_LOOPING);
    c->Play(0, 0, DSBPLAY_LOOPING);
    std::vector<int16_t> out = Render(*mixer, 1);
    EXPECT_EQ(out[0], 30000 + 2560);
    EXPECT_EQ(out[1], 30000 - 2560);
    // The left sum is now 30000 + 10000 + 2560 = 42560, which must stick at 32767 instead of
    // wrapping to a negative sample.
    b->Play(0, 0, DSBPLAY_LOOPING);
    out = Render(*mixer, 1);
    EXPECT_EQ(out[0], 32767);
}

TEST(AudioMixer, ResamplesToTheOutputRate) {
    // 11025 Hz into 22050 Hz: every source frame lasts two output frames, the second one
    // halfway to the next frame.
    auto mixer = AudioMixer::CreateManual(22050, 8);
    WaveFormat f = Pcm(1, 11025, 16);
    auto b = Make(*mixer, f, 8);
    Fill(*b, {0, 1000, 2000, 3000});
    b->Play(0, 0, 0);
    std::vector<int16_t> out = Render(*mixer, 4);
    const int16_t want[] = {0, 500, 1000, 1500};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[2 * i], want[i]) << i;
    uint32_t play;
    b->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 4u);  // two source frames consumed
    // This render starts at source frame 2 and gives 2000, 2500, 3000, 3000 and then silence. The
    // fourth value sits at position 3.5, past the last frame; blending it with frame 0 would give
    // 1500.
    out = Render(*mixer, 6);
    EXPECT_EQ(out[6], 3000);  // the last frame holds instead of leaning on the first
    EXPECT_EQ(out[8], 0);     // then the buffer has stopped
}

// A looping buffer played at another rate than the output's wraps like any other step:
// its output matches the same signal laid out twice in a buffer played once, within the
// rounding of the interpolation, across several wraps (no repeated sample, no double step).
TEST(AudioMixer, LoopingBufferInterpolatesAcrossTheWrap) {
    struct Case {
        uint16_t channels;
        uint32_t rate;
    };
    const Case cases[] = {{2, 22050}, {2, 44100}, {1, 22050}, {2, 11025}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " ch " << c.rate << " Hz");
        const WaveFormat f = Pcm(c.channels, c.rate, 16);
        const int frames = 2205;  // 20 cycles of a sine exactly, so it repeats seamlessly
        // Builds the given number of identical laps. The right channel gets another amplitude and
        // phase, so swapped or mixed channels would show.
        auto sine = [&](int laps) {
            std::vector<int16_t> s;
            for (int i = 0; i < frames * laps; ++i) {
                const double x = 2 * M_PI * 20.0 * i / frames;
                s.push_back(static_cast<int16_t>(std::lround(12000 * std::sin(x))));
                if (c.channels == 2) s.push_back(static_cast<int16_t>(std::lround(-9000 * std::cos(x))));
            }
            return s;
        };
        // Three laps of output are rendered from a straight buffer of four, so it never reaches
        // its end, where a buffer played once holds its last frame. At 22050 Hz that is 3 * 2205 *
        // 48000 / 22050 = 14400 output frames.
        const std::vector<int16_t> lap = sine(1), laps = sine(4);
        const int outFrames = static_cast<int>(3LL * frames * 48000 / c.rate);

        auto looped = AudioMixer::CreateManual(48000, 64);
        auto ring = Make(*looped, f, static_cast<uint32_t>(lap.size() * 2));
        Fill(*ring, lap);
        ring->Play(0, 0, DSBPLAY_LOOPING);
        auto straight = AudioMixer::CreateManual(48000, 64);
        auto whole = Make(*straight, f, static_cast<uint32_t>(laps.size() * 2));
        Fill(*whole, laps);
        whole->Play(0, 0, 0);
        // Rendered in uneven pieces, so wraps fall inside and at the edges of a render.
        std::vector<int16_t> got, want;
        // Piece sizes run 1, 62, 123 and so on, falling back after passing 997. Both mixers get
        // the same sizes in the same order, so their outputs stay aligned; the last piece is cut
        // to what remains.
        for (int done = 0, piece = 1; done < outFrames; done += piece, piece = piece % 997 + 61) {
            const int n = std::min(piece, outFrames - done);
            std::vector<int16_t> a = Render(*looped, n), b = Render(*straight, n);
            got.insert(got.end(), a.begin(), a.end());
            want.insert(want.end(), b.begin(), b.end());
        }
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], 2) << "sample " << i;
    }
}

// At the last frame of a looping buffer the output leans on frame 0, which holds what the
// ring plays next.
TEST(AudioMixer, LastFrameOfALoopLeansOnFrameZero) {
    auto mixer = AudioMixer::CreateManual(22050, 2);
    WaveFormat f = Pcm(1, 11025, 16);
    auto b = Make(*mixer, f, 8);
    Fill(*b, {100, 200, 300, 400});
    b->Play(0, 0, DSBPLAY_LOOPING);
    // At half a source frame per output frame, six output frames consume three source frames, or 6
    // bytes.
    Render(*mixer, 6);
    uint32_t play;
    b->GetCurrentPosition(&play, nullptr);
    ASSERT_EQ(play, 6u);  // at the last frame
    // Rewrites frames 0 to 2 while the buffer plays and leaves frame 3 at 400, so the middle
    // output is (400 + 9000) / 2 = 4700.
    Fill(*b, {9000, 9000, 9000});
    std::vector<int16_t> out = Render(*mixer, 3);
    EXPECT_EQ(out[0], 400);
    EXPECT_EQ(out[2], 4700);  // halfway to the new frame 0
    EXPECT_EQ(out[4], 9000);  // round the wrap, the new data
}

// Any rate, mono or stereo, at any volume: each output frame lies on the straight line
// between its two source frames, scaled by the volume.
TEST(AudioMixer, InterpolatesEveryLayoutAndVolume) {
    struct Case {
        uint16_t channels;
        uint32_t rate;
        int32_t volume;
    };
    const Case cases[] = {{2, 11025, 0}, {2, 44100, -602}, {1, 22050, -602}, {1, 32000, 0}, {2, 7000, -1500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " ch " << c.rate << " Hz " << c.volume);
        auto mixer = AudioMixer::CreateManual(48000, 8);
        WaveFormat f = Pcm(c.channels, c.rate, 16);
        const int frames = 400;
        // Left rises by 50 a frame, right falls by 30 a frame.
        std::vector<int16_t> s;
        for (int i = 0; i < frames; ++i) {
            // Straight ramps make the expected value exact between frames too: at position 1.5 the
            // left channel is 1.5 * 50 - 10000 = -9925. Both ramps stay inside the 16-bit range.
            s.push_back(static_cast<int16_t>(i * 50 - 10000));
            if (c.channels == 2) s.push_back(static_cast<int16_t>(9000 - i * 30));
        }
        auto b = Make(*mixer, f, static_cast<uint32_t>(s.size() * 2));
        Fill(*b, s);
        b->SetVolume(c.volume);
        b->Play(0, 0, 0);
        // Stops short of the last source frame, after which there is no next frame to lean on. At
        // 11025 Hz this is 1737 - 1 = 1736 frames, ending near source position 398.5.
        const int outFrames = static_cast<int>(static_cast<int64_t>(frames - 1) * 48000 / c.rate) - 1;
        std::vector<int16_t> out = Render(*mixer, outFrames);
        const double gain = std::pow(10.0, c.volume / 2000.0);
        for (int k = 0; k < outFrames; ++k) {
            double x = static_cast<double>(k) * c.rate / 48000.0;  // source frame position
            double left = (x * 50 - 10000) * gain;
            // A mono source must come out equally on both sides.
            double right = c.channels == 2 ? (9000 - x * 30) * gain : left;
            ASSERT_NEAR(out[2 * k], left, 3) << k;
            ASSERT_NEAR(out[2 * k + 1], right, 3) << k;
        }
    }
}

TEST(AudioMixer, LostBuffersRefuseUntilRestored) {
    auto mixer = AudioMixer::CreateManual(22050, 4);
    WaveFormat f = Pcm(1, 22050, 16);
    auto b = Make(*mixer, f, 4);
    Fill(*b, {7, 7});
    b->Play(0, 0, DSBPLAY_LOOPING);
    mixer->LoseAllBuffers();
    uint32_t status;
    // Loss replaces the whole status: neither the playing nor the looping flag survives it.
    b->GetStatus(status);
    EXPECT_EQ(status, DSBSTATUS_BUFFERLOST);
    void* p1;
    void* p2;
    uint32_t n1, n2;
    EXPECT_EQ(b->Lock(0, 4, &p1, &n1, &p2, &n2, 0), DSERR_BUFFERLOST);
    EXPECT_EQ(b->Play(0, 0, 0), DSERR_BUFFERLOST);
    // A lost buffer adds silence to the mix, so rendering goes on without it.
    EXPECT_EQ(Render(*mixer, 1)[0], 0);
    EXPECT_EQ(b->Restore(), DS_OK);
    EXPECT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    EXPECT_EQ(Render(*mixer, 1)[0], 0);  // restored memory is silence until rewritten
}

TEST(AudioMixer, PrimaryBufferTakesTheOutputFormat) {
    auto mixer = AudioMixer::CreateManual(22050, 4);
    BufferDesc desc;
    // A primary buffer is described without a size or a format of its own. It accepts a format
    // later through SetFormat, cannot be locked, and is refused if a size is given.
    desc.flags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLVOLUME;
    std::unique_ptr<AudioBuffer> primary;
    ASSERT_EQ(mixer->CreateSoundBuffer(desc, primary), DS_OK);
    EXPECT_EQ(primary->SetFormat(Pcm(2, 22050, 16)), DS_OK);
    EXPECT_EQ(primary->SetFormat(Pcm(5, 22050, 16)), DSERR_BADFORMAT);
    void* p1;
    uint32_t n1;
    EXPECT_EQ(primary->Lock(0, 4, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDCALL);
    desc.bufferBytes = 4;
    EXPECT_EQ(mixer->CreateSoundBuffer(desc, primary), DSERR_INVALIDPARAM);
    EXPECT_EQ(mixer->SetCooperativeLevel(nullptr, 9), DSERR_INVALIDPARAM);
}
