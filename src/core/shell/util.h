// Small helpers that the whole program shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "shell/boolean.h"

int16_t CountSetBits(uint8_t value);
// Bits of `mask` set below the single bit `bit`: a channel's rank among the
// channels in use.
int16_t GetSetBitIndex(uint32_t mask, uint32_t bit);

// 3 Alt and Control, 1 Control, 4 Shift, 2 Alt, 0 none, checked in that order.
int16_t IsModifierKeyDown();
Boolean IsAnyKeyDown();
void ClearPreviousKeyDown();

// Waits `ticks` milliseconds, peeking at the message queue without handling
// anything, so nothing repaints meanwhile.
void TickSleep(uint32_t ticks);

// Waits `ms` milliseconds while window messages run, so dialogs that show
// progress stay painted.
void PumpingWait(uint32_t ms);

// Copies one line of at most max - 1 characters into `out`; CR, LF or CR LF
// ends it and is skipped. Returns where the next line starts, or nullptr at
// the end of the text. A longer line is cut; its rest is the next "line".
const char* GetLineToCRNL(char* out, int16_t max, const char* text);

// Takes the next pending mouse message: FALSE for a button release or when
// an application activation is waiting, TRUE otherwise.
Boolean NoMouseUpInQueue();

// Equal texts, a null pointer reading as "".
inline bool SameName(const char* a, const char* b) {
  return std::strcmp(a ? a : "", b ? b : "") == 0;
}

// Copies a C string into a fixed field, cutting it to fit and always ending
// it, for names taken from wider fields.
template <size_t N>
void CopyCString(char (&dst)[N], const char* src) {
  size_t n = src ? strnlen(src, N - 1) : 0;
  std::memcpy(dst, src ? src : "", n);
  dst[n] = '\0';
}
