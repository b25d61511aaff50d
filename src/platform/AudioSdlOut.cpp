/*
 * Feeds the mixer's sound to the host through SDL. Opening starts SDL's audio subsystem, stores
 * the pull function and opens a device whose callback requests each block on SDL's thread. That
 * thread reads the pull function without a lock, so it is replaced only while no device is open.
 */
#include <SDL.h>

#include <cstring>

#include "platform/AudioMixer.h"
#include "platform/AudioOut.h"
#include "platform/ErrorLog.h"

namespace platform {
namespace {

class SdlAudioOut final : public AudioOut {
public:
    ~SdlAudioOut() override { Close(); }

    int Open(int wantRate, PullFn pull, int& gotRate, int& chunkFrames) override {
        Close();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            LogError("audio: SDL audio does not start: %s", SDL_GetError());
            return -1;
        }
        pull_ = std::move(pull);
        SDL_AudioSpec want;
        SDL_zero(want);
        want.freq = wantRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        // 46 ms at 44.1 kHz: half the wakeups of 1024 frames, still well inside the
        // streamed sounds' refill margin and short enough for effects.
        want.samples = 2048;
        want.callback = &SdlAudioOut::Callback;
        want.userdata = this;
        SDL_AudioSpec have;
        SDL_zero(have);
        // Only the rate may differ: the mixer resamples every buffer to it.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (device_ == 0) {
            LogError("audio: no %d Hz 16-bit stereo output device opens: %s", wantRate, SDL_GetError());
            pull_ = nullptr;
            // Undone here because Close returns early while device_ is 0, which would leave the
            // subsystem's init count one too high.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return -1;
        }
        gotRate = have.freq;
        chunkFrames = have.samples;
        // SDL opens devices paused, so callbacks begin here, once pull_ and both results are set.
        SDL_PauseAudioDevice(device_, 0);
        return 0;
    }

    void Close() override {
        // Makes Close harmless when repeated or when nothing was opened, as the destructor and
        // Open both call it.
        if (device_ == 0) return;
        SDL_CloseAudioDevice(device_);  // returns after the last callback
        device_ = 0;
        pull_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

private:
    static void Callback(void* userdata, Uint8* stream, int len) {
        auto* self = static_cast<SdlAudioOut*>(userdata);
        // A frame is two 2-byte samples, so 8192 bytes make 2048 frames.
        int frames = len / 4;
        if (self->pull_) self->pull_(reinterpret_cast<int16_t*>(stream), frames);
        else std::memset(stream, 0, static_cast<size_t>(len));
    }

    SDL_AudioDeviceID device_ = 0;
    PullFn pull_;
};

}  // namespace

std::unique_ptr<AudioOut> CreateSdlAudioOut() { return std::make_unique<SdlAudioOut>(); }

AudioResult CreateDefaultAudioDevice(std::unique_ptr<AudioDevice>& out) {
    out.reset();
    std::unique_ptr<AudioMixer> mixer = AudioMixer::CreateOnOutput(CreateSdlAudioOut());
    // A null mixer mostly means the output did not open.
    if (!mixer) return DSERR_NODRIVER;
    out = std::move(mixer);
    return DS_OK;
}

}  // namespace platform
