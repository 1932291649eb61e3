#include "setup/setup_globals.h"

#include <algorithm>

#include "records/doc_records.h"
#include "drivers/signal_interface.h"
#include "shell/alerts.h"
#include "resource_ids.h"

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
  WriteDocRecord(kTagStartCondition, gStartCondition);
  WriteDocRecord(kTagStartCondChannel, gStartCondChan);
  WriteDocRecord(kTagStartCondValue, gStartCondValue);
  WriteDocRecord(kTagStartCondSlope, gStartCondSlope);
  WriteDocRecord(kTagEndCondition, gEndCondition);
  WriteDocRecord(kTagEndCondChannel, gEndCondChan);
  WriteDocRecord(kTagEndCondValue, gEndCondValue);
  WriteDocRecord(kTagEndCondSlope, gEndCondSlope);
}

namespace {

// A level condition on a channel the box has no picture of is dropped.
void CheckConditionChannel(int16_t& condition, int16_t& channel, SignalInterface* box) {
  if (channel < 0 || channel > 8) channel = 4;
  if (condition != 1 || !box) return;
  if (box->GetIconID(static_cast<uint8_t>(channel)) == 0) {
    ErrorAlert(kDlgAlertDocument, kMsgNoConditions);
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
    case kTagSamplingOld: return true;
    case kTagSamplePeriodOld: gUserSamplePeriod = std::max<uint32_t>(1, GetDocUnsigned(text)); return true;
    case kTagRunNumberOld: gRunNumber = std::max<int16_t>(0, GetDocShort(text)); return true;
    case kTagStartCondition: gStartCondition = Condition(text); return true;
    case kTagStartCondChannel:
      gStartCondChan = GetDocShort(text);
      CheckConditionChannel(gStartCondition, gStartCondChan, box);
      return true;
    case kTagStartCondValue: gStartCondValue = GetDocDouble(text); return true;
    case kTagStartCondSlope: gStartCondSlope = GetDocShort(text) ? 1 : 0; return true;
    case kTagEndCondition: gEndCondition = Condition(text); return true;
    case kTagEndCondChannel:
      gEndCondChan = GetDocShort(text);
      CheckConditionChannel(gEndCondition, gEndCondChan, box);
      return true;
    case kTagEndCondValue: gEndCondValue = GetDocDouble(text); return true;
    case kTagEndCondSlope: gEndCondSlope = GetDocShort(text) ? 1 : 0; return true;
    default: return false;
  }
}
