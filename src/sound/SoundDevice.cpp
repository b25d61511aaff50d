/*
 * Brings the audio output up and down and creates sound buffers on it. Init makes the device,
 * claims a cooperative level, sets the primary buffer's format and starts a looping buffer of
 * silence; a step that fails goes through Fail, which undoes the earlier ones. The device, both
 * buffers and the ready flag live in the shared sound state, so CreateBuffer needs an Init that
 * got as far as the device. Shutdown empties the sound table before it lets the device go.
 */
#include "sound/SoundDevice.h"

#include <cstring>

#include "core/Helpers.h"
#include "platform/Clock.h"
#include "platform/ErrorLog.h"
#include "sound/SoundState.h"
#include "sound/SoundTable.h"

using namespace platform;

namespace {

SoundDeviceState& State() { return Sound().device; }

// The numbers depend on each other: blockAlign is 2 channels x 16 bits / 8 = 4, and avgBytesPerSec
// is 22050 x 4 = 88200.
WaveFormat OutputFormat() {
    WaveFormat f;
    f.formatTag = WAVE_FORMAT_PCM;
    f.channels = 2;
    f.samplesPerSec = 22050;
    f.avgBytesPerSec = 88200;
    f.blockAlign = 4;
    f.bitsPerSample = 16;
    f.cbSize = 0;
    return f;
}

// Releases what the set-up made, newest first.
void ReleaseAll(SoundDeviceState& s) {
    // Any of these pointers may be null, because Init also calls this before its first set-up and
    // Fail after a partial one.
    if (s.silent) s.silent->Stop();
    s.silent.reset();
    s.primary.reset();
    s.device.reset();
}

// `step` names the failed set-up step on stderr; `utf8` is the player's text.
int Fail(SoundDeviceState& s, const char* step, const char* utf8) {
    platform::LogError("sound device: %s failed", step);
    ReleaseAll(s);
    s.errorText = SjisText(utf8);
    return 0;
}

}  // namespace

namespace SoundDevice {

int Init(void* window) {
    SoundDeviceState& s = State();
    s.ready = 0;
    // A repeated Init starts from nothing. The ready flag drops first, so a failure on the way
    // leaves SoundReady at 0.
    ReleaseAll(s);
    AudioResult hr = s.factory ? s.factory(s.device) : CreateDefaultAudioDevice(s.device);
    if (hr < 0 || !s.device)
        return Fail(s, "opening the audio output", "DirectSoundオブジェクトの生成に失敗しました");

    if (s.device->SetCooperativeLevel(window, DSSCL_PRIORITY) < 0 &&
        s.device->SetCooperativeLevel(window, DSSCL_NORMAL) < 0)
        return Fail(s, "setting the cooperative level", "DirectSound強調レベルの設定に失敗しました");

    BufferDesc primaryDesc;
    primaryDesc.flags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLVOLUME;
    if (s.device->CreateSoundBuffer(primaryDesc, s.primary) < 0 || !s.primary)
        return Fail(s, "creating the primary buffer", "DirectSoundPrimaryBufferの生成に失敗しました。");

    const WaveFormat format = OutputFormat();
    if (s.primary->SetFormat(format) < 0)
        return Fail(s, "setting the 22050 Hz 16-bit stereo output format", "サウンドの出力フォーマットの設定が出来ません。");

    BufferDesc silentDesc;
    silentDesc.flags = DSBCAPS_GLOBALFOCUS | DSBCAPS_LOCDEFER;
    // Half a second of output: 88200 / 2 = 44100 bytes, or 11025 frames of 4 bytes.
    silentDesc.bufferBytes = format.avgBytesPerSec / 2;
    silentDesc.format = &format;
    if (s.device->CreateSoundBuffer(silentDesc, s.silent) < 0 || !s.silent)
        return Fail(s, "creating the silent buffer", "DirectSoundの初期化に失敗しました。Error01");

    void* part1 = nullptr;
    void* part2 = nullptr;
    uint32_t size1 = 0, size2 = 0;
    if (s.silent->Lock(0, silentDesc.bufferBytes, &part1, &size1, &part2, &size2, 0) < 0)
        return Fail(s, "locking the silent buffer", "DirectSoundの初期化に失敗しました。Error02");
    // Zero is silence in signed 16-bit PCM. A lock may return its range in two parts, so each is
    // cleared if present.
    if (part1) std::memset(part1, 0, size1);
    if (part2) std::memset(part2, 0, size2);
    if (s.silent->Unlock(part1, size1, part2, size2) != DS_OK)
        return Fail(s, "unlocking the silent buffer", "DirectSoundの初期化に失敗しました。Error03");

    if (s.silent->Play(0, 0, DSBPLAY_LOOPING) < 0)
        return Fail(s, "starting the silent buffer", "DirectSoundの初期化に失敗しました。Error04");

    s.ready = 1;
    return 1;
}

void Shutdown() {
    SoundDeviceState& s = State();
    // Runs while ready is still 1, because a StaticSound stops its buffer on release only when
    // SoundReady says so.
    GetSoundTable().DeleteAll();
    if (s.sleep) s.sleep(1000);
    else platform::SleepMs(1000);
    s.ready = 0;
    ReleaseAll(s);
}

const std::string& ErrorText() { return State().errorText; }

AudioResult CreateBuffer(const BufferDesc& desc, std::unique_ptr<AudioBuffer>* target) {
    SoundDeviceState& s = State();
    if (!target) return DSERR_INVALIDPARAM;
    if (!s.device) return AUDIO_E_FAIL;
    return s.device->CreateSoundBuffer(desc, *target);
}

int SoundReady() { return State().ready; }

void SetDeviceFactory(DeviceFactory factory) { State().factory = factory; }

void SetSleep(void (*sleep)(uint32_t ms)) { State().sleep = sleep; }

AudioDevice* Device() { return State().device.get(); }

}  // namespace SoundDevice
