// The real program, started as its own process in a folder of its own.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/HostPath.h"
#include "support/ArchiveFixture.h"
#include "support/TempDir.h"
#include "tsuzuri-tool/SaveDumpCommand.h"
#include "tsuzuri-tool/ScriptCommands.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string BuiltProgram() { return platform::ExecutableFolder() + "../demo/tsuzuri"; }

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One run of the program: its own copy in a game folder, its own runtime folder (so runs
// in parallel do not share the single-instance lock) and its stderr in a file.
class Program {
public:
    Program() {
        fs::copy_file(BuiltProgram(), game.HostPath() + "tsuzuri");
        fs::create_directory(runtime.HostPath() + "run");
    }

    pid_t Start(const std::string& stderrName, const std::string& videoDriver = "offscreen") {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            if (entry.rfind("XDG_RUNTIME_DIR=", 0) == 0 || entry.rfind("SDL_VIDEODRIVER=", 0) == 0 ||
                entry.rfind("SDL_AUDIODRIVER=", 0) == 0)
                continue;
            env.push_back(entry);
        }
        env.push_back("XDG_RUNTIME_DIR=" + runtime.HostPath() + "run/");
        env.push_back("SDL_VIDEODRIVER=" + videoDriver);
        env.push_back("SDL_AUDIODRIVER=dummy");
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        std::string exe = game.HostPath() + "tsuzuri";
        std::string err = runtime.HostPath() + stderrName;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, runtime.HostPath().c_str());
        char* argv[] = {exe.data(), nullptr};
        pid_t pid = -1;
        int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return rc == 0 ? pid : -1;
    }

    std::string Stderr(const std::string& name) const { return ReadText(runtime.HostPath() + name); }

    TempDir game;
    TempDir runtime;
};

// The exit code once the process ends within `ms`; -1 while it still runs, -2 when it
// ended by signal n, -2 - n. Once reaped, the same result is given again.
int WaitFor(pid_t pid, int ms) {
    static std::map<pid_t, int> ended;
    if (ended.count(pid)) return ended[pid];
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return ended[pid] = WIFEXITED(status) ? WEXITSTATUS(status) : -2 - WTERMSIG(status);
        if (std::chrono::steady_clock::now() >= until) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void Stop(pid_t pid) {
    if (WaitFor(pid, 0) == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

// Waits until `owner` holds a file lock (the single-instance lock is its only one). The
// kernel's lock list is read rather than probed, since a probe would take the lock itself.
bool LockTaken(pid_t owner, int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until && WaitFor(owner, 0) == -1) {
        std::ifstream locks("/proc/locks");
        std::string line;
        while (std::getline(locks, line)) {
            std::istringstream fields(line);
            std::string number, kind, mode, access;
            long pid = 0;
            fields >> number >> kind >> mode >> access >> pid;
            if (kind == "FLOCK" && pid == owner) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A system script assembled with the tool's asm command from zasm source.
ArchiveMember SystemScript(const std::string& source) {
    TempDir work;
    work.Write("BaseSys.zasm", source);
    FILE* err = std::tmpfile();
    int code = AsmCommand({work.HostPath() + "BaseSys.zasm", work.HostPath() + "BaseSys.bin"}, err);
    std::fclose(err);
    EXPECT_EQ(code, 0);
    return {"BaseSys.bin", work.Read("BaseSys.bin")};
}

// A system script that only waits.
ArchiveMember IdleSystemScript() { return SystemScript(".host scene\nsetresult 5\nend\n"); }

// What save-dump prints for a file of the folder.
std::string Dump(const TempDir& dir, const std::string& name) {
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    SaveDumpCommand({dir.HostPath() + name}, out, err);
    std::fclose(err);
    std::rewind(out);
    std::string text;
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) text.push_back(static_cast<char>(c));
    std::fclose(out);
    return text;
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(BuiltProgram())) FAIL() << BuiltProgram() << " is missing: build the tsuzuri target";
    }
};

TEST_F(ProgramTest, StartUpFailureShowsItsErrorExitsZeroAndLeavesTheSettingsAlone) {
    struct Case {
        const char* name;
        const char* videoDriver;
        const char* text;
    };
    // A video driver that does not exist leaves the program without a window.
    const Case cases[] = {
        {"no archive", "offscreen", "アーカイブファイルの初期化に失敗しました\n\nError Code [-1]"},
        {"no window", "no-such-driver", "ウィンドウの生成に失敗しました\n\nError Code [0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program program;
        // Settings from an earlier run must survive a start that failed.
        std::ofstream(program.game.HostPath() + "cfg.cfg", std::ios::binary) << "earlier settings";
        pid_t pid = program.Start("err.txt", c.videoDriver);
        ASSERT_GT(pid, 0);
        int code = WaitFor(pid, 30000);
        Stop(pid);
        EXPECT_EQ(code, 0);
        EXPECT_NE(program.Stderr("err.txt").find(c.text), std::string::npos) << program.Stderr("err.txt");
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(program.game.HostPath()))
            files.push_back(entry.path().filename());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<std::string>{"cfg.cfg", "tsuzuri"}));
        EXPECT_EQ(ReadText(program.game.HostPath() + "cfg.cfg"), "earlier settings");
    }
}

TEST_F(ProgramTest, SecondInstanceEndsAtOnceAndTerminationClosesTheFirst) {
    Program program;
    WriteArchive(program.game, "data.adf", {TextMember("a.txt", "a"), IdleSystemScript()});
    pid_t first = program.Start("first.txt");
    ASSERT_GT(first, 0);
    ASSERT_TRUE(LockTaken(first, 30000)) << WaitFor(first, 0) << program.Stderr("first.txt");

    pid_t second = program.Start("second.txt");
    ASSERT_GT(second, 0);
    int secondCode = WaitFor(second, 30000);
    Stop(second);
    EXPECT_EQ(secondCode, 0);
    EXPECT_EQ(program.Stderr("second.txt"), "");

    // The first runs frames until it is told to stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(WaitFor(first, 0), -1) << program.Stderr("first.txt");
    kill(first, SIGTERM);
    int firstCode = WaitFor(first, 30000);
    Stop(first);
    EXPECT_EQ(firstCode, 0);
    EXPECT_EQ(program.Stderr("first.txt").find("Error Code"), std::string::npos) << program.Stderr("first.txt");
    // Closed the way the game's own quit closes it: the settings were written.
    EXPECT_TRUE(fs::exists(program.game.HostPath() + "cfg.cfg"));
}

// The system script computes two values, picks them for the save list, saves the game
// through 'save' and quits with exit code 3.
TEST_F(ProgramTest, TheSystemScriptSavesAndQuits) {
    Program program;
    WriteArchive(program.game, "data.adf",
                 {SystemScript(".host scene\n"
                               "        mov r0, 6\n"
                               "        add r0, 36\n"
                               "        mov var[10], r0\n"
                               "        push 5\n"
                               "        push 8\n"
                               "        emul\n"
                               "        pop var[11]\n"
                               "        alias \"TestVolume\", 3, 99\n"
                               "        pickclr\n"
                               "        pick 1, 10\n"
                               "        pick 1, 11\n"
                               "        pick 0, 3\n"
                               "        pickalloc\n"
                               "        mov var[0], 7\n"
                               "        save 0, failed\n"
                               "        setresult 3\n"
                               "        end\n"
                               "failed: setresult 5\n"
                               "        end\n")});
    pid_t pid = program.Start("err.txt");
    ASSERT_GT(pid, 0);
    int code = WaitFor(pid, 30000);
    Stop(pid);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(program.Stderr("err.txt").find("Error Code"), std::string::npos) << program.Stderr("err.txt");
    ASSERT_TRUE(program.game.Exists("save_007.sav"));
    const std::string save = Dump(program.game, "save_007.sav");
    EXPECT_EQ(save.substr(0, save.find('\n')), "header 42 40 99") << save;
    EXPECT_NE(save.find("NovelFileMgrInfo"), std::string::npos) << save;
    const std::string cfg = Dump(program.game, "cfg.cfg");
    EXPECT_NE(cfg.find("setting TestVolume 99"), std::string::npos) << cfg;
}

TEST_F(ProgramTest, AMissingSystemScriptShowsItsErrorAndExits) {
    Program program;
    WriteArchive(program.game, "data.adf", {TextMember("a.txt", "a")});
    pid_t pid = program.Start("err.txt");
    ASSERT_GT(pid, 0);
    int code = WaitFor(pid, 30000);
    Stop(pid);
    EXPECT_EQ(code, 0);
    EXPECT_NE(program.Stderr("err.txt").find("BaseSys.bin を読み込めませんでした\n\nError Code [0]"), std::string::npos)
        << program.Stderr("err.txt");
}

}  // namespace
