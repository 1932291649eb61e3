#include "setup/setup_globals.h"

#include <algorithm>

#include "records/doc_records.h"
#include "drivers/signal_interface.h"
#include "shell/alerts.h"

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

void SaveSamplingOptions() {
  WriteDocRecord(0x303, gStartCondition);
  WriteDocRecord(0x304, gStartCondChan);
  WriteDocRecord(0x305, gStartCondValue);
  WriteDocRecord(0x30A, gStartCondSlope);
  WriteDocRecord(0x306, gEndCondition);
  WriteDocRecord(0x307, gEndCondChan);
  WriteDocRecord(0x308, gEndCondValue);
  WriteDocRecord(0x30B, gEndCondSlope);
}

namespace {

// A level condition on a channel the box has no picture of is dropped.
void CheckConditionChannel(int16_t& condition, int16_t& channel, SignalInterface* box) {
  if (channel < 0 || channel > 8) channel = 4;
  if (condition != 1 || !box) return;
  if (box->GetIconID(static_cast<uint8_t>(channel)) == 0) {
    ErrorAlert(214, 21411);
    condition = 0;
  }
}

int16_t Condition(const std::string& text) {
  int16_t c = GetDocShort(text);
  return c >= 0 && c <= 3 ? c : int16_t{0};
}

}  // namespace

bool OpenSamplingOption(uint16_t tag, const std::string& text, SignalInterface* box) {
  switch (tag) {
    case 0x301: return true;
    case 0x302: gUserSamplePeriod = std::max<uint32_t>(1, GetDocUnsigned(text)); return true;
    case 0x309: gRunNumber = std::max<int16_t>(0, GetDocShort(text)); return true;
    case 0x303: gStartCondition = Condition(text); return true;
    case 0x304:
      gStartCondChan = GetDocShort(text);
      CheckConditionChannel(gStartCondition, gStartCondChan, box);
      return true;
    case 0x305: gStartCondValue = GetDocDouble(text); return true;
    case 0x30A: gStartCondSlope = GetDocShort(text) ? 1 : 0; return true;
    case 0x306: gEndCondition = Condition(text); return true;
    case 0x307:
      gEndCondChan = GetDocShort(text);
      CheckConditionChannel(gEndCondition, gEndCondChan, box);
      return true;
    case 0x308: gEndCondValue = GetDocDouble(text); return true;
    case 0x30B: gEndCondSlope = GetDocShort(text) ? 1 : 0; return true;
    default: return false;
  }
}
