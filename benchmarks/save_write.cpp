// What flushing a written file to the disk costs: the save files' write (temporary file,
// fsync, rename, fsync of the folder) against the write of "cfg.cfg" (the same without
// either fsync). In skip mode every line marks a read flag and writes "cfg.cfg", so that
// cost is paid per line. Runs in a folder under the current directory, so that it
// measures that disk.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/EngineConstants.h"
#include "gamestate/SaveStore.h"
#include "platform/HostFileWrite.h"
#include "platform/HostPath.h"

namespace {

// A folder of the benchmark's own under the current directory, removed at exit.
struct BenchFolder {
    std::string host;
    std::string engine;
    BenchFolder() {
        char pattern[] = "tsuzuri-bench-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        host = std::filesystem::absolute(pattern).string() + "/";
        platform::Utf8ToCp932(host, engine);
        for (char& c : engine)
            if (c == '/') c = '\\';
    }
    ~BenchFolder() { std::filesystem::remove_all(host); }
};

BenchFolder& Folder() {
    static BenchFolder folder;
    return folder;
}

// The image of a "cfg.cfg" with a few settings and `flagBytes` of read flags, some set.
std::vector<uint8_t> CfgImage(uint32_t flagBytes) {
    SaveStore store;
    store.SetKey(kKeyRecord1, sizeof kKeyRecord1);
    for (const char* name : {"MsgSpeed", "BGMVolume", "VoiceVolume", "SEVolume", "FontStyle", "AutoWait"})
        if (uint8_t* p = store.CreateBlob(name, 4)) p[0] = 50;
    if (uint8_t* flags = store.CreateBlob("ReadedFlags", flagBytes))
        for (uint32_t i = 0; i < flagBytes / 3; ++i) flags[i] = uint8_t(i * 37);
    std::unique_ptr<uint8_t[]> image;
    uint32_t size = 0;
    store.BuildImage(image, size);
    return std::vector<uint8_t>(image.get(), image.get() + size);
}

template <platform::WriteSync Sync>
void BM_Write(benchmark::State& state) {
    const std::vector<uint8_t> image = CfgImage(static_cast<uint32_t>(state.range(0)));
    const std::string path = Folder().engine + "cfg.cfg";
    for (auto _ : state)
        if (platform::WriteFileAtomic(path, image.data(), image.size(), Sync) != 0) state.SkipWithError("write failed");
    state.counters["bytes"] = static_cast<double>(image.size());
}

// 8 KiB of flags is a game of 65536 lines; 1 MiB is the most a flag set may declare.
BENCHMARK_TEMPLATE(BM_Write, platform::WriteSync::kToDisk)->Arg(8 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Write, platform::WriteSync::kRenameOnly)->Arg(8 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
