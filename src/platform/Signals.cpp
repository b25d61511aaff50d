#include "platform/Signals.h"

#include <dirent.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace platform {
namespace {

// Set by the handler on whichever thread takes the signal, read by the others.
std::atomic<int> gCloseSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");
bool gInstalled = false;

extern "C" void OnCloseSignal(int) { gCloseSignal = 1; }

// Kills every child process of ours. A forked child keeps our handlers, which only set a
// flag, so nothing milder than SIGKILL would end it.
void KillChildren() {
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return;
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream children(std::string("/proc/self/task/") + entry->d_name + "/children");
        long pid = 0;
        while (children >> pid)
            if (pid > 0) kill(static_cast<pid_t>(pid), SIGKILL);
    }
    closedir(tasks);
}

// Kills our children until `done` is set, for up to `ms`; true once it is set. A child that
// the waiting call had not yet started when the signal came is caught on a later pass.
bool KillChildrenUntilDone(const std::atomic<bool>& done, int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done.load()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        KillChildren();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace

void InstallCloseSignals() {
    if (gInstalled) return;
    gInstalled = true;
    struct sigaction action = {};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool TakeCloseSignal() { return gCloseSignal.exchange(0) != 0; }

bool CloseSignalPending() { return gCloseSignal.load() != 0; }

int WaitUnlessCloseSignal(std::function<void()> wait) {
    // Shared with the thread, which may outlive this call.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread waiter([done, wait = std::move(wait)] {
        wait();
        done->store(true);
    });
    while (!done->load() && !gCloseSignal.load()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done->load()) {
        waiter.join();
        return 1;
    }
    if (KillChildrenUntilDone(*done, 2000)) {
        waiter.join();
    } else {
        waiter.detach();  // it blocks on nothing we could end; the process goes on closing
    }
    return 0;
}

}  // namespace platform
