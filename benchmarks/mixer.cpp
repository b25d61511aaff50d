// Mixing cost: one streamed ring and eight whole-buffer sounds playing into a 48 kHz
// stereo output. cpu_s_per_audio_s is the CPU time that one second of output costs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/AudioMixer.h"

using namespace platform;

namespace {

constexpr int kOutRate = 48000;
constexpr int kChunk = 1024;  // frames per pull, as SDL asks

std::unique_ptr<AudioBuffer> MakeBuffer(AudioMixer& mixer, uint16_t channels, uint32_t rate, double seconds) {
    WaveFormat f;
    f.formatTag = WAVE_FORMAT_PCM;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.bitsPerSample = 16;
    f.blockAlign = static_cast<uint16_t>(channels * 2);
    f.avgBytesPerSec = rate * f.blockAlign;
    BufferDesc desc;
    desc.flags = DSBCAPS_CTRLVOLUME;
    desc.bufferBytes = static_cast<uint32_t>(seconds * rate) * f.blockAlign;
    desc.format = &f;
    std::unique_ptr<AudioBuffer> b;
    if (mixer.CreateSoundBuffer(desc, b) != DS_OK) return nullptr;
    void* p1;
    void* p2;
    uint32_t n1, n2;
    b->Lock(0, desc.bufferBytes, &p1, &n1, &p2, &n2, 0);
    auto* s = static_cast<int16_t*>(p1);
    for (uint32_t i = 0; i < n1 / 2; ++i) s[i] = static_cast<int16_t>(3000 * std::sin(i * 0.01));
    b->Unlock(p1, n1, p2, n2);
    b->SetVolume(-300);
    b->Play(0, 0, DSBPLAY_LOOPING);
    return b;
}

// arg 0: every source at the output rate; 1: sources at 44.1 and 22.05 kHz (resampled).
void BM_MixStreamAndEightSounds(benchmark::State& state) {
    const bool resample = state.range(0) != 0;
    auto mixer = AudioMixer::CreateManual(kOutRate, kChunk);
    std::vector<std::unique_ptr<AudioBuffer>> buffers;
    buffers.push_back(MakeBuffer(*mixer, 2, resample ? 44100 : kOutRate, 2.0));  // the stream's ring
    for (int i = 0; i < 8; ++i)
        buffers.push_back(MakeBuffer(*mixer, i % 2 ? 1 : 2, resample ? (i % 2 ? 22050 : 44100) : kOutRate, 1.0));
    std::vector<int16_t> out(kChunk * 2);
    int64_t frames = 0;
    for (auto _ : state) {
        mixer->Render(out.data(), kChunk);
        benchmark::DoNotOptimize(out.data());
        frames += kChunk;
    }
    state.SetItemsProcessed(frames);
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    // Seconds of output mixed per CPU second, and its inverse: the CPU share of one core
    // that playing this costs (e.g. 100us is 0.01 %).
    state.counters["audio_s_per_cpu_s"] = benchmark::Counter(static_cast<double>(frames) / kOutRate,
                                                             benchmark::Counter::kIsRate);
    state.counters["cpu_s_per_audio_s"] = benchmark::Counter(static_cast<double>(frames) / kOutRate,
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixStreamAndEightSounds)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
