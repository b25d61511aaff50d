/*
 * Supplies a monotonic millisecond counter and a blocking sleep.
 */
#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace platform {

uint32_t TimeGetTime() {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // Keeps the low 32 bits; unsigned subtraction survives a wrap: 5 - 4294967290 gives 11.
    return static_cast<uint32_t>(ms);
}

void SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace platform
