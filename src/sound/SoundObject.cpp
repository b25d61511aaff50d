/*
 * Passes calls on to a sound buffer when there is one, and plays sounds that are decoded whole.
 * StaticSound::Load lets a reader create and fill buffer_, then drops the reader, so playing,
 * stopping and volume work on the buffer alone. These calls check IsValid first and do nothing
 * without a buffer or a ready device. The name and load parameter are kept so that Restore can
 * load the same sound again.
 */
#include "sound/SoundObject.h"

#include "sound/SoundDevice.h"
#include "sound/SoundReader.h"

using namespace platform;

// --- SoundBuffer ---

AudioResult SoundBuffer::GetStatus(uint32_t& status) { return buffer_ ? buffer_->GetStatus(status) : AUDIO_E_FAIL; }

AudioResult SoundBuffer::Restore() { return buffer_ ? buffer_->Restore() : AUDIO_E_FAIL; }

AudioResult SoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) {
    return buffer_ ? buffer_->GetCurrentPosition(play, write) : AUDIO_E_FAIL;
}

AudioResult SoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* size1, void** part2,
                              uint32_t* size2, uint32_t flags) {
    if (!buffer_) return AUDIO_E_FAIL;
    AudioResult hr = buffer_->Lock(offset, bytes, part1, size1, part2, size2, flags);
    // The result of Restore is not looked at; the second Lock tells the caller whether it helped.
    if (hr == DSERR_BUFFERLOST) {
        buffer_->Restore();
        hr = buffer_->Lock(offset, bytes, part1, size1, part2, size2, flags);
    }
    return hr;
}

AudioResult SoundBuffer::Play(uint32_t reserved, uint32_t priority, uint32_t flags) {
    return buffer_ ? buffer_->Play(reserved, priority, flags) : AUDIO_E_FAIL;
}

AudioResult SoundBuffer::SetCurrentPosition(uint32_t position) {
    return buffer_ ? buffer_->SetCurrentPosition(position) : AUDIO_E_FAIL;
}

AudioResult SoundBuffer::Stop() { return buffer_ ? buffer_->Stop() : AUDIO_E_FAIL; }

AudioResult SoundBuffer::Unlock(void* part1, uint32_t size1, void* part2, uint32_t size2) {
    return buffer_ ? buffer_->Unlock(part1, size1, part2, size2) : AUDIO_E_FAIL;
}

AudioResult SoundBuffer::SetVolume(int32_t volume) { return buffer_ ? buffer_->SetVolume(volume) : AUDIO_E_FAIL; }

// --- StaticSound ---

StaticSound::~StaticSound() { Release(); }

int StaticSound::Load(std::string name, int32_t param) {
    if (name.empty() || !SoundDevice::SoundReady()) return 1;
    // Comes after the checks, so a refused call keeps the old sound. From here on the old one is
    // gone, even if the new file cannot be read.
    Release();
    std::unique_ptr<SoundReader> reader = CreateStaticReader(name, &buffer_);
    if (!reader) return 2;
    length_ = reader->LengthMs();
    loadParam_ = param;
    name_ = std::move(name);
    loaded_ = 1;
    return 0;  // the reader goes; the buffer keeps the PCM
}

void StaticSound::Release() {
    // Stop needs the buffer, so it goes before the reset. length_ is left alone and keeps the
    // value of the last load.
    Stop();
    buffer_.reset();
    name_.clear();
    loadParam_ = 0;
    loaded_ = 0;
}

void StaticSound::Restore() {
    if (!SoundDevice::SoundReady()) return;
    if (buffer_) buffer_->Restore();
    if (!name_.empty()) {
        std::string name = name_;  // Load releases, which clears the name
        Load(name, loadParam_);
    }
}

void StaticSound::Start(uint32_t flags) {
    if (!IsValid()) return;
    buffer_->SetCurrentPosition(0);
    // Starting from 0 makes a failed GetStatus count as not playing.
    uint32_t status = 0;
    buffer_->GetStatus(status);
    if (status & DSBSTATUS_PLAYING) {
        buffer_->Stop();
        // The buffer went on playing after the first rewind, so it is rewound again once stopped.
        buffer_->SetCurrentPosition(0);
    }
    if (buffer_->Play(0, 0, flags) == DSERR_BUFFERLOST) Restore();
}

void StaticSound::Play() { Start(0); }

void StaticSound::PlayLoop() { Start(DSBPLAY_LOOPING); }

void StaticSound::Stop() {
    if (!IsValid()) return;
    buffer_->Stop();
    buffer_->SetCurrentPosition(0);
}

int StaticSound::IsPlaying() {
    if (!IsValid()) return 0;
    uint32_t status = 0;
    buffer_->GetStatus(status);
    return (status & DSBSTATUS_PLAYING) ? 1 : 0;
}

void StaticSound::SetVolume(int32_t volume) {
    if (!IsValid()) return;
    buffer_->SetVolume(volume);
}

int StaticSound::IsValid() { return buffer_ && SoundDevice::SoundReady() ? 1 : 0; }
