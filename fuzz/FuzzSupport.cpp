#include "FuzzSupport.h"

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/Engine.h"
#include "core/EngineConstants.h"
#include "core/Paths.h"
#include "gamestate/SaveSet.h"
#include "script/NovelFileMgrInfo.h"
#include "script/ScriptStringTable.h"
#include "support/TempDir.h"

namespace fuzz {
namespace {

struct Folder {
    Engine engineObject;
    TempDir dir;
    std::string engine;
    Folder() {
        SetProgramHostFolder(dir.HostPath());
        engine = ProgramFolder();
        SetScriptStringKey(kScriptStringKey);
        NovelFileMgrInfo::SetVarCount(512);
    }
};

Folder& TheFolder() {
    static Folder folder;  // one per fuzzing process
    return folder;
}

}  // namespace

void Setup() { TheFolder(); }

}  // namespace fuzz

// libFuzzer calls this once before the first input: every target runs on one engine.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup();
    return 0;
}

namespace fuzz {
namespace {

// The host path of the input file written last, for the frame watchdog, which may only make
// calls that are safe in a signal handler.
char g_inputPath[4096] = {};

}  // namespace

void WriteFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = TheFolder().dir.HostPath() + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) Fail("cannot write an input file");
    if (size && std::fwrite(data, 1, size, f) != size) Fail("cannot write an input file");
    std::fclose(f);
    if (path.size() >= sizeof g_inputPath) Fail("the input file's path is too long");
    path.copy(g_inputPath, path.size());
    g_inputPath[path.size()] = '\0';
}

const std::string& EngineFolder() { return TheFolder().engine; }
const std::string& HostFolder() { return TheFolder().dir.HostPath(); }

void Fail(const char* what) {
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    std::abort();
}

}  // namespace fuzz

namespace fuzz {
namespace {

// These are shared with the signal handler, hence the volatile signal-atomic type.
volatile sig_atomic_t g_inFrames = 0;
volatile sig_atomic_t g_frame = 0;
volatile sig_atomic_t g_seenFrame = -1;
volatile sig_atomic_t g_ticks = 0;
volatile sig_atomic_t g_stopped = 0;
constexpr int kTickMicroseconds = 10000;
constexpr int kTicksPerFrame = 3;

void OnProfTick(int) {
    if (!g_inFrames) return;
    if (g_seenFrame != g_frame) {
        g_seenFrame = g_frame;
        g_ticks = 0;
        return;
    }
    g_ticks = g_ticks + 1;
    if (g_ticks < kTicksPerFrame) return;
    g_ticks = 0;
    NovelFileMgrInfo* files = GetCurNovelFileMgrInfo();
    NovelFileContext* top = files ? files->GetTopFile() : nullptr;
    // Every code word becomes 0, so that whatever the script fetches next ends it. The
    // program counter is left alone: the interrupted fetch may be between its bound check
    // and its read.
    if (top) {
        ScriptMachine& machine = top->GetMachine();
        const uint32_t words = machine.CodeWords();
        if (const uint32_t* code = words ? machine.CodeSpan(0, words) : nullptr)
            for (uint32_t i = 0; i < words; ++i) const_cast<volatile uint32_t*>(code)[i] = 0;
    }
    // A story that jumps to its own file loads it afresh, unzeroed, at every jump: without
    // the file the next jump fails and the story ends. The next input writes it again.
    if (g_inputPath[0]) unlink(g_inputPath);
    g_stopped = 1;
}

// Counts processor time, not wall time, so a waiting process is not stopped. Zero disarms the
// timer.
void SetTimer(int microseconds) {
    itimerval t{};
    t.it_interval.tv_usec = microseconds;
    t.it_value.tv_usec = microseconds;
    setitimer(ITIMER_PROF, &t, nullptr);
}

}  // namespace

void FramesBegin() {
    static const bool installed = [] {
        struct sigaction sa{};
        sa.sa_handler = OnProfTick;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        return sigaction(SIGPROF, &sa, nullptr) == 0;
    }();
    if (!installed) Fail("no processor-time timer");
    g_frame = 0;
    // No frame has the number -1, so the first tick is treated as a new frame.
    g_seenFrame = -1;
    g_ticks = 0;
    g_stopped = 0;
    g_inFrames = 1;
    SetTimer(kTickMicroseconds);
}

void NextFrame() { g_frame = g_frame + 1; }

bool ScriptStopped() { return g_stopped != 0; }

void FramesEnd() {
    // Cleared before the timer is disarmed, so a tick arriving in between does nothing.
    g_inFrames = 0;
    SetTimer(0);
}

}  // namespace fuzz
