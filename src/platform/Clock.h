#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary start, wrapping at 2^32 like timeGetTime.
uint32_t TimeGetTime();
// Sleeps for at least `ms` milliseconds.
void SleepMs(uint32_t ms);

}  // namespace platform
