#pragma once

#include <cstdint>

// Stand-ins for system calls that have nothing to do here but whose use the engine counts.
namespace platform {

// The 1 ms timer resolution: the clock always has it. Both return 0 (success); the
// number of open requests is kept.
uint32_t TimeBeginPeriod(uint32_t ms);
uint32_t TimeEndPeriod(uint32_t ms);
int TimerPeriodRequests();

// The component runtime: nothing to start. Returns 0 (success).
int32_t CoInitialize();
void CoUninitialize();
// Initialisations not yet matched by CoUninitialize.
int ComUsers();

}  // namespace platform
