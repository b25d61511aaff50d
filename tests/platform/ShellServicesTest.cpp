/*
 * Exercises process-level services: a lock per name, close signals, error text on stderr and the
 * message queue of the SDL host. Much of the state involved belongs to the whole process: the
 * XDG_RUNTIME_DIR variable, the close signal waiting to be taken and the captured stderr. The lock
 * tests restore the variable through RuntimeFolder, and the waiting tests use NoPendingSignal to
 * take a leftover signal. The CloseSignals and WaitUnlessCloseSignal tests install the handlers
 * before a signal is sent, because the default action of SIGTERM and SIGINT would end the test
 * program.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/ErrorLog.h"
#include "platform/Host.h"
#include "platform/HostPath.h"
#include "platform/MessageBox.h"
#include "platform/Signals.h"
#include "platform/SingleInstance.h"
#include "support/TempDir.h"

namespace {

// Points XDG_RUNTIME_DIR at a given folder for one scope. Declare it after the TempDir it uses:
// destruction runs in reverse, so the variable is restored before that folder object goes.
class RuntimeFolder {
public:
    explicit RuntimeFolder(const std::string& path) {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        had_ = old != nullptr;
        // The value is copied before setenv runs, since setenv may invalidate the pointer that
        // getenv returned.
        if (had_) old_ = old;
        setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
    }
    ~RuntimeFolder() {
        if (had_) {
            setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
    }

private:
    // Separates a variable that was unset from one that was set but empty; only the first is unset
    // again at the end.
    bool had_ = false;
    std::string old_;
};

TEST(InstanceLock, OnlyOneHolderPerName) {
    TempDir dir;
    RuntimeFolder runtime(dir.HostPath());
    // rfind with start position 0 can match only at the beginning, so this checks that the lock's
    // path starts with the runtime folder.
    EXPECT_EQ(platform::InstanceLock::PathFor("game").rfind(dir.HostPath(), 0), 0u);
    platform::InstanceLock first, second, other;
    EXPECT_EQ(first.Acquire("game"), 1);
    EXPECT_EQ(first.Acquire("game"), 1);  // already held
    EXPECT_EQ(second.Acquire("game"), 0);
    EXPECT_EQ(other.Acquire("another game"), 1);
    // The name becomes free on release, so the object that was turned away above can take it
    // without being rebuilt.
    first.Release();
    EXPECT_EQ(second.Acquire("game"), 1);
}

TEST(InstanceLock, AGameIsNamedByItsTitleAndItsResolvedFolder) {
    TempDir dir;
    RuntimeFolder runtime(dir.HostPath());
    std::filesystem::create_directory(dir.HostPath() + "a");
    std::filesystem::create_directory(dir.HostPath() + "b");
    ASSERT_EQ(symlink((dir.HostPath() + "a").c_str(), (dir.HostPath() + "link").c_str()), 0);
    const std::string a = dir.HostPath() + "a/";
    std::string resolved;
    // This name is the reference for the table below; each row tells whether its title and folder
    // must give the same name or a different one.
    const std::string gameA = platform::InstanceLock::GameName("Game", a, &resolved);
    EXPECT_EQ(resolved, a);
    struct Case {
        const char* name;
        std::string title, folder;
        bool same;
    };
    const Case cases[] = {
        {"the folder without its slash", "Game", dir.HostPath() + "a", true},
        {"through a link", "Game", dir.HostPath() + "link/", true},
        {"through ..", "Game", dir.HostPath() + "b/../a/", true},
        {"another folder", "Game", dir.HostPath() + "b/", false},
        {"another title", "Other", a, false},
        {"a folder that is not there", "Game", dir.HostPath() + "missing/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::InstanceLock::GameName(c.title, c.folder) == gameA, c.same);
    }
    // Two games hold their locks side by side; a second copy of one does not get it.
    platform::InstanceLock first, other, second;
    EXPECT_EQ(first.Acquire(gameA), 1);
    EXPECT_EQ(other.Acquire(platform::InstanceLock::GameName("Game", dir.HostPath() + "b/")), 1);
    // The link is given without a slash and still leads to folder a, whose lock `first` holds,
    // hence 0.
    EXPECT_EQ(second.Acquire(platform::InstanceLock::GameName("Game", dir.HostPath() + "link")), 0);
}

TEST(InstanceLock, UnusableRuntimeFolderDoesNotStopTheProgram) {
    TempDir dir;
    // The folder is not created, so no lock file can be placed there. Acquire must still answer 1,
    // as if the lock were held, and leave a note on stderr.
    RuntimeFolder runtime(dir.HostPath() + "missing/");
    platform::InstanceLock lock;
    testing::internal::CaptureStderr();
    EXPECT_EQ(lock.Acquire("game"), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("single instance"), std::string::npos);
}

TEST(CloseSignals, EachSignalIsTakenOnce) {
    platform::InstallCloseSignals();
    EXPECT_FALSE(platform::TakeCloseSignal());
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        // raise returns only after the handler has run in this thread, so the signal can be
        // checked at once without a wait.
        std::raise(sig);
        EXPECT_TRUE(platform::TakeCloseSignal());
        EXPECT_FALSE(platform::TakeCloseSignal());
    }
}

// Starts a child that would sleep for a minute and waits for it the way a dialog helper is
// waited for: through every interruption.
void WaitForSleepingChild(pid_t& child) {
    // The pid goes out through the reference before the wait begins, so the caller can still check
    // the child afterwards.
    child = fork();
    if (child == 0) {
        execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit leaves without running the exit handlers or flushing
        // the stdio buffers that the child copied from the test program.
        _exit(127);
    }
    // A failed fork leaves -1, which waitpid would read as "any child", so the loop is skipped
    // then. EINTR starts the wait again: a signal to this process does not end the loop while the
    // child lives.
    while (child > 0 && waitpid(child, nullptr, 0) == -1 && errno == EINTR) {
    }
}

// Takes a signal left pending, so the next test starts without one.
struct NoPendingSignal {
    // A destructor also runs when an ASSERT leaves the test early.
    ~NoPendingSignal() { platform::TakeCloseSignal(); }
};

TEST(WaitUnlessCloseSignal, ReturnsOneWhenTheWaitEndsByItself) {
    platform::InstallCloseSignals();
    NoPendingSignal clean;
    platform::TakeCloseSignal();
    bool ran = false;
    EXPECT_EQ(platform::WaitUnlessCloseSignal([&ran] { ran = true; }), 1);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(platform::CloseSignalPending());
}

TEST(WaitUnlessCloseSignal, ATerminationSignalEndsTheChildAndTheWait) {
    platform::InstallCloseSignals();
    NoPendingSignal clean;
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        platform::TakeCloseSignal();
        pid_t child = -1;
        // The 200 ms give the main thread time to start the child and block in waitpid before the
        // signal arrives.
        std::thread signaller([sig] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            kill(getpid(), sig);
        });
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(platform::WaitUnlessCloseSignal([&child] { WaitForSleepingChild(child); }), 0);
        // The thread is joined before the first ASSERT, because returning with a joinable
        // std::thread would terminate the program.
        signaller.join();
        // The child would sleep 60 seconds by itself, so a wait of under 10 shows that it was
        // ended early.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        // Guards the kill below: with -1 or 0 it would address many processes instead of this
        // child. Signal 0 sends nothing and only tests whether the pid exists.
        ASSERT_GT(child, 0);
        // Reaped by the wait itself, so it is gone, not a zombie.
        EXPECT_EQ(kill(child, 0), -1);
        // The wait reports the signal but leaves it pending, which is why each round starts by
        // taking what the last one left.
        EXPECT_TRUE(platform::CloseSignalPending());
    }
}

// Lets the tests write their literals in UTF-8 while ShowErrorBox is handed CP932 text, so the
// expected stderr text also covers the conversion back.
std::string Cp932(const std::string& utf8) {
    std::string out;
    platform::Utf8ToCp932(utf8, out);
    return out;
}

TEST(ErrorBox, TextGoesToStderrInUtf8) {
    testing::internal::CaptureStderr();
    platform::ShowErrorBox(Cp932("アーカイブファイルの初期化に失敗しました\n\nError Code [-1]"), Cp932("エラー"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "エラー: アーカイブファイルの初期化に失敗しました\n\nError Code [-1]\n");
}

TEST(ErrorLog, OneLineWithTheProgramsPrefix) {
    TempDir dir;
    testing::internal::CaptureStderr();
    // LogPath is given the engine's form of the path, and the line expected below holds the host's
    // form.
    platform::LogError("archives: %s does not open (code %d)",
                       platform::LogPath(dir.EnginePath() + "data.adf").c_str(), 4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tsuzuri: archives: " + dir.HostPath() + "data.adf does not open (code 4)\n");
}

TEST(ErrorLog, EachKeyIsToldOnceAndTheTellingStopsPastTheLimit) {
    platform::SaidOnce said;
    testing::internal::CaptureStderr();
    platform::LogErrorOnce(&said, "a", "picture %s: not found", "a.png");
    platform::LogErrorOnce(&said, "a", "picture %s: not found", "a.png");
    // Without a set there is nowhere to remember a key, so both calls with key "a" are told.
    platform::LogErrorOnce(nullptr, "a", "no set: %d", 1);
    platform::LogErrorOnce(nullptr, "a", "no set: %d", 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tsuzuri: picture a.png: not found\ntsuzuri: no set: 1\ntsuzuri: no set: 2\n");

    testing::internal::CaptureStderr();
    // Key "a" already fills one of the 1000 places, so words 1 to 999 fill the rest. Word 1000
    // brings the closing line instead of its own, and words 1001 to 1004 bring nothing.
    for (size_t i = 1; i < platform::SaidOnce::kMaxKeys + 5; ++i)
        platform::LogErrorOnce(&said, std::to_string(i), "word %zu", i);
    platform::LogErrorOnce(&said, "a", "picture %s: not found", "a.png");
    const std::string err = testing::internal::GetCapturedStderr();
    // 999 words and the closing line make 1000 lines; the repeated "a" adds none.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), static_cast<long>(platform::SaidOnce::kMaxKeys));
    EXPECT_NE(err.find("tsuzuri: word 999\ntsuzuri: more than 1000 different load failures and unknown script "
                       "words; no more are told in this run\n"),
              std::string::npos);
    EXPECT_EQ(err.find("word 1000\n"), std::string::npos);
}

// Every message that waits now.
std::vector<platform::Msg> Drain(platform::Host& host) {
    std::vector<platform::Msg> out;
    platform::Msg msg;
    while (host.PollEvent(msg)) out.push_back(msg);
    return out;
}

bool Has(const std::vector<platform::Msg>& msgs, uint32_t message, uintptr_t wParam) {
    for (const platform::Msg& m : msgs) {
        if (m.message == message && m.wParam == wParam) return true;
    }
    return false;
}

TEST(SdlHost, WindowEventsAndSignalsBecomeTheShellsMessages) {
    // The last argument 0 keeps a driver that the environment already names. The variable has to
    // be set before the host is created, as SDL reads it when its video part starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::unique_ptr<platform::Host> host = platform::CreateSdlHost();
    platform::WindowDesc desc;
    desc.titleUtf8 = "host test";
    std::unique_ptr<platform::Window> window = host->CreateMainWindow(desc);
    ASSERT_TRUE(window);
    // Shown reads as restored (the loop runs frames), hidden as minimised (it waits).
    std::vector<platform::Msg> msgs = Drain(*host);
    EXPECT_TRUE(Has(msgs, platform::WM_SIZE, platform::SIZE_RESTORED));
    EXPECT_FALSE(Has(msgs, platform::WM_SIZE, platform::SIZE_MINIMIZED));
    window->Hide();
    // Draining here also empties the queue, so the count of exactly one message after the signal
    // is not disturbed by the hiding.
    EXPECT_TRUE(Has(Drain(*host), platform::WM_SIZE, platform::SIZE_MINIMIZED));

    // A termination signal asks for the close like the window's close button.
    std::raise(SIGTERM);
    msgs = Drain(*host);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].message, platform::WM_APP_CLOSE_REQUEST);
}

}  // namespace
