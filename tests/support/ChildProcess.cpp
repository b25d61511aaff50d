/*
 * Runs a child through posix_spawn and follows it by polling waitpid. Ended() is the centre: it
 * collects the exit status once and keeps it, and the destructor, ExitCode() and WaitEnd() all go
 * through it.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

ChildProcess::~ChildProcess() {
    // Ended() comes first because a pid already collected may belong to another process; after the
    // kill, the blocking waitpid leaves no zombie.
    if (pid_ > 0 && !Ended()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::string& stderrPath, const std::string& folder) {
    std::vector<std::string> names = {"WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER="};
    // Names keep their "=" so that "A=" does not match "AB=1". An entry without "=" would give an
    // empty prefix, which matches and drops every inherited variable.
    for (const std::string& e : env) names.push_back(e.substr(0, e.find('=') + 1));
    std::vector<std::string> all;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return entry.rfind(n, 0) == 0; }))
            all.push_back(entry);
    }
    all.insert(all.end(), env.begin(), env.end());
    std::vector<char*> envp, args;
    // These pointers refer into the strings, so neither list may change until the spawn returns.
    for (std::string& e : all) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argvCopy = argv;
    for (std::string& a : argvCopy) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, stderrPath.empty() ? "/dev/null" : stderrPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in order, so a relative stderr path is still resolved in the parent's
    // folder, but a relative argv[0] in the new one.
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    const int rc = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) pid_ = -1;
    return pid_ > 0;
}

bool ChildProcess::Ended() {
    if (ended_ || pid_ <= 0) return true;
    // With WNOHANG, waitpid returns 0 while the child runs. A collected child cannot be waited for
    // again, hence the stored flag.
    ended_ = waitpid(pid_, &status_, WNOHANG) == pid_;
    return ended_;
}

int ChildProcess::ExitCode() {
    if (pid_ <= 0) return -1;
    // Ended() must be evaluated first, since it fills in the status.
    return Ended() && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

bool ChildProcess::WaitEnd(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!Ended() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Asks once more, to catch an end during the last sleep.
    return Ended();
}

std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
