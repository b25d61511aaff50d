#pragma once

// A program that a test starts and watches from outside, with an environment of its own;
// SIGKILLed if it still runs when the object goes.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // Starts `argv[0]` (a path) with `env` ("NAME=value" each) in place of those names of
    // this process's environment and without SDL's driver choices; stderr into `stderrPath`
    // ("" for nowhere), in `folder` when not empty. False when it cannot be started.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& stderrPath, const std::string& folder = "");

    pid_t Pid() const { return pid_; }
    // True once the process has ended (or was never started).
    bool Ended();
    // The exit code, or -1 while it runs, when it ended by a signal or was never started.
    int ExitCode();
    // Waits up to `limit` for the end; true when it came.
    bool WaitEnd(std::chrono::milliseconds limit);

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

// The whole of a text file; empty when it cannot be read.
std::string ReadTextFile(const std::string& path);
