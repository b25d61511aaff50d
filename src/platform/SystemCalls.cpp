/*
 * Counts open timer requests and runtime users in two plain counters; an end without a matching
 * begin leaves its counter at 0.
 */
#include "platform/SystemCalls.h"

namespace platform {
namespace {
int gTimerRequests = 0;
int gComUsers = 0;
}  // namespace

uint32_t TimeBeginPeriod(uint32_t) {
    ++gTimerRequests;
    return 0;
}

uint32_t TimeEndPeriod(uint32_t) {
    if (gTimerRequests > 0) --gTimerRequests;
    return 0;
}

int TimerPeriodRequests() { return gTimerRequests; }

int32_t CoInitialize() {
    ++gComUsers;
    return 0;
}

void CoUninitialize() {
    if (gComUsers > 0) --gComUsers;
}

int ComUsers() { return gComUsers; }

}  // namespace platform
