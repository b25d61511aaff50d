#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/AudioDevice.h"

// Every sound of the sound table: load a named file, play it once or looping, stop it,
// ask whether it plays, set its volume (hundredths of a decibel, 0 full, -10000 silence).
class SoundObject {
public:
    SoundObject() = default;
    virtual ~SoundObject() = default;
    SoundObject(const SoundObject&) = delete;
    SoundObject& operator=(const SoundObject&) = delete;

    // 0 success, otherwise the sound's failure code; the base does nothing.
    virtual int Load(std::string name, int32_t param) {
        (void)name;
        (void)param;
        return 0;
    }
    // Milliseconds of the last successful load.
    virtual int32_t LengthMs() { return length_; }
    virtual int IsLoaded() { return loaded_; }
    virtual void Release() = 0;
    virtual void Restore() = 0;
    virtual void Play() = 0;
    virtual void PlayLoop() = 0;
    virtual void PlayRange(int32_t loopStartMs, int32_t loopEndMs, int32_t startMs) = 0;
    virtual void Stop() = 0;
    virtual int IsPlaying() = 0;
    virtual void SetVolume(int32_t volume) = 0;
    virtual int IsValid() = 0;

    const std::string& Name() const { return name_; }

protected:
    std::string name_;
    int32_t loadParam_ = 0;
    int32_t loaded_ = 0;
    int32_t length_ = 0;
};

// Owner of one sound buffer whose operations do nothing harmful while it is empty: each
// returns AUDIO_E_FAIL then, otherwise the buffer's own result.
class SoundBuffer {
public:
    SoundBuffer() = default;
    virtual ~SoundBuffer() { Release(); }
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    void Release() { buffer_.reset(); }
    platform::AudioResult GetStatus(uint32_t& status);
    platform::AudioResult Restore();
    platform::AudioResult GetCurrentPosition(uint32_t* play, uint32_t* write);
    // A lost buffer is restored and locked once more; that second result is returned.
    platform::AudioResult Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* size1, void** part2,
                               uint32_t* size2, uint32_t flags);
    platform::AudioResult Play(uint32_t reserved, uint32_t priority, uint32_t flags);
    platform::AudioResult SetCurrentPosition(uint32_t position);
    platform::AudioResult Stop();
    platform::AudioResult Unlock(void* part1, uint32_t size1, void* part2, uint32_t size2);
    platform::AudioResult SetVolume(int32_t volume);

    bool Empty() const { return !buffer_; }
    // Where a reader creates the buffer.
    std::unique_ptr<platform::AudioBuffer>* Target() { return &buffer_; }

private:
    std::unique_ptr<platform::AudioBuffer> buffer_;
};

// A sound decoded whole into one buffer when it loads; playing only starts the buffer.
class StaticSound final : public SoundObject {
public:
    StaticSound() = default;
    ~StaticSound() override;

    // 0 loaded; 1 empty name or device not ready (nothing changed); 2 no reader (the
    // sound is empty afterwards).
    int Load(std::string name, int32_t param) override;
    void Release() override;
    // Rebuilds the sound from its file.
    void Restore() override;
    // Restarts from the beginning; a lost buffer rebuilds the sound and drops this play.
    void Play() override;
    void PlayLoop() override;
    void PlayRange(int32_t, int32_t, int32_t) override {}
    // Stops and rewinds.
    void Stop() override;
    int IsPlaying() override;
    void SetVolume(int32_t volume) override;
    // 1 when the buffer exists and the device is ready.
    int IsValid() override;

private:
    void Start(uint32_t flags);

    std::unique_ptr<platform::AudioBuffer> buffer_;
};
