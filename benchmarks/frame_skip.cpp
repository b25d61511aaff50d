// Cost of a frame that shows what the last one showed, with frame skipping on: the draw
// manager's per-frame reset, 512 screen quads submitted, then BeginFrame (which signs the
// frame and finds it unchanged), DrawRenderers and EndFrame, on the fake device. Reported as
// frames per second ("frames_per_second").
#include <benchmark/benchmark.h>

#include "archive/ArchiveState.h"
#include "core/CoreState.h"
#include "core/EngineStates.h"
#include "graphics/Device.h"
#include "graphics/DrawMgr.h"
#include "graphics/GraphicsState.h"
#include "graphics/Renderer.h"
#include "support/FakeDevice.h"

namespace {

void SubmitQuads() {
    DrawMgr& mgr = GetDrawMgr();
    for (int n = 0; n < kQuadsPerFrame; ++n) {
        int index = 0;
        QuadItem* q = mgr.AllocQuad(index);
        if (!q) return;
        const float x = static_cast<float>(n % 32) * 20, y = static_cast<float>(n / 32) * 30;
        for (int i = 0; i < 4; ++i)
            q->vertices[i] = {x + (i & 1) * 16.0f, y + (i >> 1) * 16.0f, 0.5f, 1.0f, 0xFFFFFFFFu, 0, 0};
        q->sheet = -1;
        q->blendMode = BLEND_ALPHA;
        mgr.SubmitQuad(0, index, 0.5f);
    }
}

void UnchangedFrame(benchmark::State& state) {
    EngineStates<CoreState, ArchiveState, GraphicsState> engine;
    FakeDevice fake;
    if (CreateGraphicsDevice(nullptr, DISPLAY_WINDOW, 640, 480, D3DFMT_R5G6B5, D3DFMT_D16) != 0) {
        state.SkipWithError("no device");
        return;
    }
    SetFrameSkipping(true);
    GetDrawMgr().Init(0x8000);
    for (auto _ : state) {
        PrepareRenderers();
        SubmitQuads();
        BeginFrame(0, 0, 0);
        DrawRenderers();
        EndFrame();
    }
    if (GetSkippedFrameCount() + 2 < static_cast<uint64_t>(state.iterations())) state.SkipWithError("frames drawn");
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                            benchmark::Counter::kIsRate);
    ReleaseGraphicsDevice();
}
BENCHMARK(UnchangedFrame);

}  // namespace

BENCHMARK_MAIN();
