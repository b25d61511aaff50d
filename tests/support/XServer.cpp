/*
 * Starts Xvfb as a child process and learns from a pipe which display number it chose. The
 * constructor blocks until the complete number arrives, the pipe ends or 60 seconds pass; only a
 * complete line sets display_, which is what Running() tests. The destructor stops the child and
 * waits for it.
 */
#include "support/XServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

XServer::XServer(const std::string& screen) {
    std::string xvfb;
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
        if (std::filesystem::exists(std::string(dir) + "Xvfb")) xvfb = std::string(dir) + "Xvfb";
    int fds[2];
    if (xvfb.empty() || pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child gets the pipe's write end as descriptor 3, the number passed to -displayfd below.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string screenArg = screen;
    std::vector<char*> argv = {xvfb.data(), const_cast<char*>("-displayfd"), const_cast<char*>("3"),
                               const_cast<char*>("-nolisten"), const_cast<char*>("tcp")};
    if (!screenArg.empty()) {
        argv.push_back(const_cast<char*>("-screen"));
        argv.push_back(const_cast<char*>("0"));
        argv.push_back(screenArg.data());
    }
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, xvfb.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy closed, the read below sees the end of the pipe if Xvfb exits,
    // instead of waiting for the deadline.
    close(fds[1]);
    // Xvfb writes its display number and then a newline, in two writes, once it accepts
    // clients. The pipe stays open until the whole line is in: a write into a closed
    // pipe is fatal to Xvfb.
    std::string line;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (pid_ > 0 && line.find('\n') == std::string::npos) {
        // The time left is worked out anew each round, so a line arriving in pieces cannot stretch
        // the total wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd ready = {fds[0], POLLIN, 0};
        char chunk[16];
        ssize_t got = 0;
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) != 1 ||
            (got = read(fds[0], chunk, sizeof chunk)) <= 0)
            break;
        line.append(chunk, static_cast<size_t>(got));
    }
    // "99" and a newline become ":99".
    if (line.find('\n') != std::string::npos) display_ = ":" + std::to_string(std::atoi(line.c_str()));
    close(fds[0]);
}

XServer::~XServer() {
    // The check matters because kill with -1 would signal every process the user may signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // Waiting reaps the child, so no zombie process stays behind.
    waitpid(pid_, nullptr, 0);
}
