// Values of a digital sensor's raw measurements (inputs of type 100) from
// the box's events: intervals between edge patterns, patterns counted per
// window, echo times and counter readings.
#pragma once

#include <cstdint>

#include "shell/boolean.h"

struct ExpInput;

// TRUE with `value` and `time` (the event's time) when the event completes
// a measurement.
Boolean DigitalTimeCount(ExpInput* input, uint8_t eventKind, uint8_t levels, uint8_t changed,
                         uint16_t counterValue, const uint16_t* counters, uint32_t sampleNumber,
                         double tickPeriod, double* value, double* time);
