// Channel conversions and the sampling set-up derived from the channels.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "setup/sample_state.h"
#include "setup/ch_setup.h"

class SignalInterface;

// Volts of one reading: full scale 32767 is 10 V at sensitivity 1.
double CountsToVolts(const ChSetupRec& r, int16_t counts);
// The calibrated value; the output current (record 8) is 0.05 A a volt.
double VoltsToValue(const ChSetupRec& r, double volts);
// Values in one sample: 1 for the digital channels, plus each analog record in use.
int16_t GetSampleUnits();

// What other parts of the program decide (displays, the signal generator).
extern std::function<bool()> gDisplaysAskForSampling;
extern std::function<bool()> gSignalGeneratorAmplified;

// Fills `state` from the channel records and `box`, raising
// gUserSamplePeriod where the set-up needs a slower period.
void GetSampleState(SampleState& state, SignalInterface& box);

constexpr int kSamplePeriodCount = 19;
extern const uint32_t kSamplePeriods[kSamplePeriodCount + 1];  // fastest last, then 0
uint32_t GetNextSamplePeriod(int step);

// The description of a start or stop condition (Windows-1252).
std::string ConditionDescription(int16_t kind, int16_t channel, double value, int16_t slope);
