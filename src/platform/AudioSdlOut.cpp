#include <SDL.h>

#include <cstring>
#include <string>

#include "platform/AudioMixer.h"
#include "platform/AudioOut.h"
#include "platform/ErrorLog.h"
#include "platform/LoadedSymbol.h"

namespace platform {
namespace {

const char* const kAsoundLibraries[] = {"libasound.so.2", "libasound.so", nullptr};

// ALSA's own error handler type; the no-op one below takes its place.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using AlsaSetErrorHandlerFn = int (*)(AlsaErrorHandler handler);

void QuietAlsaHandler(const char*, int, const char*, int, const char*, ...) {}

// ALSA writes a screenful of its own lines to stderr when no card answers; SDL's error
// text already says the same in one line, and that one is ours to print. SDL has loaded
// the library by the time its driver is chosen.
void SilenceAlsaLibrary() {
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!driver || std::strcmp(driver, "alsa") != 0) return;
    auto setHandler =
        reinterpret_cast<AlsaSetErrorHandlerFn>(LoadedSymbol(kAsoundLibraries, "snd_lib_error_set_handler"));
    if (setHandler) setHandler(&QuietAlsaHandler);
}

class SdlAudioOut final : public AudioOut {
public:
    ~SdlAudioOut() override { Close(); }

    int Open(int wantRate, PullFn pull, int& gotRate, int& chunkFrames) override {
        Close();
        pull_ = std::move(pull);
        std::string why;
        if (OpenOn(nullptr, wantRate, gotRate, chunkFrames, why) == 0) return 0;
        // No output device (no sound card, a remote session, a container). SDL's dummy
        // output pulls at the real rate and discards what it mixes, so every sound still
        // takes its time and the game plays on as it would, without being heard.
        std::string dummyWhy;
        if (OpenOn("dummy", wantRate, gotRate, chunkFrames, dummyWhy) == 0) {
            LogError("sound: no audio output device (%s); the game plays on without sound", why.c_str());
            return 0;
        }
        LogError("audio: no %d Hz 16-bit stereo output opens (%s), nor SDL's dummy output (%s)", wantRate,
                 why.c_str(), dummyWhy.c_str());
        pull_ = nullptr;
        return -1;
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
    // Opens the output of `driver` (null: the one SDL_AUDIODRIVER names, else SDL's first
    // that starts). 0, or -1 with `why` filled and SDL audio stopped again.
    int OpenOn(const char* driver, int wantRate, int& gotRate, int& chunkFrames, std::string& why) {
        if (driver) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
        const int started = SDL_InitSubSystem(SDL_INIT_AUDIO);
        if (driver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (started != 0) {
            const char* named = driver ? driver : SDL_getenv("SDL_AUDIODRIVER");
            why = named && *named ? std::string("SDL_AUDIODRIVER=") + named + ": " + SDL_GetError()
                                  : std::string("no audio driver starts: ") + SDL_GetError();
            return -1;
        }
        SilenceAlsaLibrary();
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
            why = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return -1;
        }
        gotRate = have.freq;
        chunkFrames = have.samples;
        SDL_PauseAudioDevice(device_, 0);
        return 0;
    }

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
