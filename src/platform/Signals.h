#pragma once

#include <functional>

// SIGINT and SIGTERM ask the program to close the way its own quit does.
namespace platform {

// Installs the handlers (once; later calls do nothing).
void InstallCloseSignals();
// True once for each termination signal received since the last call.
bool TakeCloseSignal();
// True while a termination signal waits to be taken.
bool CloseSignalPending();

// Runs `wait`, a call that blocks until a child process of ours ends (the error box is
// one), on a thread of its own, and returns 1 once it has returned. When a termination
// signal arrives first, our child processes are killed so that `wait` returns, and the
// result is 0; the signal stays pending. Should `wait` still not return, it is left
// running and 0 is returned all the same.
int WaitUnlessCloseSignal(std::function<void()> wait);

}  // namespace platform
