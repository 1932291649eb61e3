// The sampling options as the sampling dialog edits them, with the dialog's
// rules apart from how it looks: the rate scale, the fastest rate the
// set-up allows, and taking the options over.
#pragma once

#include <cstdint>
#include <string>

#include "setup/sample_state.h"

class SignalInterface;

struct SamplingCondition {
  int16_t kind = 0;  // 0 none, 1 channel level, 2 time, 3 samples
  int16_t channel = 0;
  double value = 0;
  int16_t slope = 0;
};

struct SamplingOptions {
  SamplingCondition start, stop;
  uint32_t userSamplePeriod = 0;  // microseconds
  bool keyboardSampling = false;
  std::string keyboardName, keyboardUnits;  // Windows-1252
};

SamplingOptions CurrentSamplingOptions();
// Makes `o` the experiment's options; the document has changed.
void ApplySamplingOptions(const SamplingOptions& o);

// The rate scale: slow rates count seconds between samples (1 to 3600, at
// position 3601 - seconds), fast ones are positions in kSamplePeriods.
struct RateScale {
  bool slow = false;
  int position = 0;
};
constexpr int kSlowestSeconds = 3600;
RateScale ScaleForPeriod(uint32_t period);
uint32_t PeriodForScale(const RateScale& s);
// The number the dialog shows: seconds between samples, or samples a second.
uint32_t ScaleReadout(const RateScale& s);
// The first fast position whose period is not longer than `period`.
int FastPosition(uint32_t period);

// The fastest period the set-up allows. With timing or counting channels the
// box's digital timing sets it (`fromTiming`), which the dialog shows as a
// rate of its own; otherwise the box's limit for the channels in use.
struct FastestRate {
  uint32_t period = 100;
  bool fromTiming = false;
};
FastestRate FastestSamplePeriod(const SampleState& state, SignalInterface* box);
