/*
 * Tests how SoundDevice starts and stops, on a fake audio device that can be told to fail at a
 * chosen step and that logs its calls. Init goes through a fixed series of steps; a failure at one
 * of them sets an error text, prints a line on stderr and leaves no device. Shutdown is checked
 * through the order of the log. The factory and sleep hooks are global, so each test that sets
 * them holds a Restore.
 */
#include <gtest/gtest.h>

#include "core/Helpers.h"
#include "sound/SoundDevice.h"
#include "sound/SoundTable.h"
#include "sound/SoundTestSupport.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"

using namespace soundtest;
using namespace platform;

namespace {

// Clears both hooks at the end of the scope, also when an ASSERT leaves the test early, so that
// later tests do not run on the fake device by accident.
struct Restore {
    ~Restore() {
        SoundDevice::SetDeviceFactory(nullptr);
        SoundDevice::SetSleep(nullptr);
    }
};

}  // namespace

TEST(SoundDevice, EachFailingStepGivesItsTextAndLeavesNothing) {
    struct Case {
        const char* name;
        void (*fail)(FakeAudio&);
        const char* text;
    };
    // Both cooperative levels have to fail for that step to fail, because a refused priority level
    // alone makes Init go on with the normal one. The unlock case returns 1, which is not an error
    // code by its sign, yet anything other than DS_OK counts as failure.
    const Case cases[] = {
        {"device", [](FakeAudio& f) { f.create = DSERR_NODRIVER; }, "DirectSoundオブジェクトの生成に失敗しました"},
        {"both cooperative levels",
         [](FakeAudio& f) {
             f.priority = DSERR_INVALIDPARAM;
             f.normal = DSERR_INVALIDPARAM;
         },
         "DirectSound強調レベルの設定に失敗しました"},
        {"primary buffer", [](FakeAudio& f) { f.primary = DSERR_OUTOFMEMORY; },
         "DirectSoundPrimaryBufferの生成に失敗しました。"},
        {"output format", [](FakeAudio& f) { f.setFormat = DSERR_BADFORMAT; },
         "サウンドの出力フォーマットの設定が出来ません。"},
        {"silent buffer", [](FakeAudio& f) { f.firstSecondary = DSERR_OUTOFMEMORY; },
         "DirectSoundの初期化に失敗しました。Error01"},
        {"lock", [](FakeAudio& f) { f.firstLock = DSERR_INVALIDPARAM; }, "DirectSoundの初期化に失敗しました。Error02"},
        {"unlock other than ok", [](FakeAudio& f) { f.firstUnlock = 1; }, "DirectSoundの初期化に失敗しました。Error03"},
        {"play", [](FakeAudio& f) { f.firstPlay = DSERR_INVALIDCALL; }, "DirectSoundの初期化に失敗しました。Error04"},
    };
    Restore restore;
    EXPECT_EQ(SoundDevice::ErrorText(), "");  // no step failed yet
    SoundDevice::SetDeviceFactory(&FakeFactory);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset has to come before the case sets its failure, or it would wipe it out again.
        FakeAudio::Get().Reset();
        c.fail(FakeAudio::Get());
        EXPECT_EQ(SoundDevice::Init(nullptr), 0);
        // The expected text is converted because ErrorText gives Shift-JIS bytes while the
        // literals here are not written in that encoding.
        EXPECT_EQ(SoundDevice::ErrorText(), SjisText(c.text));
        EXPECT_EQ(SoundDevice::SoundReady(), 0);
        EXPECT_EQ(SoundDevice::Device(), nullptr);
        EXPECT_EQ(FakeAudio::Get().mixer, nullptr);  // the device went with everything it made
    }
}

TEST(SoundDevice, AFailingStepIsNamedOnStderr) {
    struct Case {
        const char* name;
        void (*fail)(FakeAudio&);
        const char* line;
    };
    const Case cases[] = {
        {"device", [](FakeAudio& f) { f.create = DSERR_NODRIVER; },
         "tsuzuri: sound device: opening the audio output failed\n"},
        {"output format", [](FakeAudio& f) { f.setFormat = DSERR_BADFORMAT; },
         "tsuzuri: sound device: setting the 22050 Hz 16-bit stereo output format failed\n"},
        {"play", [](FakeAudio& f) { f.firstPlay = DSERR_INVALIDCALL; },
         "tsuzuri: sound device: starting the silent buffer failed\n"},
    };
    Restore restore;
    SoundDevice::SetDeviceFactory(&FakeFactory);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAudio::Get().Reset();
        c.fail(FakeAudio::Get());
        testing::internal::CaptureStderr();
        EXPECT_EQ(SoundDevice::Init(nullptr), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }
}

TEST(SoundDevice, FallsBackToTheNormalLevel) {
    Restore restore;
    SoundDevice::SetDeviceFactory(&FakeFactory);
    SoundDevice::SetSleep(&LogSleep);
    FakeAudio::Get().Reset();
    FakeAudio::Get().priority = DSERR_INVALIDPARAM;
    ASSERT_EQ(SoundDevice::Init(nullptr), 1);
    EXPECT_EQ(SoundDevice::SoundReady(), 1);
    EXPECT_EQ(FakeAudio::Get().mixer->CooperativeLevel(), DSSCL_NORMAL);
    // Level 2 is tried and refused, then level 1 is accepted; buffer #0 is the silent one, which
    // Init starts looping.
    const std::vector<std::string> want = {"level 2", "level 1", "#0 Play 1"};
    EXPECT_EQ(FakeAudio::Get().log, want);
    SoundDevice::Shutdown();
}

TEST(SoundDevice, ShutdownDeletesSoundsThenWaitsThenReleases) {
    Restore restore;
    TempDir dir;
    ScopedProgramFolder folder(dir);
    dir.Write("se.wav", Wav16(1, 8000, std::vector<int16_t>(80, 100)));
    SoundDevice::SetDeviceFactory(&FakeFactory);
    SoundDevice::SetSleep(&LogSleep);
    FakeAudio::Get().Reset();
    ASSERT_EQ(SoundDevice::Init(nullptr), 1);
    SoundId id = GetSoundTable().CreateStatic();
    ASSERT_EQ(GetSoundTable().Get(id)->Load("se.wav", 1), 0);
    // Drops what Init and the load logged, so that the comparison below covers Shutdown alone.
    FakeAudio::Get().log.clear();
    SoundDevice::Shutdown();
    // The loaded sound #1 goes before the wait, and the silent buffer #0 keeps playing until after
    // it. LogSleep records the 1000 instead of waiting.
    const std::vector<std::string> want = {"#1 Release", "sleep 1000", "#0 Release", "primary Release",
                                           "device Release"};
    EXPECT_EQ(FakeAudio::Get().log, want);
    // An id kept across Shutdown no longer finds its sound, and asking for a buffer fails instead
    // of reaching the released device.
    EXPECT_EQ(GetSoundTable().Get(id), nullptr);
    EXPECT_EQ(SoundDevice::SoundReady(), 0);
    BufferDesc desc;
    std::unique_ptr<AudioBuffer> buffer;
    EXPECT_EQ(SoundDevice::CreateBuffer(desc, &buffer), AUDIO_E_FAIL);
}
