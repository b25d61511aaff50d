// The real program's frame loop on the SDL host (headless) with an audio driver that does
// not open: the game starts without a box, says once on stderr that it plays without
// sound, and a voiced line in auto mode still waits for its voice.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "story/StoryClock.h"
#include "support/ArchiveFixture.h"
#include "support/ScopedProgramFolder.h"

namespace {

ArchiveMember Assembled(const std::string& name, const std::string& source) { return {name, Assemble(source)}; }

// A mono 16-bit PCM WAV file of `ms` milliseconds of a quiet square wave at 22050 Hz.
std::vector<uint8_t> Wav(int ms) {
    const uint32_t rate = 22050;
    const uint32_t frames = rate * static_cast<uint32_t>(ms) / 1000;
    const uint32_t dataBytes = frames * 2;
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    auto text = [&](const char* s) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(s[i]));
    };
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    text("RIFF");
    u32(36 + dataBytes);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    text("data");
    u32(dataBytes);
    for (uint32_t i = 0; i < frames; ++i) u16((i / 50) % 2 ? 0x0400 : 0xFC00);
    return out;
}

// Sets an environment variable for the scope, then puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv(name, value, 1);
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

TEST(NoSoundDevice, TheGamePlaysOnSilentlyAndAnAutoLineWaitsForItsVoice) {
    // The window button's script asks for auto mode as it starts; the story speaks one
    // line with a voice of two seconds and closes, and the system scene then quits.
    TempDir game;
    WriteArchive(game, "data.adf",
                 {Assembled("BaseSys.bin",
                            ".host scene\n"
                            "        flagsizes 64, 64\n"
                            "        alias \"VoiceVolume\", 1, 10\n"
                            "        winbutton \"auto.bin\", 8, 0, 0, 0, 0\n"
                            "        story \"story.bin\", 0, -1\n"
                            "        setresult 5\n"
                            "        end\n"
                            "        setresult 3\n"
                            "        end\n"),
                  Assembled("auto.bin", ".host scene\nstoryreq 0, 2, 0, 0, 0\nsetresult 4\nend\n"),
                  Assembled("story.bin",
                            ".host story\n"
                            "        allow 3\n"
                            "        voicebase \"v\"\n"
                            "        vline \"hello\", \"Ann\", 1\n"
                            "        setresult 7\n"
                            "        end\n"
                            "        setresult 1\n"
                            "        end\n"),
                  {"v_001.wav", Wav(2000)}});
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    ScopedEnv video("SDL_VIDEODRIVER", "offscreen");
    Engine engine;
    ScopedProgramFolder folder(game);
    ScriptedHost host;
    host.frameLimit = 1200;
    const std::string title = SjisText("ラヌクモ体験版 Ver.C");
    InitFrameGlobals(title, title);
    testing::internal::CaptureStderr();
    int exitCode = -1;
    {
        GameApplication app(host, engine);
        // Frames take no time: the frame timer's clock, which the story also reads, moves
        // only while the timer sleeps.
        uint32_t now = 0;
        app.SetTimerFunctions([&now] { return now; }, [&now](uint32_t ms) { now += ms; });
        GetStoryClock().SetSource([&now] { return now; });
        app.Run();
        GetStoryClock().SetSource(nullptr);
        exitCode = app.ExitCode();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(host.boxes.empty()) << host.boxes.front();
    EXPECT_EQ(err,
              "tsuzuri: sound: no audio output device (SDL_AUDIODRIVER=no-such-driver: Audio target "
              "'no-such-driver' not available); the game plays on without sound\n");
    // Thirty frames before the system script, then two seconds of voice at 60 frames a
    // second before auto mode goes on; without the voice the story would end in a few frames.
    EXPECT_GE(host.input.frames, 30 + 120);
    EXPECT_LT(host.input.frames, 400) << "the story did not go on by itself";
}

}  // namespace
