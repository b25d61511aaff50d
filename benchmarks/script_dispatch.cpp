// Core-opcode dispatch speed: a register loop of ADD/CMP/JNZ and a loop of expression-stack
// operators, reported as core operations per second ("ops_per_second").
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "archive/ArchiveState.h"
#include "core/CoreState.h"
#include "core/EngineStates.h"
#include "core/Paths.h"
#include "script/Opcodes.h"
#include "script/ScriptMachine.h"
#include "script/ScriptState.h"
#include "writers/CodeFileWriter.h"

namespace {

constexpr uint32_t R(uint32_t n) { return kOperandReg0 + n; }
constexpr uint32_t Desc(uint32_t a, uint32_t b) { return a | b << 16; }
constexpr uint32_t kImm = kOperandImmediate;
constexpr uint32_t Op(ScriptOpcode op) { return static_cast<uint32_t>(op); }

// Loads code words through the machine's normal file path.
bool LoadProgram(ScriptMachine& machine, const std::vector<uint32_t>& code) {
    const std::vector<uint8_t> bytes = writers::CodeFile(code, {}, 0);
    // One folder per process, so that two runs never remove each other's file.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tsuzuri-bench-script-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "bench.bin";
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !written) {
        std::filesystem::remove_all(dir);
        return false;
    }
    SetProgramHostFolder(dir.string());
    const bool ok = machine.Load("bench.bin") == 1;
    std::filesystem::remove_all(dir);
    return ok;
}

// One pass sets r1 to the turn count, runs `turns` loop turns of the body (`opsPerTurn` core
// operations) closed by ADD/CMP/JNZ on r1, then ends at a word 0.
// With `hostLoop` the words go one by one through FetchWord and ExecOp as the hosts run
// them; otherwise ScriptMachine::RunMain runs the same code in its own loop.
void RunLoop(benchmark::State& state, const std::vector<uint32_t>& body, int opsPerTurn, bool hostLoop) {
    const int turns = 100000;
    std::vector<uint32_t> code = {Op(ScriptOpcode::MOV), Desc(R(1), kImm), static_cast<uint32_t>(turns)};
    const uint32_t loop = static_cast<uint32_t>(code.size() * 4);
    code.insert(code.end(), body.begin(), body.end());
    const std::vector<uint32_t> tail = {
        Op(ScriptOpcode::ADD), Desc(R(1), kImm), 0xFFFFFFFFu,  //
        Op(ScriptOpcode::CMP), Desc(R(1), kImm), 0,            //
        Op(ScriptOpcode::JNZ), kImm, loop,                     //
        0,
    };
    code.insert(code.end(), tail.begin(), tail.end());
    EngineStates<CoreState, ArchiveState, ScriptState> states;
    ScriptMachine machine;
    if (!LoadProgram(machine, code)) {
        state.SkipWithError("program did not load");
        return;
    }
    ScriptContext& ctx = machine.Main();
    int64_t ops = 0;
    for (auto _ : state) {
        machine.SetMainPC(0);
        if (hostLoop) {
            ctx.status = SCRIPT_OK;
            ctx.result = 0;
            ctx.halt = 0;
            for (uint32_t w = machine.FetchWord(ctx); w != 0; w = machine.FetchWord(ctx)) machine.ExecOp(ctx, w);
        } else {
            machine.RunMain(nullptr);
        }
        ops += int64_t{turns} * (opsPerTurn + 3) + 1;  // the MOV before the loop
    }
    benchmark::DoNotOptimize(ctx.regs[0]);
    state.counters["ops_per_second"] = benchmark::Counter(static_cast<double>(ops), benchmark::Counter::kIsRate);
}

const std::vector<uint32_t> kRegisterBody = {
    Op(ScriptOpcode::ADD), Desc(R(0), R(2)),  //
    Op(ScriptOpcode::ADD), Desc(R(2), kImm), 3,
};

// r0 = ~(r0 + r1 * 7) ^ 3, all on the expression stack.
const std::vector<uint32_t> kStackBody = {
    Op(ScriptOpcode::PUSH), R(1), Op(ScriptOpcode::PUSH), kImm, 7, Op(ScriptOpcode::EMUL),
    Op(ScriptOpcode::PUSH), R(0), Op(ScriptOpcode::EADD), Op(ScriptOpcode::ENOT),
    Op(ScriptOpcode::PUSH), kImm, 3, Op(ScriptOpcode::EXOR), Op(ScriptOpcode::POP), R(0),
};

void BM_RegisterLoopHost(benchmark::State& state) { RunLoop(state, kRegisterBody, 2, true); }
void BM_RegisterLoopRun(benchmark::State& state) { RunLoop(state, kRegisterBody, 2, false); }
void BM_StackOperatorsHost(benchmark::State& state) { RunLoop(state, kStackBody, 9, true); }
void BM_StackOperatorsRun(benchmark::State& state) { RunLoop(state, kStackBody, 9, false); }
BENCHMARK(BM_RegisterLoopHost)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegisterLoopRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StackOperatorsHost)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StackOperatorsRun)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
