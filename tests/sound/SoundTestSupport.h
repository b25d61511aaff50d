/*
 * Builds WAV files in memory and puts a logging fake in front of the mixer, so sound tests can
 * compare exact output samples and make chosen calls fail. DeviceScope resets the FakeAudio
 * singleton, installs FakeFactory and runs SoundDevice::Init, which gets a FakeDevice whose
 * buffers forward to an AudioMixer. The singleton is the link between a test and these objects:
 * settings and failure results go in through it, and the log, the mixer pointer and the newest
 * buffer come out.
 */
#pragma once

// Shared by the sound tests: WAV bytes, a recording device over the manual-clock mixer,
// and a scope that brings the sound device up on it.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/AudioMixer.h"
#include "sound/SoundDevice.h"
#include "sound/SoundTable.h"

namespace soundtest {

// Low byte first, as WAV needs. Higher bits are dropped: 0x12345 is stored as 45 23.
inline void Put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
inline void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}
// Reads exactly four characters, so a short id needs its padding, as in "fmt " with the space.
inline void PutTag(std::vector<uint8_t>& v, const char* tag) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(tag[i]));
}

// The default sizeField means the true body size; another value is written as given, which lets a
// test build a header that disagrees with its data.
inline std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& body, uint32_t sizeField = 0xFFFFFFFF) {
    std::vector<uint8_t> v;
    PutTag(v, id);
    Put32(v, sizeField == 0xFFFFFFFF ? static_cast<uint32_t>(body.size()) : sizeField);
    v.insert(v.end(), body.begin(), body.end());
    // RIFF chunks start on even offsets. The pad byte is not counted in the size field: a 5-byte
    // body says 5 but takes 6.
    if (body.size() & 1) v.push_back(0);
    return v;
}

// A "fmt " body of `size` bytes (16, 18 or more; extra bytes count up from 0xA0).
inline std::vector<uint8_t> FmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, size_t size = 16,
                                    uint16_t cbSize = 0) {
    std::vector<uint8_t> v;
    // Bytes per frame: 2 channels of 16 bits give 4, and at 22050 Hz a byte rate of 88200.
    uint16_t block = static_cast<uint16_t>(channels * bits / 8);
    Put16(v, tag);
    Put16(v, channels);
    Put32(v, rate);
    Put32(v, rate * block);
    Put16(v, block);
    Put16(v, bits);
    if (size >= 18) Put16(v, cbSize);
    // The fill value follows the offset in the body: with size 20 the two extra bytes are 0xB2 and
    // 0xB3.
    for (size_t i = v.size(); i < size; ++i) v.push_back(static_cast<uint8_t>(0xA0 + i));
    return v;
}

// Chunks arrive already padded, so joining them keeps each one aligned. The outer size counts the
// WAVE tag too.
inline std::vector<uint8_t> Riff(const std::vector<std::vector<uint8_t>>& chunks) {
    std::vector<uint8_t> body;
    PutTag(body, "WAVE");
    for (const auto& c : chunks) body.insert(body.end(), c.begin(), c.end());
    return Chunk("RIFF", body);
}

// Copies in the host's byte order, which is WAV order on a little-endian host.
inline std::vector<uint8_t> Samples16(const std::vector<int16_t>& s) {
    std::vector<uint8_t> v(s.size() * 2);
    std::memcpy(v.data(), s.data(), v.size());
    return v;
}

// A plain PCM WAV file.
inline std::vector<uint8_t> Wav16(uint16_t channels, uint32_t rate, const std::vector<int16_t>& samples) {
    return Riff({Chunk("fmt ", FmtBody(1, channels, rate, 16)), Chunk("data", Samples16(samples))});
}

// Stereo frames whose left sample counts frames up from `first` (wrapping at 2^15) and
// whose right one is its negation: a missing or repeated frame shows in the output.
inline std::vector<int16_t> CountingFrames(size_t frames, int first = 0) {
    std::vector<int16_t> s(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        // Staying below 32768 lets the negated right sample fit as well. With first 0, frame 29999
        // holds 29999 and frame 30000 holds 0 again.
        int16_t v = static_cast<int16_t>((static_cast<int>(i) + first) % 30000);
        s[2 * i] = v;
        s[2 * i + 1] = static_cast<int16_t>(-v);
    }
    return s;
}

// What the fake device was asked to do, and where it fails.
struct FakeAudio {
    // DS_OK means no forced failure; another value is returned in place of the call's own result.
    platform::AudioResult create = platform::DS_OK;
    platform::AudioResult priority = platform::DS_OK;
    platform::AudioResult normal = platform::DS_OK;
    platform::AudioResult primary = platform::DS_OK;
    platform::AudioResult setFormat = platform::DS_OK;
    // The results named first apply once, to secondary buffer #0; later buffers ignore them.
    platform::AudioResult firstSecondary = platform::DS_OK;
    platform::AudioResult firstLock = platform::DS_OK;
    platform::AudioResult firstUnlock = platform::DS_OK;
    platform::AudioResult firstPlay = platform::DS_OK;
    int rate = 22050;
    int chunkFrames = 256;
    std::vector<std::string> log;
    platform::AudioMixer* mixer = nullptr;  // while the device lives
    int secondaries = 0;
    platform::AudioBuffer* lastSecondary = nullptr;  // the newest sound buffer, while it lives

    static FakeAudio& Get() {
        static FakeAudio fake;
        return fake;
    }
    // Also clears the mixer pointer and the buffer count, so it has to run before a device is
    // created, not while one lives.
    void Reset() {
        FakeAudio fresh;
        fresh.log.clear();
        *this = fresh;
    }
};

// A buffer of the mixer whose calls are logged ("#n Op value") and whose first lock,
// unlock and play may fail as the fake says.
class FakeBuffer final : public platform::AudioBuffer {
public:
    FakeBuffer(std::unique_ptr<platform::AudioBuffer> real, int number, bool primary)
        : real_(std::move(real)), number_(number), primary_(primary) {}
    ~FakeBuffer() override { Log("Release", 0); }
    platform::AudioResult GetStatus(uint32_t& s) override { return real_->GetStatus(s); }
    platform::AudioResult GetCurrentPosition(uint32_t* p, uint32_t* w) override { return real_->GetCurrentPosition(p, w); }
    platform::AudioResult Lock(uint32_t o, uint32_t b, void** p1, uint32_t* s1, void** p2, uint32_t* s2,
                               uint32_t f) override {
        // The counter moves on even when no failure is set, so firstLock must be set before buffer
        // #0 is first locked. A forced failure returns without touching the mixer.
        if (number_ == 0 && !locked_++ && FakeAudio::Get().firstLock != platform::DS_OK) return FakeAudio::Get().firstLock;
        return real_->Lock(o, b, p1, s1, p2, s2, f);
    }
    platform::AudioResult Unlock(void* p1, uint32_t s1, void* p2, uint32_t s2) override {
        // The real unlock runs before a failure is reported, so the mixer's buffer does not stay
        // locked.
        platform::AudioResult hr = real_->Unlock(p1, s1, p2, s2);
        if (number_ == 0 && !unlocked_++ && FakeAudio::Get().firstUnlock != platform::DS_OK)
            return FakeAudio::Get().firstUnlock;
        return hr;
    }
    platform::AudioResult Play(uint32_t r, uint32_t p, uint32_t f) override {
        // Logged before the failure check, so a refused play still shows in the log.
        Log("Play", static_cast<int32_t>(f));
        if (number_ == 0 && !played_++ && FakeAudio::Get().firstPlay != platform::DS_OK) return FakeAudio::Get().firstPlay;
        return real_->Play(r, p, f);
    }
    platform::AudioResult Stop() override { return real_->Stop(); }
    platform::AudioResult SetCurrentPosition(uint32_t p) override { return real_->SetCurrentPosition(p); }
    platform::AudioResult SetVolume(int32_t v) override {
        Log("SetVolume", v);
        return real_->SetVolume(v);
    }
    platform::AudioResult Restore() override { return real_->Restore(); }
    platform::AudioResult SetFormat(const platform::WaveFormat& f) override {
        if (FakeAudio::Get().setFormat != platform::DS_OK) return FakeAudio::Get().setFormat;
        return real_->SetFormat(f);
    }

private:
    void Log(const char* op, int32_t value) {
        std::string who = primary_ ? "primary" : "#" + std::to_string(number_);
        // Entries look like "#1 SetVolume -10000" or "primary Release"; the test on R leaves the
        // value off releases.
        FakeAudio::Get().log.push_back(who + " " + op + (op[0] == 'R' ? "" : " " + std::to_string(value)));
    }
    std::unique_ptr<platform::AudioBuffer> real_;
    int number_;
    bool primary_;
    int locked_ = 0, unlocked_ = 0, played_ = 0;
};

class FakeDevice final : public platform::AudioDevice {
public:
    FakeDevice() {
        // Rate and chunk size are read here once; changing them later does not affect a live
        // device.
        mixer_ = platform::AudioMixer::CreateManual(FakeAudio::Get().rate, FakeAudio::Get().chunkFrames);
        FakeAudio::Get().mixer = mixer_.get();
    }
    ~FakeDevice() override {
        // Cleared before the mixer_ member is destroyed, so the singleton does not keep a dangling
        // pointer.
        FakeAudio::Get().mixer = nullptr;
        FakeAudio::Get().log.push_back("device Release");
    }
    platform::AudioResult SetCooperativeLevel(void* w, uint32_t level) override {
        FakeAudio& f = FakeAudio::Get();
        f.log.push_back("level " + std::to_string(level));
        // Any level other than DSSCL_PRIORITY takes the normal result. The attempt is logged
        // either way.
        platform::AudioResult hr = level == platform::DSSCL_PRIORITY ? f.priority : f.normal;
        return hr != platform::DS_OK ? hr : mixer_->SetCooperativeLevel(w, level);
    }
    platform::AudioResult CreateSoundBuffer(const platform::BufferDesc& desc,
                                            std::unique_ptr<platform::AudioBuffer>& out) override {
        FakeAudio& f = FakeAudio::Get();
        bool primary = (desc.flags & platform::DSBCAPS_PRIMARYBUFFER) != 0;
        if (primary && f.primary != platform::DS_OK) return f.primary;
        // The number is used up even if creation then fails: after a refused #0 the next sound
        // buffer is #1. Primary buffers take no number.
        int number = primary ? -1 : f.secondaries++;
        if (number == 0 && f.firstSecondary != platform::DS_OK) return f.firstSecondary;
        std::unique_ptr<platform::AudioBuffer> real;
        platform::AudioResult hr = mixer_->CreateSoundBuffer(desc, real);
        if (hr != platform::DS_OK) return hr;
        out = std::make_unique<FakeBuffer>(std::move(real), number, primary);
        // Not owned, and not cleared when the buffer is destroyed.
        if (!primary) f.lastSecondary = out.get();
        return platform::DS_OK;
    }

private:
    std::unique_ptr<platform::AudioMixer> mixer_;
};

// On a forced failure out is left as it was and no FakeDevice is built.
inline platform::AudioResult FakeFactory(std::unique_ptr<platform::AudioDevice>& out) {
    if (FakeAudio::Get().create != platform::DS_OK) return FakeAudio::Get().create;
    out = std::make_unique<FakeDevice>();
    return platform::DS_OK;
}

// Records the pause instead of waiting, so tests can check it without losing time.
inline void LogSleep(uint32_t ms) { FakeAudio::Get().log.push_back("sleep " + std::to_string(ms)); }

// The sound device up on the fake for the scope of the object; shut down (without the
// real pause) when it goes. Buffer #0 is the silent buffer; sounds count from #1.
class DeviceScope {
public:
    explicit DeviceScope(int rate = 22050, int chunkFrames = 256) {
        // Wipes results set earlier, so a failure meant for Init cannot be prepared before this
        // constructor runs.
        FakeAudio::Get().Reset();
        FakeAudio::Get().rate = rate;
        FakeAudio::Get().chunkFrames = chunkFrames;
        // Both hooks must be in place before Init, which would otherwise not open the fake.
        SoundDevice::SetDeviceFactory(&FakeFactory);
        SoundDevice::SetSleep(&LogSleep);
        ok_ = SoundDevice::Init(nullptr);
    }
    ~DeviceScope() {
        // Runs while LogSleep is still installed, so its pause is logged; the hooks are removed
        // afterwards.
        SoundDevice::Shutdown();
        SoundDevice::SetDeviceFactory(nullptr);
        SoundDevice::SetSleep(nullptr);
    }
    int Ok() const { return ok_; }
    // Needs a live device: the pointer is null before one is created and after it is released.
    platform::AudioMixer& Mixer() { return *FakeAudio::Get().mixer; }
    // Renders `frames` output frames (interleaved stereo).
    std::vector<int16_t> Render(int frames) {
        // Two samples per frame: after Render(300) the last left sample is at index 598.
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
        Mixer().Render(out.data(), frames);
        return out;
    }

private:
    int ok_ = 0;
};

}  // namespace soundtest
