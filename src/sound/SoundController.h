#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sound/SoundTable.h"

// The player's volume setting as a sound volume: -10000 (silence) for 0 or less, 0 (full)
// at or above `scale`, otherwise 2000 x log10(volume / scale) truncated, never below -10000.
int32_t VolumeToMillibels(int32_t volume, int32_t scale);

// The one controller of the background music (a looping stream with a frame-counted fade),
// the voice of story lines and the sound effects, played at the player's "BGMVolume",
// "VoiceVolume" and "SEVolume" settings, read at each use. Main thread only.
class SoundController {
public:
    SoundController() = default;
    virtual ~SoundController() = default;
    SoundController(const SoundController&) = delete;
    SoundController& operator=(const SoundController&) = delete;

    // Makes the voice sound and the BGM stream in the sound table.
    void OpenChannels();
    void SetVolumeScales(int32_t seScale, int32_t voiceScale, int32_t bgmScale);
    // Once per frame: starts requested effects, follows the voice, applies BGM volume or fade.
    void Update();

    // Loads the BGM stream: 1 loaded (and not active), 0 failed.
    int OpenBGM(const std::string& name);
    // Starts the BGM looping at its set volume and ends any fade.
    void PlayBGM();
    void StopBGM();
    // Fades the BGM out over `frames` frames and stops it (0 or less: no fade).
    void FadeOutBGM(int32_t frames);

    // Loads the voice: 1 loaded or already loaded, 0 not (also while "VoiceVolume" is 0).
    int LoadVoice(const std::string& name);
    void PlayVoice();
    void StopVoice();
    // Milliseconds of the loaded voice; 0 after a failed load.
    int32_t GetVoiceLength() const { return voiceLength_; }

    // Adds an effect: its index, or -1 (nothing added).
    int32_t LoadSE(const std::string& name);
    // 1 loaded, 0 not (also for an index outside the list or a released entry).
    int ReloadSE(int32_t index, const std::string& name);
    // Deletes the sounds of every effect; the entries (and their indexes) stay.
    void ReleaseAllSE();
    // Plays the effect at the next Update.
    void RequestSE(int32_t index);

    SoundId VoiceHandle() const { return voiceHandle_; }
    SoundId BGMHandle() const { return bgmHandle_; }
    int BGMActive() const { return bgmActive_; }

private:
    std::vector<SoundId> seHandles_;
    std::vector<int32_t> seRequests_;
    int32_t seScale_ = 0;
    SoundId voiceHandle_ = INVALID_SOUND;
    std::string voiceName_;
    int32_t voiceScale_ = 0;
    int32_t voicePlaying_ = 0;
    int32_t voiceLength_ = 0;
    SoundId bgmHandle_ = INVALID_SOUND;
    int32_t bgmActive_ = 0;
    int32_t bgmScale_ = 0;
    int32_t fadeCounter_ = 0;
    int32_t fadeLength_ = 0;
};

// The one controller, created on first use under its holder's lock.
SoundController* GetSoundController();
