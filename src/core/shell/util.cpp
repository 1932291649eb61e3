#include "shell/util.h"

#include <algorithm>

#include "platform/clock.h"
#include "shell/ui_seams.h"

int16_t CountSetBits(uint8_t value) {
  int16_t n = 0;
  for (; value; value &= static_cast<uint8_t>(value - 1)) ++n;
  return n;
}

int16_t GetSetBitIndex(uint32_t mask, uint32_t bit) {
  int16_t n = 0;
  for (uint32_t b = 1; b && b < bit; b <<= 1)
    if (mask & b) ++n;
  return n;
}

int16_t IsModifierKeyDown() {
  InputSink& in = Input();
  bool alt = in.AltDown(), ctrl = in.ControlDown();
  if (alt && ctrl) return 3;
  if (ctrl) return 1;
  if (in.ShiftDown()) return 4;
  if (alt) return 2;
  return 0;
}

Boolean IsAnyKeyDown() {
  InputSink& in = Input();
  return in.InputWaiting() || in.AltDown() || in.AnyKeyDown() ? TRUE : FALSE;
}

void ClearPreviousKeyDown() { Input().ClearKeyDownStates(); }

void TickSleep(uint32_t ticks) {
  uint32_t start = TickCount();
  while (TickCount() - start < ticks) {
    Input().PeekMessages();
    SleepMilliseconds(1);
  }
}

void PumpingWait(uint32_t ms) {
  uint32_t start = TickCount();
  while (TickCount() - start < ms) {
    Input().PumpMessages();
    SleepMilliseconds(std::min<uint32_t>(10, ms - (TickCount() - start)));
  }
}

const char* GetLineToCRNL(char* out, int16_t max, const char* text) {
  if (!text || *text == '\0') {
    if (out && max > 0) out[0] = '\0';
    return nullptr;
  }
  int16_t n = 0;
  while (*text && *text != '\r' && *text != '\n' && n < max - 1) out[n++] = *text++;
  if (max > 0) out[n] = '\0';
  if (*text == '\r') {
    ++text;
    if (*text == '\n') ++text;
  } else if (*text == '\n') {
    ++text;
  }
  return text;
}

Boolean NoMouseUpInQueue() {
  switch (Input().TakeMouseMessage()) {
    case PendingMouse::kButtonUp:
    case PendingMouse::kAppActivate:
      return FALSE;
    default:
      return TRUE;
  }
}
