// LZSS throughput on game-like data, with zlib on the same bytes as the yardstick.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "archive/LzssCodec.h"

namespace {

// 4u << 20 is 4194304 bytes, which fits the 32-bit lengths LzssCodec takes. Decode gets this
// number as the output size, so it must equal Sample().size().
constexpr size_t kSampleSize = 4u << 20;

// 4 MiB alternating between script-like text and picture-like pixel rows, in 64 KiB
// stretches, the way an archive mixes scripts and pictures.
const std::vector<uint8_t>& Sample() {
    // Built on the first call and then shared, so every benchmark works on the same bytes. Each
    // reaches Sample before its timed loop, which keeps the building out of the results.
    static const std::vector<uint8_t> sample = [] {
        std::vector<uint8_t> out;
        out.reserve(kSampleSize);
        uint32_t state = 2024;
        auto next = [&state] {
            // A linear congruential step modulo 2^32. Its lowest bits repeat in very short cycles
            // and the callers take % 12 and % 4, so the low 8 bits are dropped.
            state = state * 1664525u + 1013904223u;
            return state >> 8;
        };
        // The count of 12 must match the % 12 below. Words are copied up to their zero byte, so
        // none may contain one.
        const char* words[] = {"\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd", "\x8d\xa1\x93\xfa",
                               "\x82\xcc", "\x8a\x77\x8d\x5a", "\x81\x42", "\x81\x75",
                               "\x81\x76", "msg 12, ", "voice_", "bg\\room01.png",
                               "\x90\xe6\x90\xb6", "\r\n"};
        bool text = true;
        while (out.size() < kSampleSize) {
            // 64u << 10 is 65536, so the sample has 64 stretches, text first. The last word of a
            // text stretch is cut where the stretch ends.
            size_t end = std::min(out.size() + (64u << 10), kSampleSize);
            if (text) {
                while (out.size() < end) {
                    const char* w = words[next() % 12];
                    for (size_t i = 0; w[i] && out.size() < end; ++i)
                        out.push_back(static_cast<uint8_t>(w[i]));
                }
            } else {
                // BGRA pixels: smooth gradients with a little noise and flat areas.
                uint32_t x = 0;
                while (out.size() + 4 <= end) {
                    // Bands of 256 pixels: 0 to 255 get no noise, 256 to 767 do, and 768 starts
                    // over.
                    bool flat = (x / 256) % 3 == 0;
                    uint8_t noise = flat ? 0 : static_cast<uint8_t>(next() % 4);
                    // The cast keeps the low 8 bits, so the ramp wraps: x = 900 gives 300, stored
                    // as 44.
                    out.push_back(static_cast<uint8_t>(x / 3 + noise));
                    out.push_back(static_cast<uint8_t>(x / 5 + noise));
                    out.push_back(static_cast<uint8_t>(128 + noise));
                    out.push_back(0xFF);
                    ++x;
                }
                while (out.size() < end) out.push_back(0);
            }
            text = !text;
        }
        return out;
    }();
    return sample;
}

std::vector<uint8_t> LzssPacked() {
    const std::vector<uint8_t>& in = Sample();
    LzssCodec codec;
    uint8_t* out = nullptr;
    uint32_t size = 0;
    if (codec.Encode(in.data(), static_cast<uint32_t>(in.size()), &out, &size, 1) != 0) return {};
    // Encode hands back an array that must be released with delete[], so its bytes are copied into
    // a vector first.
    std::vector<uint8_t> packed(out, out + size);
    delete[] out;
    return packed;
}

std::vector<uint8_t> ZlibPacked() {
    const std::vector<uint8_t>& in = Sample();
    // compress2 reads size as the room in out and writes back the length used, hence the
    // worst-case bound before and the resize after.
    uLongf size = compressBound(in.size());
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, in.data(), in.size(), 6) != Z_OK) return {};
    out.resize(size);
    return out;
}

void BM_LzssDecode(benchmark::State& state) {
    const std::vector<uint8_t> packed = LzssPacked();
    std::vector<uint8_t> out(kSampleSize);
    auto codec = std::make_unique<LzssCodec>();
    for (auto _ : state) {
        uint8_t* p = out.data();
        if (codec->Decode(packed.data(), static_cast<uint32_t>(packed.size()), &p,
                          static_cast<uint32_t>(kSampleSize), 0) != 0)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    // Compared once after the loop, so it checks the output of the last pass and costs no measured
    // time.
    if (out != Sample()) state.SkipWithError("round trip differs");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSampleSize));
    // Packed size over original size: 0.25 would mean 1 MiB for the 4 MiB sample.
    state.counters["ratio"] = static_cast<double>(packed.size()) / kSampleSize;
}

void BM_ZlibInflate(benchmark::State& state) {
    const std::vector<uint8_t> packed = ZlibPacked();
    std::vector<uint8_t> out(kSampleSize);
    for (auto _ : state) {
        // uncompress overwrites size with the decoded length, so the capacity is set again on each
        // pass.
        uLongf size = out.size();
        if (uncompress(out.data(), &size, packed.data(), packed.size()) != Z_OK)
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSampleSize));
    state.counters["ratio"] = static_cast<double>(packed.size()) / kSampleSize;
}

void BM_LzssEncode(benchmark::State& state) {
    const std::vector<uint8_t>& in = Sample();
    auto codec = std::make_unique<LzssCodec>();
    for (auto _ : state) {
        uint8_t* out = nullptr;
        uint32_t size = 0;
        if (codec->Encode(in.data(), static_cast<uint32_t>(in.size()), &out, &size, 1) != 0)
            state.SkipWithError("encode declined");
        // The encoder's array is released inside the loop, so its release is part of the measured
        // time; BM_ZlibDeflate6 reuses one buffer instead.
        delete[] out;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSampleSize));
}

void BM_ZlibDeflate6(benchmark::State& state) {
    const std::vector<uint8_t>& in = Sample();
    std::vector<uint8_t> out(compressBound(in.size()));
    for (auto _ : state) {
        uLongf size = out.size();
        if (compress2(out.data(), &size, in.data(), in.size(), 6) != Z_OK)
            state.SkipWithError("deflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSampleSize));
}

BENCHMARK(BM_LzssDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzssEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibDeflate6)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
