/*
 * Takes the time from the steady clock or, when switched to manual, from a counter moved by sleeps
 * and explicit advances.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace {
bool gManual = false;
uint32_t gManualNow = 0;
}  // namespace

uint32_t TickCount() {
  if (gManual) return gManualNow;
  using namespace std::chrono;
  // Fixed by the first real call, which returns about 0.
  static const auto start = steady_clock::now();
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

void SleepMilliseconds(uint32_t ms) {
  if (gManual) {
    gManualNow += ms;
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void UseManualClock(bool on) {
  gManual = on;
  gManualNow = 0;
}

void AdvanceManualClock(uint32_t ms) { gManualNow += ms; }
