// How a run samples: what the box is told and every display reads.
#pragma once

#include <cstdint>

struct SampleState {
  uint32_t basePeriod = 0;        // hardware sample period, microseconds
  uint32_t periodMultiplier = 0;  // base periods a recorded sample; 0: nothing periodic
  uint8_t analogMask = 0;
  uint8_t analogGain[5] = {};     // by sample slot: 0 (gain 1), 10, 100, or 2 (amplified output)
  uint8_t digitalMask = 0;
  uint8_t timingMask = 0;
  uint8_t countMask = 0;
  uint8_t motionMask = 0;
  double motionRate = 0.0;
};
