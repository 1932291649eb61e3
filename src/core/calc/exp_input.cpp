/*
 * Keeps an input's newest value, running statistics and ring of recent values in step, so that a
 * value can be added, taken back or everything reset for a new start.
 */
#include "calc/exp_input.h"

#include <algorithm>

void ExpInput::NewValue(double t, double v, uint32_t stamp, uint8_t head) {
  // Must run before value and time are overwritten, since it needs the previous point. Values 2 at
  // time 0 and 4 at time 1 add 6, twice the area of 3.
  if (numValues > 0) integral += (value + v) * (t - time);
  value = v;
  time = t;
  index = stamp;
  header = head;
  ++numValues;
  hasValue = TRUE;
  sum += v;
  sumSquares += v * v;
  // The first value is both extremes, whatever its size.
  minValue = numValues == 1 ? v : std::min(minValue, v);
  maxValue = numValues == 1 ? v : std::max(maxValue, v);
  history[historyIndex] = {static_cast<float>(v), static_cast<float>(t)};
  historyIndex = static_cast<int16_t>((historyIndex + 1) % kHistorySize);
}

void ExpInput::Default() {
  value = 0.0;
  time = -1.0;
  index = 0;
  numValues = 0;
  hasValue = FALSE;
  sum = sumSquares = integral = 0.0;
  minValue = maxValue = 0.0;  // set by the first value
  historyIndex = 0;
  lastCrossing = 0;
  periodArmed = 0;
  envelopeMax = -99999999.0;
  envelopeMin = 99999999.0;
  stepPos = 0;
  startCount = 0;
  eventCounter = 0;
  fresh = false;
  raw = 0;
}

void ExpInput::UndoValue() {
  if (numValues <= 1) {
    Default();
    return;
  }
  // historyIndex is the next slot to write, so the newest value lies one before it; adding
  // kHistorySize keeps the remainder from going negative at slot 0.
  int last = (historyIndex + kHistorySize - 1) % kHistorySize;
  int prev = (last + kHistorySize - 1) % kHistorySize;
  double v = history[last].value, t = history[last].time;
  double pv = history[prev].value, pt = history[prev].time;
  sum -= v;
  sumSquares -= v * v;
  integral -= (pv + v) * (t - pt);
  value = pv;
  time = pt;
  --numValues;
  historyIndex = static_cast<int16_t>(last);
}
