// The millisecond tick counter and sleeping, with a manual clock for tests.
#pragma once

#include <cstdint>

// Milliseconds since an arbitrary start; wraps like a 32-bit tick count.
uint32_t TickCount();

// Sleeps about `ms` milliseconds (advances the manual clock when it is on).
void SleepMilliseconds(uint32_t ms);

// Tests: a clock that moves only when told to.
void UseManualClock(bool on);
void AdvanceManualClock(uint32_t ms);
