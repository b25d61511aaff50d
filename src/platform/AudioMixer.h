#pragma once

#include <cstdint>
#include <memory>

#include "platform/AudioDevice.h"
#include "platform/AudioOut.h"

namespace platform {

struct MixerCore;

// A software mixer that plays every buffer it created into one stereo 16-bit output,
// resampling each buffer from its own rate to the output's. It runs either on a host
// output (pulled from the output's thread) or on a manual clock (Render, for tests).
class AudioMixer final : public AudioDevice {
public:
    ~AudioMixer() override;

    // A mixer on `out`; null when the output does not open.
    static std::unique_ptr<AudioMixer> CreateOnOutput(std::unique_ptr<AudioOut> out);
    // A mixer without output: the caller renders with Render. `chunkFrames` is how far the
    // write cursor runs ahead of the play cursor, in output frames.
    static std::unique_ptr<AudioMixer> CreateManual(int rate, int chunkFrames);

    AudioResult SetCooperativeLevel(void* window, uint32_t level) override;
    AudioResult CreateSoundBuffer(const BufferDesc& desc, std::unique_ptr<AudioBuffer>& out) override;

    // Mixes `count` stereo frames of every playing buffer into `frames`.
    void Render(int16_t* frames, int count);
    // Marks every buffer lost, as when the output is taken away; they stop playing.
    void LoseAllBuffers();

    int OutputRate() const;
    int ChunkFrames() const;
    // The cooperative level last set; 0 before.
    uint32_t CooperativeLevel() const { return level_; }

private:
    AudioMixer(std::shared_ptr<MixerCore> core, std::unique_ptr<AudioOut> out);

    std::shared_ptr<MixerCore> core_;
    std::unique_ptr<AudioOut> out_;
    uint32_t level_ = 0;
};

}  // namespace platform
