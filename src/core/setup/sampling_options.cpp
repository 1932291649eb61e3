/*
 * Carries the sampling options between the globals and a plain copy that a dialog can edit, and
 * translates periods to and from positions on its rate scale. Editing works on the copy; nothing
 * reaches the experiment until ApplySamplingOptions writes it all back and marks the document
 * dirty.
 */
#include "setup/sampling_options.h"

#include <algorithm>

#include "drivers/signal_interface.h"
#include "setup/ch_setup.h"
#include "setup/sampling.h"
#include "setup/setup_globals.h"
#include "shell/app_state.h"
#include "shell/util.h"

SamplingOptions CurrentSamplingOptions() {
  SamplingOptions o;
  o.start = {gStartCondition, gStartCondChan, gStartCondValue, gStartCondSlope};
  o.stop = {gEndCondition, gEndCondChan, gEndCondValue, gEndCondSlope};
  o.userSamplePeriod = gUserSamplePeriod;
  o.keyboardSampling = gKeyboardSampling != FALSE;
  o.keyboardName = gKeyboardName;
  o.keyboardUnits = gKeyboardUnits;
  return o;
}

void ApplySamplingOptions(const SamplingOptions& o) {
  gStartCondition = o.start.kind;
  gStartCondChan = o.start.channel;
  gStartCondValue = o.start.value;
  gStartCondSlope = o.start.slope;
  gEndCondition = o.stop.kind;
  gEndCondChan = o.stop.channel;
  gEndCondValue = o.stop.value;
  gEndCondSlope = o.stop.slope;
  gUserSamplePeriod = o.userSamplePeriod;
  gKeyboardSampling = o.keyboardSampling ? TRUE : FALSE;
  CopyCString(gKeyboardName, o.keyboardName.c_str());
  CopyCString(gKeyboardUnits, o.keyboardUnits.c_str());
  gDocDirty = TRUE;
}

int FastPosition(uint32_t period) {
  // Periods descend in the table, so the first match is the longest allowed one: 300 gives
  // position 11, which is 250.
  for (int i = 0; i < kSamplePeriodCount; ++i)
    if (kSamplePeriods[i] <= period) return i;
  return kSamplePeriodCount - 1;
}

RateScale ScaleForPeriod(uint32_t period) {
  if (period > 999999) {
    // Fractions of a second are dropped: 2500000 becomes 2 s at position 3599. Anything over an
    // hour lands on position 1.
    int seconds = static_cast<int>(std::min<uint32_t>(period / 1000000, kSlowestSeconds));
    return {true, kSlowestSeconds + 1 - seconds};
  }
  return {false, FastPosition(period)};
}

uint32_t PeriodForScale(const RateScale& s) {
  if (s.slow)
    return static_cast<uint32_t>(kSlowestSeconds + 1 - std::clamp(s.position, 1, kSlowestSeconds)) *
           1000000u;
  // The upper bound leaves out the table's closing 0, which ScaleReadout would otherwise divide
  // by.
  return kSamplePeriods[std::clamp(s.position, 0, kSamplePeriodCount - 1)];
}

uint32_t ScaleReadout(const RateScale& s) {
  if (s.slow) return PeriodForScale(s) / 1000000u;
  return 1000000u / PeriodForScale(s);
}

FastestRate FastestSamplePeriod(const SampleState& state, SignalInterface* box) {
  // Timing and counting bypass the box's own limit; motion combined with counting needs the much
  // longer 500000.
  if (state.timingMask || state.countMask)
    return {state.motionMask && state.countMask ? 500000u : 100u, true};
  int analogInUse = 0;
  bool anyDigital = false;
  for (int i = kFirstAnalogRecord; i < kNumChannelRecords; ++i) analogInUse += gChSetup[i].plugIconID != 0;
  for (int i = 0; i < kFirstAnalogRecord; ++i) anyDigital |= gChSetup[i].plugIconID != 0;
  // All digital channels together make one stream, as in GetSampleState: two analog and three
  // digital channels give 3.
  auto streams = static_cast<int16_t>(analogInUse + (anyDigital ? 1 : 0));
  return {box ? box->MinSamplePeriod(streams) : 100u, false};
}
