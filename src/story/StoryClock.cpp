/*
 * Reads the replaceable source when one is set, else the platform's millisecond time.
 */
#include "story/StoryClock.h"

#include "platform/Clock.h"

uint32_t StoryClock::NowMs() const { return source_ ? source_() : platform::TimeGetTime(); }
