#include "platform/Signals.h"

#include <csignal>

namespace platform {
namespace {

volatile std::sig_atomic_t gCloseSignal = 0;
bool gInstalled = false;

extern "C" void OnCloseSignal(int) { gCloseSignal = 1; }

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

bool TakeCloseSignal() {
    if (!gCloseSignal) return false;
    gCloseSignal = 0;
    return true;
}

}  // namespace platform
