/*
 * Runs each event through a small state machine kept in the input itself. timingType decides which
 * events move that state and which one yields a value: edges advance stepPos through the pattern,
 * while samples, timer readings or pulses may deliver the result. startCount holds the sample
 * number an interval or window began at, or serves as an armed flag, so events must come in order
 * of sample number.
 */
#include "calc/digital_timing.h"

#include "calc/exp_input.h"
#include "setup/ch_setup.h"

namespace {

constexpr uint8_t kSample = 0x10, kEdge = 0x20, kTimer = 0x30, kPulse = 0x50;

// A step packs two nibbles: the high one selects the line, the low one the level required. So 0x11
// matches when bit 0 changed to high, 0x10 when it changed to low.
uint8_t Mask(uint8_t step) { return step >> 4; }
uint8_t Levels(uint8_t step) { return step & 0x0F; }

bool Matches(uint8_t step, uint8_t levels, uint8_t changed) {
  return (Mask(step) & changed) && (levels & Mask(step)) == Levels(step);
}

// An edge that matched the pattern's current step: true with the interval
// from the first step's edge when it completed the pattern.
bool PatternStep(ExpInput& in, uint32_t N, double tick, double& interval) {
  if (in.stepPos == 0) in.startCount = N;
  if (++in.stepPos < in.stepCount) return false;
  interval = static_cast<double>(N - in.startCount) * tick;
  in.startCount = 0;
  in.stepPos = 0;
  return true;
}

}  // namespace

Boolean DigitalTimeCount(ExpInput* input, uint8_t kind, uint8_t levels, uint8_t changed,
                         uint16_t counterValue, const uint16_t* counters, uint32_t N, double tick,
                         double* value, double* time) {
  ExpInput& in = *input;
  uint8_t lineMask = in.channel ? in.channel->channelMask : 0;
  if (kind == kEdge && !(lineMask & changed)) return FALSE;
  auto give = [&](double v) {
    *value = v;
    *time = N * tick;
    return TRUE;
  };
  bool edge = kind == kEdge && in.stepCount > 0;
  uint8_t step = in.steps[in.stepPos < 16 ? in.stepPos : 0];
  double interval = 0;
  switch (in.timingType) {
    case 1:
      if (!edge || !Matches(step, levels, changed)) return FALSE;
      if (!PatternStep(in, N, tick, interval)) return FALSE;
      // The pattern's last edge may begin the next one (a picket fence).
      if (Matches(in.steps[0], levels, changed)) {
        // With steps 0x11, 0x11 and rising edges at 100 and 350, the second edge gives 250 ticks
        // and is already step one of the next interval.
        in.startCount = N;
        in.stepPos = 1;
      }
      return give(interval);
    case 2:
      if (edge) {
        if (Matches(step, levels, changed) && ++in.stepPos >= in.stepCount) {
          ++in.eventCounter;
          in.stepPos = 0;
        }
        return FALSE;
      }
      // Signed 64-bit, so that an N below startCount gives a negative difference instead of a huge
      // unsigned one that would close the window.
      if (kind == kSample && static_cast<int64_t>(N) - static_cast<int64_t>(in.startCount) >= in.windowTicks) {
        double v = in.eventCounter;
        in.eventCounter = 0;
        in.startCount = N;
        return give(v);
      }
      return FALSE;
    case 3:
      if (edge) {
        if (Matches(step, levels, changed) && ++in.stepPos >= in.stepCount) {
          in.stepPos = 0;
          // Zero means not armed, so an edge at sample 0 is stored as 1.
          in.startCount = N ? N : 1;  // armed
        }
        return FALSE;
      }
      if (kind == kTimer) {
        if (!in.startCount) return FALSE;
        in.startCount = 0;
        return give(counterValue * 0.000001);
      }
      if (kind == kPulse && (levels == 0 || (levels & lineMask))) return give(counterValue * 0.000001);
      return FALSE;
    case 4: {
      if (!edge) return FALSE;
      uint8_t mask = Mask(in.steps[0]);
      int shifts = 0;
      // Moves the first step's mask up to the line that changed. With mask 1 and changed 4 it
      // shifts twice, and the step's levels must then shift by two as well.
      while (!(mask & changed) && shifts < in.lineCount) {
        mask = static_cast<uint8_t>(mask << 1);
        ++shifts;
      }
      uint8_t wanted = static_cast<uint8_t>(Levels(step) << shifts);
      if (!(mask & changed) || (levels & mask) != wanted) return FALSE;
      return PatternStep(in, N, tick, interval) ? give(interval) : FALSE;
    }
    case 5:
      if (kind == kSample && N != 0 && counters) return give(counters[in.counterIndex & 7]);
      return FALSE;
    default:
      return FALSE;
  }
}
