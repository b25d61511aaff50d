#pragma once

#include <cstdint>
#include <memory>

// Our stand-in for the sound card interface the engine was written against: a device that
// creates sound buffers, and buffers that are locked, filled and played. Results are
// 32-bit codes, 0 for success and negative for failure, with the values callers test for.
namespace platform {

using AudioResult = int32_t;

constexpr AudioResult DS_OK = 0;
constexpr AudioResult AUDIO_E_FAIL = static_cast<int32_t>(0x80004005u);
constexpr AudioResult DSERR_INVALIDPARAM = static_cast<int32_t>(0x80070057u);
constexpr AudioResult DSERR_OUTOFMEMORY = static_cast<int32_t>(0x8007000Eu);
constexpr AudioResult DSERR_INVALIDCALL = static_cast<int32_t>(0x88780032u);
constexpr AudioResult DSERR_BADFORMAT = static_cast<int32_t>(0x88780064u);
constexpr AudioResult DSERR_NODRIVER = static_cast<int32_t>(0x88780078u);
constexpr AudioResult DSERR_BUFFERLOST = static_cast<int32_t>(0x88780096u);

// Buffer creation flags.
constexpr uint32_t DSBCAPS_PRIMARYBUFFER = 0x1;
constexpr uint32_t DSBCAPS_CTRLVOLUME = 0x80;
constexpr uint32_t DSBCAPS_CTRLPOSITIONNOTIFY = 0x100;
constexpr uint32_t DSBCAPS_GLOBALFOCUS = 0x8000;
constexpr uint32_t DSBCAPS_LOCDEFER = 0x40000;
// Play, lock and status flags.
constexpr uint32_t DSBPLAY_LOOPING = 0x1;
constexpr uint32_t DSBLOCK_FROMWRITECURSOR = 0x1;
constexpr uint32_t DSBLOCK_ENTIREBUFFER = 0x2;
constexpr uint32_t DSBSTATUS_PLAYING = 0x1;
constexpr uint32_t DSBSTATUS_BUFFERLOST = 0x2;
constexpr uint32_t DSBSTATUS_LOOPING = 0x4;
// Cooperative levels.
constexpr uint32_t DSSCL_NORMAL = 1;
constexpr uint32_t DSSCL_PRIORITY = 2;
// Volumes in hundredths of a decibel.
constexpr int32_t DSBVOLUME_MAX = 0;
constexpr int32_t DSBVOLUME_MIN = -10000;

constexpr uint16_t WAVE_FORMAT_PCM = 1;

// The PCM format record (its fields as in a WAV "fmt " chunk).
struct WaveFormat {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t cbSize = 0;
};

struct BufferDesc {
    uint32_t size = 36;
    uint32_t flags = 0;
    uint32_t bufferBytes = 0;
    const WaveFormat* format = nullptr;  // null for the primary buffer
};

// One sound buffer. Deleting it releases it.
class AudioBuffer {
public:
    virtual ~AudioBuffer() = default;
    // DSBSTATUS_* bits.
    virtual AudioResult GetStatus(uint32_t& status) = 0;
    // Play cursor (first byte not yet consumed) and write cursor (first byte safe to write),
    // in the buffer's own bytes. Either pointer may be null.
    virtual AudioResult GetCurrentPosition(uint32_t* play, uint32_t* write) = 0;
    // Hands out `bytes` from `offset`, in two parts when the range wraps (second part null
    // and 0 otherwise). DSERR_BUFFERLOST while the buffer is lost.
    virtual AudioResult Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* size1, void** part2,
                             uint32_t* size2, uint32_t flags) = 0;
    virtual AudioResult Unlock(void* part1, uint32_t size1, void* part2, uint32_t size2) = 0;
    // Starts at the current position, once or (DSBPLAY_LOOPING) round and round.
    virtual AudioResult Play(uint32_t reserved, uint32_t priority, uint32_t flags) = 0;
    // Stops and keeps the position.
    virtual AudioResult Stop() = 0;
    virtual AudioResult SetCurrentPosition(uint32_t position) = 0;
    // DSBVOLUME_MIN..DSBVOLUME_MAX; anything else is refused with DSERR_INVALIDPARAM.
    virtual AudioResult SetVolume(int32_t volume) = 0;
    // Gives a lost buffer its memory back (the content is silence until rewritten).
    virtual AudioResult Restore() = 0;
    // The output format; primary buffer only (DSERR_INVALIDCALL otherwise).
    virtual AudioResult SetFormat(const WaveFormat& format) = 0;
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual AudioResult SetCooperativeLevel(void* window, uint32_t level) = 0;
    // Fills `out` on success; leaves it empty on failure.
    virtual AudioResult CreateSoundBuffer(const BufferDesc& desc, std::unique_ptr<AudioBuffer>& out) = 0;
};

// The default output device: our mixer on the host's audio output, or on one that discards
// what it mixes when the host has no audio device. DSERR_NODRIVER when neither opens.
AudioResult CreateDefaultAudioDevice(std::unique_ptr<AudioDevice>& out);

}  // namespace platform
