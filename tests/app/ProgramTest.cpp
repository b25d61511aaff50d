// The real program, started as its own process in a folder of its own.
#include <fcntl.h>
#include <poll.h>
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
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AppTestSupport.h"
#include "platform/HostPath.h"
#include "support/ArchiveFixture.h"
#include "support/TempDir.h"
#include "support/XServer.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>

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

// The exit codes of the programs reaped so far, by pid.
std::map<pid_t, int>& EndedPrograms() {
    static std::map<pid_t, int> ended;
    return ended;
}

// One run of the program: its own copy in a game folder, its own runtime folder (so runs
// in parallel do not share the single-instance locks, unless `lockFolder` is pointed at
// another program's) and its stderr in a file.
class Program {
public:
    Program() : Program("/tmp") {}
    // The game folder under the host folder `parent`.
    explicit Program(const std::string& parent) : game(parent) {
        fs::copy_file(BuiltProgram(), game.HostPath() + "tsuzuri");
        fs::create_directory(runtime.HostPath() + "run");
        lockFolder = runtime.HostPath() + "run/";
    }

    // An empty `videoDriver` leaves SDL_VIDEODRIVER unset; the program sees a display only
    // when `display` names one.
    pid_t Start(const std::string& stderrName, const std::string& videoDriver = "offscreen",
                const std::string& display = "", const std::string& audioDriver = "dummy") {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            bool ours = false;
            for (const char* name : {"XDG_RUNTIME_DIR=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=", "DISPLAY=",
                                     "WAYLAND_DISPLAY="})
                ours = ours || entry.rfind(name, 0) == 0;
            if (!ours) env.push_back(entry);
        }
        env.push_back("XDG_RUNTIME_DIR=" + lockFolder);
        if (!videoDriver.empty()) env.push_back("SDL_VIDEODRIVER=" + videoDriver);
        if (!display.empty()) env.push_back("DISPLAY=" + display);
        env.push_back("SDL_AUDIODRIVER=" + audioDriver);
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
        if (rc != 0) return -1;
        EndedPrograms().erase(pid);  // a reaped program's pid may come back for this one
        return pid;
    }

    std::string Stderr(const std::string& name) const { return ReadText(runtime.HostPath() + name); }

    TempDir game;
    TempDir runtime;
    std::string lockFolder;  // XDG_RUNTIME_DIR
};

// The exit code once the process ends within `ms`; -1 while it still runs, -2 when it
// ended by signal n, -2 - n. Once reaped, the same result is given again.
int WaitFor(pid_t pid, int ms) {
    std::map<pid_t, int>& ended = EndedPrograms();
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

// A system script from zasm source.
ArchiveMember SystemScript(const std::string& source) { return {"BaseSys.bin", Assemble(source)}; }

// A system script that only waits.
ArchiveMember IdleSystemScript() { return SystemScript(".host scene\nsetresult 5\nend\n"); }

// The child processes of `pid`, of all its threads.
std::set<pid_t> ChildrenOf(pid_t pid) {
    std::set<pid_t> children;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream list(task.path() / "children");
        long child = 0;
        while (list >> child) children.insert(static_cast<pid_t>(child));
    }
    return children;
}

bool Alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(BuiltProgram())) FAIL() << BuiltProgram() << " is missing: build the tsuzuri target";
    }
};

TEST_F(ProgramTest, StartUpFailureShowsItsErrorSaysWhyAndExitsOne) {
    struct Case {
        const char* name;
        const char* videoDriver;  // "" leaves it unset
        const char* archive;      // written as data.adf when not null
        const char* text;
        std::string why;          // the stderr line; "@" stands for the game folder
    };
    const Case cases[] = {
        {"no archive", "offscreen", nullptr, "アーカイブファイルの初期化に失敗しました\n\nError Code [-1]",
         "tsuzuri: archives: no *.adf archive in the folder @\n"},
        {"not an archive", "offscreen", "not an archive at all, just text",
         "アーカイブファイルの初期化に失敗しました\n\nError Code [4]",
         "tsuzuri: archives: @data.adf does not open: not an archive (wrong magic) (code 4)\n"},
        // Without a display the program stops rather than run where nobody sees it.
        {"no display", "", nullptr, "ウィンドウの生成に失敗しました\n\nError Code [0]",
         "tsuzuri: video: no display to open the window on ("},
        {"unknown video driver", "no-such-driver", nullptr, "ウィンドウの生成に失敗しました\n\nError Code [0]",
         "tsuzuri: video: the driver SDL_VIDEODRIVER=no-such-driver names does not start: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program program;
        // Settings from an earlier run must survive a start that failed.
        std::ofstream(program.game.HostPath() + "cfg.cfg", std::ios::binary) << "earlier settings";
        std::vector<std::string> want = {"cfg.cfg", "tsuzuri"};
        if (c.archive) {
            program.game.Write("data.adf", c.archive);
            want.insert(want.begin() + 1, "data.adf");
        }
        pid_t pid = program.Start("err.txt", c.videoDriver);
        ASSERT_GT(pid, 0);
        int code = WaitFor(pid, 30000);
        Stop(pid);
        EXPECT_EQ(code, 1);
        std::string err = program.Stderr("err.txt");
        EXPECT_NE(err.find(c.text), std::string::npos) << err;
        std::string why = c.why;
        if (size_t at = why.find('@'); at != std::string::npos) why.replace(at, 1, program.game.HostPath());
        EXPECT_NE(err.find(why), std::string::npos) << err;
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(program.game.HostPath()))
            files.push_back(entry.path().filename());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, want);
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
    EXPECT_EQ(program.Stderr("second.txt"),
              "tsuzuri: ラヌクモ体験版 Ver.C is already running from " + program.game.HostPath() + "; this copy ends\n");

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

// Every game of this engine has the same title: two games in two folders are two games.
TEST_F(ProgramTest, TwoGamesInTwoFoldersRunSideBySide) {
    Program one, two;
    two.lockFolder = one.lockFolder;
    for (Program* p : {&one, &two})
        WriteArchive(p->game, "data.adf", {TextMember("a.txt", "a"), IdleSystemScript()});
    pid_t first = one.Start("err.txt");
    ASSERT_GT(first, 0);
    ASSERT_TRUE(LockTaken(first, 30000)) << WaitFor(first, 0) << one.Stderr("err.txt");
    pid_t second = two.Start("err.txt");
    ASSERT_GT(second, 0);
    EXPECT_TRUE(LockTaken(second, 30000)) << WaitFor(second, 0) << two.Stderr("err.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(WaitFor(first, 0), -1) << one.Stderr("err.txt");
    EXPECT_EQ(WaitFor(second, 0), -1) << two.Stderr("err.txt");
    for (pid_t pid : {first, second}) {
        kill(pid, SIGTERM);
        EXPECT_EQ(WaitFor(pid, 30000), 0);
        Stop(pid);
    }
    EXPECT_EQ(one.Stderr("err.txt"), "");
    EXPECT_EQ(two.Stderr("err.txt"), "");
}

// Without an audio device the game runs on and says so in one line. A driver name that
// does not exist is never a device; ALSA is none on a machine without a sound card (and
// there its library's own lines stay off stderr), while with a card it plays and says nothing.
TEST_F(ProgramTest, WithoutAnAudioDeviceTheGameRunsAndSaysSoOnce) {
    const std::string prefix = "tsuzuri: sound: no audio output device (";
    const std::string suffix = "); the game plays on without sound\n";
    for (const char* driver : {"no-such-driver", "alsa"}) {
        SCOPED_TRACE(driver);
        Program program;
        WriteArchive(program.game, "data.adf", {TextMember("a.txt", "a"), IdleSystemScript()});
        pid_t pid = program.Start("err.txt", "offscreen", "", driver);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(LockTaken(pid, 30000)) << WaitFor(pid, 0) << program.Stderr("err.txt");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_EQ(WaitFor(pid, 0), -1) << "it runs frames: " << program.Stderr("err.txt");
        kill(pid, SIGTERM);
        int code = WaitFor(pid, 30000);
        Stop(pid);
        EXPECT_EQ(code, 0);
        const std::string err = program.Stderr("err.txt");
        if (std::string(driver) == "no-such-driver") {
            EXPECT_EQ(err, prefix + "SDL_AUDIODRIVER=no-such-driver: Audio target 'no-such-driver' not available" +
                               suffix);
        } else if (!err.empty()) {
            EXPECT_EQ(err.rfind(prefix, 0), 0u) << err;
            EXPECT_TRUE(err.size() > suffix.size() && err.compare(err.size() - suffix.size(), suffix.size(), suffix) == 0)
                << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        }
    }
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

// A game folder whose name Shift-JIS cannot write runs as any other: the system script, a
// loose file stored in another case, is read from it, its "log.txt" is deleted, and the save
// and "cfg.cfg" it writes are byte for byte those of the same game run from a plain folder.
TEST_F(ProgramTest, AGameFolderOfAnyNameRunsAndSavesAsAPlainOne) {
    NonShiftJisTempDir home;
    Program plain;
    Program foreign(home.HostPath());
    ASSERT_EQ(foreign.game.HostPath().rfind(home.HostPath(), 0), 0u);
    const std::vector<uint8_t> script = Assemble(".host scene\n"
                                                 "        mov var[10], 42\n"
                                                 "        alias \"TestVolume\", 3, 99\n"
                                                 "        pickclr\n"
                                                 "        pick 1, 10\n"
                                                 "        pickalloc\n"
                                                 "        mov var[0], 7\n"
                                                 "        save 0, failed\n"
                                                 "        setresult 3\n"
                                                 "        end\n"
                                                 "failed: setresult 5\n"
                                                 "        end\n");
    for (Program* program : {&plain, &foreign}) {
        SCOPED_TRACE(program->game.HostPath());
        WriteArchive(program->game, "data.adf", {TextMember("a.txt", "a")});
        program->game.Write("basesys.BIN", script);
        program->game.Write("log.txt", "an old log");
        pid_t pid = program->Start("err.txt");
        ASSERT_GT(pid, 0);
        int code = WaitFor(pid, 30000);
        Stop(pid);
        EXPECT_EQ(code, 0) << program->Stderr("err.txt");
        EXPECT_EQ(program->Stderr("err.txt").find("Error Code"), std::string::npos) << program->Stderr("err.txt");
        EXPECT_FALSE(program->game.Exists("log.txt"));
        EXPECT_EQ(Dump(program->game, "save_007.sav").substr(0, 10), "header 42\n");
        EXPECT_TRUE(HasLine(Dump(program->game, "cfg.cfg"), "setting TestVolume 99"));
    }
    for (const char* name : {"save_007.sav", "cfg.cfg"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(foreign.game.Read(name), plain.game.Read(name));
    }
}

TEST_F(ProgramTest, AMissingSystemScriptShowsItsErrorAndExits) {
    Program program;
    WriteArchive(program.game, "data.adf", {TextMember("a.txt", "a")});
    pid_t pid = program.Start("err.txt");
    ASSERT_GT(pid, 0);
    int code = WaitFor(pid, 30000);
    Stop(pid);
    EXPECT_EQ(code, 1);
    EXPECT_NE(program.Stderr("err.txt").find("BaseSys.bin を読み込めませんでした\n\nError Code [0]"), std::string::npos)
        << program.Stderr("err.txt");
    EXPECT_NE(program.Stderr("err.txt").find(
                  "tsuzuri: script BaseSys.bin: not found (in no archive and no loose file)\n"),
              std::string::npos)
        << program.Stderr("err.txt");
}

// A game maker's typo: the system script asks for a picture that is nowhere, in each of 30
// frames, then quits. The game runs on, and stderr names the picture once.
TEST_F(ProgramTest, AMissingPictureIsNamedOnceOnStderrAndTheGameRunsOn) {
    Program program;
    WriteArchive(program.game, "data.adf",
                 {SystemScript(".host scene\n"
                               "top:    sheetload \"bg_typo.png\", 2\n"
                               "        add var[1], 1\n"
                               "        cmp var[1], 30\n"
                               "        jz done\n"
                               "        end\n"
                               "        jmp top\n"
                               "done:   setresult 3\n"
                               "        end\n")});
    pid_t pid = program.Start("err.txt");
    ASSERT_GT(pid, 0);
    int code = WaitFor(pid, 30000);
    Stop(pid);
    EXPECT_EQ(code, 0);
    const std::string err = program.Stderr("err.txt");
    const std::string line = "tsuzuri: picture bg_typo.png: not found (in no archive and no loose file)\n";
    size_t at = err.find(line);
    EXPECT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find("bg_typo.png", at + line.size()), std::string::npos) << err;
    EXPECT_EQ(err.find("Error Code"), std::string::npos) << err;
}

// What keeps SDL's X11 message box from showing on `display`, as advice; "" when nothing
// known is missing.
std::string WhyNoBox(const std::string& display) {
    // The box draws its text with a core font of the X server, from this pattern.
    const char* pattern = "-*-*-medium-r-normal--*-120-*-*-*-*-*-*";
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return "the display " + display + " does not open";
    int count = 0;
    char** names = XListFonts(d, pattern, 1, &count);
    if (names) XFreeFontNames(names);
    XCloseDisplay(d);
    if (count > 0) return "";
    return std::string("the X server has no core font matching ") + pattern +
           ", which SDL's X11 message box draws with: install xfonts-base (deps/debian-packages.txt)";
}

TEST_F(ProgramTest, TerminationSignalEndsTheErrorBox) {
    XServer x;
    if (!x.Running()) GTEST_SKIP() << "needs Xvfb for a display to show the box on";
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        Program program;  // no archive: the start fails and the box stays up until answered
        pid_t pid = program.Start("err.txt", "x11", x.Display());
        ASSERT_GT(pid, 0);
        std::set<pid_t> box;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (box.empty() && WaitFor(pid, 0) == -1 && std::chrono::steady_clock::now() < until) {
            if (program.Stderr("err.txt").find("Error Code [-1]") != std::string::npos) box = ChildrenOf(pid);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_FALSE(box.empty()) << "no error box appeared; " << WhyNoBox(x.Display()) << "\nexit "
                                  << WaitFor(pid, 0) << ", stderr:\n"
                                  << program.Stderr("err.txt");
        // Still up a while later: only the signal ends it.
        ASSERT_EQ(WaitFor(pid, 300), -1) << program.Stderr("err.txt");
        kill(pid, sig);
        int code = WaitFor(pid, 60000);
        Stop(pid);
        EXPECT_EQ(code, 1) << program.Stderr("err.txt");
        for (pid_t child : box) EXPECT_FALSE(Alive(child)) << "the box outlived the program";
    }
}

}  // namespace
