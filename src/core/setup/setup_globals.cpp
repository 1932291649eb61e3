#include "setup/setup_globals.h"

uint32_t gUserSamplePeriod = 100000;
int16_t gStartCondition = 0;
int16_t gStartCondChan = 4;
double gStartCondValue = 0.0;
int16_t gStartCondSlope = 1;
int16_t gEndCondition = 0;
int16_t gEndCondChan = 4;
double gEndCondValue = 0.0;
int16_t gEndCondSlope = 1;
int16_t gKeyboardSampling = FALSE;
char gKeyboardName[256] = {};
char gKeyboardUnits[256] = {};
int16_t gRunNumber = 0;

void ResetSetupGlobals() {
  gUserSamplePeriod = 100000;
  gStartCondition = gEndCondition = 0;
  gStartCondChan = gEndCondChan = 4;
  gStartCondValue = gEndCondValue = 0.0;
  gStartCondSlope = gEndCondSlope = 1;
  gKeyboardSampling = FALSE;
  gKeyboardName[0] = gKeyboardUnits[0] = '\0';
  gRunNumber = 0;
}
