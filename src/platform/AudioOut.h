#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// Fills `count` interleaved stereo 16-bit frames.
using PullFn = std::function<void(int16_t* frames, int count)>;

// The host's audio output.
class AudioOut {
public:
    virtual ~AudioOut() = default;
    // Starts pulling stereo frames from `pull` on the device thread. Returns 0 and the rate
    // and frames per pull the host chose, or -1 when no output could be opened.
    virtual int Open(int wantRate, PullFn pull, int& gotRate, int& chunkFrames) = 0;
    // Stops pulling; `pull` is not called once this returns.
    virtual void Close() = 0;
};

// The output SDL_AUDIODRIVER names (else SDL's first that starts). When no output device
// opens, it says so once on stderr and plays into SDL's dummy output instead, which pulls
// at the real rate and discards what it gets; Open fails only when not even that opens.
std::unique_ptr<AudioOut> CreateSdlAudioOut();

}  // namespace platform
