// The experiment-wide set-up: sample period, start and stop conditions,
// keyboard sampling, and the run number.
#pragma once

#include <cstdint>
#include <string>

#include "shell/boolean.h"

extern uint32_t gUserSamplePeriod;  // microseconds
extern int16_t gStartCondition;     // 0 none, 1 channel level, 2 time, 3 samples
extern int16_t gStartCondChan;
extern double gStartCondValue;
extern int16_t gStartCondSlope;     // 1 rising, 0 falling
extern int16_t gEndCondition;
extern int16_t gEndCondChan;
extern double gEndCondValue;
extern int16_t gEndCondSlope;
extern int16_t gKeyboardSampling;
extern char gKeyboardName[256];
extern char gKeyboardUnits[256];
extern int16_t gRunNumber;

void ResetSetupGlobals();

class SignalInterface;
// The sampling options as the setup window keeps them in the document
// (0303 to 030B); reading checks level conditions against `box`.
void SaveSamplingOptions();
// False for a tag that is not one of them.
bool OpenSamplingOption(uint16_t tag, const std::string& text, SignalInterface* box);
