#pragma once

// SIGINT and SIGTERM ask the program to close the way its own quit does.
namespace platform {

// Installs the handlers (once; later calls do nothing).
void InstallCloseSignals();
// True once for each termination signal received since the last call.
bool TakeCloseSignal();

}  // namespace platform
