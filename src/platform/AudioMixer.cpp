#include "platform/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

class MixBuffer;

struct MixerCore {
    int rate = 22050;
    int chunkFrames = 512;
    std::mutex listMutex;              // guards `buffers` and every Render
    std::vector<MixBuffer*> buffers;   // secondary buffers, in creation order
    std::vector<int32_t> accumulator;  // one Render's sum, under listMutex
    std::mutex masterMutex;
    int32_t masterGain = 32768;        // Q15, from the primary buffer's volume
};

namespace {

constexpr uint32_t kMaxBufferBytes = 0x0FFFFFFF;
constexpr int32_t kUnity = 32768;  // Q15 gain of 0 hundredths of a decibel

// 16-bit sources go through the vector path at every rate; at the output's own rate its
// weights are (1, 0), which gives every sample back exactly at full volume.
#if defined(__SSE2__)
template <int Bits>
constexpr bool kSimd16 = Bits == 16;
#else
template <int Bits>
constexpr bool kSimd16 = false;
#endif

int32_t GainOf(int32_t volume) {
    if (volume >= 0) return kUnity;
    double gain = std::pow(10.0, volume / 2000.0) * kUnity;
    return static_cast<int32_t>(gain);  // -10000 gives 0.33, so silence
}

bool ValidPcm(const WaveFormat& f) {
    if (f.formatTag != WAVE_FORMAT_PCM) return false;
    if (f.channels != 1 && f.channels != 2) return false;
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return false;
    if (f.blockAlign != f.channels * f.bitsPerSample / 8) return false;
    return f.samplesPerSec != 0;
}

class PrimaryBuffer final : public AudioBuffer {
public:
    explicit PrimaryBuffer(std::shared_ptr<MixerCore> core) : core_(std::move(core)) {}
    AudioResult GetStatus(uint32_t& status) override {
        status = playing_ ? DSBSTATUS_PLAYING | DSBSTATUS_LOOPING : 0;
        return DS_OK;
    }
    AudioResult GetCurrentPosition(uint32_t* play, uint32_t* write) override {
        if (play) *play = 0;
        if (write) *write = 0;
        return DS_OK;
    }
    AudioResult Lock(uint32_t, uint32_t, void**, uint32_t*, void**, uint32_t*, uint32_t) override {
        return DSERR_INVALIDCALL;
    }
    AudioResult Unlock(void*, uint32_t, void*, uint32_t) override { return DSERR_INVALIDCALL; }
    AudioResult Play(uint32_t, uint32_t, uint32_t flags) override {
        if (!(flags & DSBPLAY_LOOPING)) return DSERR_INVALIDPARAM;
        playing_ = true;
        return DS_OK;
    }
    AudioResult Stop() override {
        playing_ = false;
        return DS_OK;
    }
    AudioResult SetCurrentPosition(uint32_t) override { return DSERR_INVALIDCALL; }
    AudioResult SetVolume(int32_t volume) override {
        if (volume > DSBVOLUME_MAX || volume < DSBVOLUME_MIN) return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> guard(core_->masterMutex);
        core_->masterGain = GainOf(volume);
        return DS_OK;
    }
    AudioResult Restore() override { return DS_OK; }
    AudioResult SetFormat(const WaveFormat& format) override {
        // The mixer keeps its own output rate and resamples; the format is only checked.
        return ValidPcm(format) ? DS_OK : DSERR_BADFORMAT;
    }

private:
    std::shared_ptr<MixerCore> core_;
    bool playing_ = false;
};

}  // namespace

// A secondary buffer. Its PCM is written by the owner between Lock and Unlock without any
// lock held; the mixer reads it under `mutex_`, from the play cursor forward. Position,
// playing flag, volume and the lost flag are guarded by `mutex_`.
class MixBuffer final : public AudioBuffer {
public:
    MixBuffer(std::shared_ptr<MixerCore> core, const WaveFormat& format, uint32_t bytes,
              std::unique_ptr<uint8_t[]> data)
        : core_(std::move(core)), format_(format), bytes_(bytes), data_(std::move(data)) {
        frames_ = bytes_ / format_.blockAlign;
        step_ = (static_cast<uint64_t>(format_.samplesPerSec) << 32) / static_cast<uint64_t>(core_->rate);
        if (step_ == 0) step_ = 1;
        uint64_t lead = (static_cast<uint64_t>(core_->chunkFrames) * format_.samplesPerSec + core_->rate - 1) /
                        static_cast<uint64_t>(core_->rate);
        leadFrames_ = static_cast<uint32_t>(lead % frames_);
        Silence();
        std::lock_guard<std::mutex> guard(core_->listMutex);
        core_->buffers.push_back(this);
    }

    ~MixBuffer() override {
        std::lock_guard<std::mutex> guard(core_->listMutex);
        auto& list = core_->buffers;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }

    AudioResult GetStatus(uint32_t& status) override {
        std::lock_guard<std::mutex> guard(mutex_);
        status = 0;
        if (lost_) status |= DSBSTATUS_BUFFERLOST;
        if (playing_) status |= DSBSTATUS_PLAYING | (looping_ ? DSBSTATUS_LOOPING : 0);
        return DS_OK;
    }

    AudioResult GetCurrentPosition(uint32_t* play, uint32_t* write) override {
        std::lock_guard<std::mutex> guard(mutex_);
        uint32_t frame = static_cast<uint32_t>(pos_ >> 32) % frames_;
        uint32_t ahead = playing_ ? (frame + leadFrames_) % frames_ : frame;
        if (play) *play = frame * format_.blockAlign;
        if (write) *write = ahead * format_.blockAlign;
        return DS_OK;
    }

    AudioResult Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* size1, void** part2,
                     uint32_t* size2, uint32_t flags) override {
        if (!part1 || !size1) return DSERR_INVALIDPARAM;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            if (lost_) return DSERR_BUFFERLOST;
        }
        if (flags & DSBLOCK_FROMWRITECURSOR) GetCurrentPosition(nullptr, &offset);
        if (flags & DSBLOCK_ENTIREBUFFER) bytes = bytes_;
        if (offset >= bytes_ || bytes == 0 || bytes > bytes_) return DSERR_INVALIDPARAM;
        uint32_t first = std::min(bytes, bytes_ - offset);
        uint32_t second = bytes - first;
        if (second != 0 && (!part2 || !size2)) return DSERR_INVALIDPARAM;
        *part1 = data_.get() + offset;
        *size1 = first;
        if (part2) *part2 = second ? data_.get() : nullptr;
        if (size2) *size2 = second;
        return DS_OK;
    }

    AudioResult Unlock(void* part1, uint32_t size1, void* part2, uint32_t size2) override {
        // Taking the lock orders the owner's writes before the mixer's next read.
        std::lock_guard<std::mutex> guard(mutex_);
        if (!Inside(part1, size1) || !Inside(part2, size2)) return DSERR_INVALIDPARAM;
        return DS_OK;
    }

    AudioResult Play(uint32_t, uint32_t, uint32_t flags) override {
        std::lock_guard<std::mutex> guard(mutex_);
        if (lost_) return DSERR_BUFFERLOST;
        playing_ = true;
        looping_ = (flags & DSBPLAY_LOOPING) != 0;
        return DS_OK;
    }

    AudioResult Stop() override {
        std::lock_guard<std::mutex> guard(mutex_);
        playing_ = false;
        return DS_OK;
    }

    AudioResult SetCurrentPosition(uint32_t position) override {
        if (position >= bytes_) return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> guard(mutex_);
        pos_ = static_cast<uint64_t>(position / format_.blockAlign) << 32;
        return DS_OK;
    }

    AudioResult SetVolume(int32_t volume) override {
        if (volume > DSBVOLUME_MAX || volume < DSBVOLUME_MIN) return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> guard(mutex_);
        gain_ = GainOf(volume);
        return DS_OK;
    }

    AudioResult Restore() override {
        std::lock_guard<std::mutex> guard(mutex_);
        if (lost_) {
            lost_ = false;
            Silence();
        }
        return DS_OK;
    }

    AudioResult SetFormat(const WaveFormat&) override { return DSERR_INVALIDCALL; }

    void MarkLost() {
        std::lock_guard<std::mutex> guard(mutex_);
        lost_ = true;
        playing_ = false;
    }

    // Adds `count` frames of this buffer into `acc` (interleaved stereo) and advances.
    void MixInto(int32_t* acc, int count) {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!playing_ || lost_ || count <= 0) return;
        const bool stereo = format_.channels == 2;
        if (format_.bitsPerSample == 16) {
            if (stereo) Mix<2, 16>(acc, count);
            else Mix<1, 16>(acc, count);
        } else {
            if (stereo) Mix<2, 8>(acc, count);
            else Mix<1, 8>(acc, count);
        }
    }

private:
    bool Inside(void* part, uint32_t size) const {
        if (!part) return size == 0;
        auto* p = static_cast<uint8_t*>(part);
        return p >= data_.get() && p + size <= data_.get() + bytes_;
    }

    void Silence() { std::memset(data_.get(), format_.bitsPerSample == 8 ? 0x80 : 0, bytes_); }

    // Sample `channel` of `frame` as a signed 16-bit value.
    template <int Channels, int Bits>
    static int32_t Sample(const uint8_t* __restrict src, uint32_t frame, int channel) {
        const uint8_t* p = src + static_cast<size_t>(frame) * (Channels * Bits / 8);
        if constexpr (Bits == 16) {
            int16_t s;
            std::memcpy(&s, p + (Channels == 2 ? channel * 2 : 0), 2);
            return s;
        } else {
            return (static_cast<int32_t>(p[Channels == 2 ? channel : 0]) - 128) * 256;
        }
    }

#if defined(__SSE2__)
    // Linear interpolation of 16-bit frames, two output frames per step: each frame and
    // its successor are multiplied with their 14-bit weights and summed in one multiply-add
    // (the gain folded into the weights), rounded to the nearest. Adds into `out` and advances `p`; returns the
    // frames done (an even count; the caller does the last odd one).
    template <int Channels>
    static int Interpolate16(const uint8_t* __restrict src, int32_t* __restrict out, int n, uint64_t& p,
                             uint64_t step, int32_t gain) {
        const bool unity = gain >= kUnity;
        const __m128i g16 = _mm_set1_epi16(static_cast<int16_t>(unity ? 0 : gain));
        const __m128i one = _mm_set1_epi32(16384);
        const __m128i half = _mm_set1_epi32(8192);
        const uint32_t s = static_cast<uint32_t>(step);
        __m128i lows = _mm_set_epi32(static_cast<int>(static_cast<uint32_t>(p) + s), static_cast<int>(static_cast<uint32_t>(p) + s),
                                     static_cast<int>(static_cast<uint32_t>(p)), static_cast<int>(static_cast<uint32_t>(p)));
        const __m128i advance = _mm_set1_epi32(static_cast<int>(2 * s));
        int k = 0;
        for (; k + 2 <= n; k += 2) {
            const uint32_t fa = static_cast<uint32_t>(p >> 32);
            const uint32_t fb = static_cast<uint32_t>((p + step) >> 32);
            __m128i pair;
            if constexpr (Channels == 2) {
                __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + static_cast<size_t>(fa) * 4));
                __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + static_cast<size_t>(fb) * 4));
                pair = _mm_unpacklo_epi64(a, b);  // l0 r0 l1 r1 | L0 R0 L1 R1
                pair = _mm_shufflelo_epi16(pair, _MM_SHUFFLE(3, 1, 2, 0));
                pair = _mm_shufflehi_epi16(pair, _MM_SHUFFLE(3, 1, 2, 0));  // l0 l1 r0 r1 | ...
            } else {
                int32_t a, b;
                std::memcpy(&a, src + static_cast<size_t>(fa) * 2, 4);
                std::memcpy(&b, src + static_cast<size_t>(fb) * 2, 4);
                pair = _mm_unpacklo_epi32(_mm_cvtsi32_si128(a), _mm_cvtsi32_si128(b));
                pair = _mm_shuffle_epi32(pair, _MM_SHUFFLE(1, 1, 0, 0));  // s0 s1 s0 s1 | S0 S1 S0 S1
            }
            // Weights (16384 - f, f) in the two halves of every 32-bit lane.
            __m128i frac = _mm_srli_epi32(lows, 18);
            __m128i weights = _mm_or_si128(_mm_sub_epi32(one, frac), _mm_slli_epi32(frac, 16));
            // (2w x gain) >> 16 is w x gain in Q14, unsigned since 2w may be 32768.
            if (!unity) weights = _mm_mulhi_epu16(_mm_slli_epi16(weights, 1), g16);
            __m128i sum = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(pair, weights), half), 14);
            __m128i* dst = reinterpret_cast<__m128i*>(out + 2 * k);
            _mm_storeu_si128(dst, _mm_add_epi32(_mm_loadu_si128(dst), sum));
            lows = _mm_add_epi32(lows, advance);
            p += 2 * step;
        }
        return k;
    }
#endif

    template <int Channels, int Bits>
    void Mix(int32_t* acc, int count) {
        const int32_t gain = gain_;
        const uint64_t step = step_;
        const uint32_t frames = frames_;
        const uint64_t end = static_cast<uint64_t>(frames) << 32;
        const uint8_t* __restrict src = data_.get();
        uint64_t pos = pos_;
        int i = 0;
        while (i < count) {
            if (pos >= end) {
                if (!looping_) {
                    // Played to the end: stopped and rewound.
                    playing_ = false;
                    pos = 0;
                    break;
                }
                pos %= end;
            }
            uint32_t frame = static_cast<uint32_t>(pos >> 32);
            if (frame + 1 < frames) {
                // Every step that stays before the last frame interpolates without a wrap.
                uint64_t room = (static_cast<uint64_t>(frames - 1) << 32) - pos;
                uint64_t steps = (room + step - 1) / step;
                int n = static_cast<int>(std::min<uint64_t>(steps, static_cast<uint64_t>(count - i)));
                int32_t* __restrict out = acc + 2 * i;
                if (!kSimd16<Bits> && step == (uint64_t{1} << 32) && (pos & 0xFFFFFFFFu) == 0) {
                    for (int k = 0; k < n; ++k) {
                        int32_t l = Sample<Channels, Bits>(src, frame + k, 0);
                        int32_t r = Channels == 2 ? Sample<Channels, Bits>(src, frame + k, 1) : l;
                        out[2 * k] += (l * gain) >> 15;
                        out[2 * k + 1] += (r * gain) >> 15;
                    }
                } else {
                    uint64_t p = pos;
                    int k = 0;
#if defined(__SSE2__)
                    if constexpr (Bits == 16) k = Interpolate16<Channels>(src, out, n, p, step, gain);
#endif
                    for (; k < n; ++k) {
                        uint32_t f = static_cast<uint32_t>(p >> 32);
                        int32_t frac = static_cast<int32_t>((p >> 17) & 0x7FFF);
                        int32_t l0, l1, r0, r1;
                        if constexpr (Bits == 16) {
                            // Both frames in one load: they lie side by side before the last frame.
                            if constexpr (Channels == 2) {
                                uint64_t both;
                                std::memcpy(&both, src + static_cast<size_t>(f) * 4, 8);
                                l0 = static_cast<int16_t>(both);
                                r0 = static_cast<int16_t>(both >> 16);
                                l1 = static_cast<int16_t>(both >> 32);
                                r1 = static_cast<int16_t>(both >> 48);
                            } else {
                                uint32_t both;
                                std::memcpy(&both, src + static_cast<size_t>(f) * 2, 4);
                                l0 = r0 = static_cast<int16_t>(both);
                                l1 = r1 = static_cast<int16_t>(both >> 16);
                            }
                        } else {
                            l0 = Sample<Channels, Bits>(src, f, 0);
                            l1 = Sample<Channels, Bits>(src, f + 1, 0);
                            r0 = Channels == 2 ? Sample<Channels, Bits>(src, f, 1) : l0;
                            r1 = Channels == 2 ? Sample<Channels, Bits>(src, f + 1, 1) : l1;
                        }
                        int32_t l = l0 + (((l1 - l0) * frac) >> 15);
                        int32_t r = Channels == 2 ? r0 + (((r1 - r0) * frac) >> 15) : l;
                        out[2 * k] += (l * gain) >> 15;
                        out[2 * k + 1] += (r * gain) >> 15;
                        p += step;
                    }
                }
                pos += step * static_cast<uint64_t>(n);
                i += n;
            } else {
                // The last frame. A looping buffer leans on into frame 0, so the wrap plays
                // like any other step: a stream's worker writes only from its write offset
                // up to the play cursor, never round the ring's end, so frame 0 already
                // holds what follows. A buffer played once holds its last frame.
                int32_t l = Sample<Channels, Bits>(src, frame, 0);
                int32_t r = Channels == 2 ? Sample<Channels, Bits>(src, frame, 1) : l;
                if (looping_) {
                    const int32_t frac = static_cast<int32_t>((pos >> 17) & 0x7FFF);
                    const int32_t l1 = Sample<Channels, Bits>(src, 0, 0);
                    const int32_t r1 = Channels == 2 ? Sample<Channels, Bits>(src, 0, 1) : l1;
                    l += ((l1 - l) * frac) >> 15;
                    r = Channels == 2 ? r + (((r1 - r) * frac) >> 15) : l;
                }
                acc[2 * i] += (l * gain) >> 15;
                acc[2 * i + 1] += (r * gain) >> 15;
                pos += step;
                ++i;
            }
        }
        pos_ = pos;
    }

    std::shared_ptr<MixerCore> core_;
    WaveFormat format_;
    uint32_t bytes_;
    std::unique_ptr<uint8_t[]> data_;
    uint32_t frames_ = 0;
    uint64_t step_ = 0;        // source frames per output frame, 32.32
    uint32_t leadFrames_ = 0;  // write cursor lead over the play cursor

    std::mutex mutex_;
    uint64_t pos_ = 0;  // source frame position, 32.32
    bool playing_ = false;
    bool looping_ = false;
    bool lost_ = false;
    int32_t gain_ = kUnity;
};

AudioMixer::AudioMixer(std::shared_ptr<MixerCore> core, std::unique_ptr<AudioOut> out)
    : core_(std::move(core)), out_(std::move(out)) {}

AudioMixer::~AudioMixer() {
    if (out_) out_->Close();
}

std::unique_ptr<AudioMixer> AudioMixer::CreateOnOutput(std::unique_ptr<AudioOut> out) {
    if (!out) return nullptr;
    auto core = std::make_shared<MixerCore>();
    std::unique_ptr<AudioMixer> mixer(new (std::nothrow) AudioMixer(core, nullptr));
    if (!mixer) return nullptr;
    AudioMixer* self = mixer.get();
    int rate = 0, chunk = 0;
    // The pull may start before Open returns, so the rate is set by the pull's first call
    // at the latest: until then the core keeps its defaults and no buffer exists anyway.
    if (out->Open(48000, [self](int16_t* frames, int count) { self->Render(frames, count); }, rate, chunk) != 0)
        return nullptr;
    {
        std::lock_guard<std::mutex> guard(core->listMutex);
        core->rate = rate > 0 ? rate : 48000;
        core->chunkFrames = chunk > 0 ? chunk : 1024;
    }
    mixer->out_ = std::move(out);
    return mixer;
}

std::unique_ptr<AudioMixer> AudioMixer::CreateManual(int rate, int chunkFrames) {
    auto core = std::make_shared<MixerCore>();
    core->rate = rate > 0 ? rate : 22050;
    core->chunkFrames = chunkFrames > 0 ? chunkFrames : 1;
    return std::unique_ptr<AudioMixer>(new (std::nothrow) AudioMixer(core, nullptr));
}

AudioResult AudioMixer::SetCooperativeLevel(void*, uint32_t level) {
    if (level < DSSCL_NORMAL || level > 4) return DSERR_INVALIDPARAM;
    level_ = level;
    return DS_OK;
}

AudioResult AudioMixer::CreateSoundBuffer(const BufferDesc& desc, std::unique_ptr<AudioBuffer>& out) {
    out.reset();
    if (desc.flags & DSBCAPS_PRIMARYBUFFER) {
        if (desc.bufferBytes != 0 || desc.format) return DSERR_INVALIDPARAM;
        out.reset(new (std::nothrow) PrimaryBuffer(core_));
        return out ? DS_OK : DSERR_OUTOFMEMORY;
    }
    if (!desc.format) return DSERR_INVALIDPARAM;
    if (!ValidPcm(*desc.format)) return DSERR_BADFORMAT;
    const uint32_t block = desc.format->blockAlign;
    if (desc.bufferBytes < block || desc.bufferBytes % block != 0 || desc.bufferBytes > kMaxBufferBytes)
        return DSERR_INVALIDPARAM;
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[desc.bufferBytes]);
    if (!data) return DSERR_OUTOFMEMORY;
    out.reset(new (std::nothrow) MixBuffer(core_, *desc.format, desc.bufferBytes, std::move(data)));
    return out ? DS_OK : DSERR_OUTOFMEMORY;
}

void AudioMixer::Render(int16_t* frames, int count) {
    if (count <= 0) return;
    int32_t master;
    {
        std::lock_guard<std::mutex> guard(core_->masterMutex);
        master = core_->masterGain;
    }
    std::lock_guard<std::mutex> guard(core_->listMutex);
    std::vector<int32_t>& acc = core_->accumulator;
    acc.assign(static_cast<size_t>(count) * 2, 0);
    for (MixBuffer* buffer : core_->buffers) buffer->MixInto(acc.data(), count);
    for (size_t i = 0; i < acc.size(); ++i) {
        int64_t v = master == kUnity ? acc[i] : (static_cast<int64_t>(acc[i]) * master) >> 15;
        frames[i] = static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767));
    }
}

void AudioMixer::LoseAllBuffers() {
    std::lock_guard<std::mutex> guard(core_->listMutex);
    for (MixBuffer* buffer : core_->buffers) buffer->MarkLost();
}

int AudioMixer::OutputRate() const { return core_->rate; }
int AudioMixer::ChunkFrames() const { return core_->chunkFrames; }

}  // namespace platform
