/*
 * Drives music, voice and sound effects through handles into the sound table. OpenChannels must
 * run first, since the voice and music methods look up the handles it makes. RequestSE and
 * FadeOutBGM only record what is wanted; the per-frame Update carries it out and also applies
 * changed volume settings to playing sounds. While a scale is still 0, any positive setting counts
 * as full volume, so SetVolumeScales belongs before playback.
 */
#include "sound/SoundController.h"

#include <cmath>

#include "core/Locks.h"
#include "sound/SoundState.h"

namespace {

// Without connected settings each volume reads as 0, which means silence and makes LoadVoice
// refuse.
int32_t Setting(const char* name) {
    SoundSettings* settings = Sound().settings;
    return settings ? settings->GetVolumeSetting(name) : 0;
}

// VolumeToMillibels on 64-bit operands: fade products of settings from "cfg.cfg" can
// pass the 32-bit range.
int32_t Millibels(int64_t volume, int64_t scale) {
    // These two tests keep zero and negative values away from the division and the logarithm: past
    // them, 0 < volume < scale holds. For example, 50 of 100 gives 2000 x log10(0.5) = -602.
    if (volume <= 0) return -10000;
    if (volume >= scale) return 0;
    double mb = 2000.0 * std::log10(static_cast<double>(volume) / static_cast<double>(scale));
    if (mb < -10000.0) return -10000;
    return static_cast<int32_t>(mb);
}

LockedHolder<SoundController>& Holder() { return Sound().controller; }

}  // namespace

int32_t VolumeToMillibels(int32_t volume, int32_t scale) { return Millibels(volume, scale); }

SoundController* GetSoundController() { return Holder().GetInstance(); }

void SoundController::OpenChannels() {
    voiceHandle_ = GetSoundTable().CreateStatic();
    bgmHandle_ = GetSoundTable().CreateStream();
}

void SoundController::SetVolumeScales(int32_t seScale, int32_t voiceScale, int32_t bgmScale) {
    seScale_ = seScale;
    voiceScale_ = voiceScale;
    bgmScale_ = bgmScale;
}

void SoundController::Update() {
    SoundTable& table = GetSoundTable();
    for (size_t i = 0; i < seHandles_.size(); ++i) {
        // A request is a flag, not a count, so several requests for one effect within a frame
        // start it once.
        if (seRequests_[i] != 1) continue;
        SoundObject* se = table.Get(seHandles_[i]);
        if (se && se->IsValid()) {
            se->SetVolume(VolumeToMillibels(Setting("SEVolume"), seScale_));
            se->Play();
        }
        // Cleared even when the sound could not be played, so a failed request is not tried again
        // each frame.
        seRequests_[i] = 0;
    }

    if (SoundObject* voice = table.Get(voiceHandle_); voice && voicePlaying_ == 1) {
        int32_t volume = Setting("VoiceVolume");
        if (volume == 0) StopVoice();
        else voice->SetVolume(VolumeToMillibels(volume, voiceScale_));
        // Takes the state from the sound itself, so this block rests once the voice has ended or
        // was stopped above.
        voicePlaying_ = voice->IsPlaying();
    }

    if (bgmActive_ != 1) return;
    SoundObject* bgm = table.Get(bgmHandle_);
    // The counter runs down to 1, the frame that stops the music. FadeOutBGM(3) gives 2/3 of the
    // set volume, then 1/3, then the stop. The fraction is folded into both arguments of
    // Millibels, so no precision is lost to integer division.
    int32_t c = fadeCounter_;
    if (c <= 0) {
        if (bgm) bgm->SetVolume(VolumeToMillibels(Setting("BGMVolume"), bgmScale_));
    } else if (c == 1) {
        StopBGM();
        fadeCounter_ = 0;
    } else {
        if (bgm)
            bgm->SetVolume(Millibels(static_cast<int64_t>(Setting("BGMVolume")) * (c - 1),
                                     static_cast<int64_t>(fadeLength_) * bgmScale_));
        fadeCounter_ = c - 1;
    }
}

int SoundController::OpenBGM(const std::string& name) {
    SoundObject* bgm = GetSoundTable().Get(bgmHandle_);
    if (!bgm || bgm->Load(name, 1) != 0) return 0;
    // Keeps Update away from the new stream until PlayBGM sets the flag again.
    bgmActive_ = 0;
    return 1;
}

void SoundController::PlayBGM() {
    SoundObject* bgm = GetSoundTable().Get(bgmHandle_);
    if (!bgm || !bgm->IsValid()) return;
    fadeLength_ = 0;
    fadeCounter_ = 0;
    bgmActive_ = 1;
    // The level is set before the first frame sounds.
    bgm->SetVolume(VolumeToMillibels(Setting("BGMVolume"), bgmScale_));
    bgm->PlayLoop();
}

void SoundController::StopBGM() {
    SoundObject* bgm = GetSoundTable().Get(bgmHandle_);
    if (!bgm || !bgm->IsValid()) return;
    bgm->Stop();
    bgmActive_ = 0;
}

void SoundController::FadeOutBGM(int32_t frames) {
    // Update counts this down only while the music is active. The length stays fixed as the
    // divisor of the fade.
    fadeCounter_ = frames;
    fadeLength_ = frames;
}

int SoundController::LoadVoice(const std::string& name) {
    if (Setting("VoiceVolume") == 0) return 0;
    // The voice is still loaded under this name, so its length stays valid and no second load is
    // needed.
    if (name == voiceName_) return 1;
    SoundObject* voice = GetSoundTable().Get(voiceHandle_);
    if (voice && voice->Load(name, 1) == 0) {
        voiceName_ = name;
        voiceLength_ = voice->LengthMs();
        return 1;
    }
    voiceLength_ = 0;
    // Forgetting the name lets the next call with the same name try the load again.
    voiceName_.clear();
    return 0;
}

void SoundController::PlayVoice() {
    SoundObject* voice = GetSoundTable().Get(voiceHandle_);
    if (!voice) return;
    voice->SetVolume(VolumeToMillibels(Setting("VoiceVolume"), voiceScale_));
    voice->Play();
    voicePlaying_ = 1;
}

void SoundController::StopVoice() {
    if (SoundObject* voice = GetSoundTable().Get(voiceHandle_)) voice->Stop();
}

int32_t SoundController::LoadSE(const std::string& name) {
    SoundTable& table = GetSoundTable();
    SoundId id = table.CreateStatic();
    SoundObject* se = table.Get(id);
    if (!se || se->Load(name, 1) != 0) {
        // Gives the new sound back, so a failed load leaves neither a table entry nor an index.
        table.Delete(id);
        return -1;
    }
    // Both lists grow together, because one index addresses the handle and its request.
    seHandles_.push_back(id);
    seRequests_.push_back(0);
    return static_cast<int32_t>(seHandles_.size() - 1);
}

int SoundController::ReloadSE(int32_t index, const std::string& name) {
    if (index < 0 || static_cast<size_t>(index) >= seHandles_.size()) return 0;
    SoundObject* se = GetSoundTable().Get(seHandles_[static_cast<size_t>(index)]);
    if (!se) return 0;
    return se->Load(name, 1) == 0 ? 1 : 0;
}

void SoundController::ReleaseAllSE() {
    for (SoundId& id : seHandles_) {
        GetSoundTable().Delete(id);
        // The entry stays with an invalid handle, so indexes already handed out keep their meaning
        // and LoadSE goes on numbering after them.
        id = INVALID_SOUND;
    }
}

void SoundController::RequestSE(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= seRequests_.size()) return;
    seRequests_[static_cast<size_t>(index)] = 1;
}
