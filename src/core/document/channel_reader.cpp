#include <algorithm>

#include "document/document_parts.h"
#include "drivers/signal_interface.h"
#include "setup/ch_setup.h"
#include "setup/channel_rules.h"
#include "setup/sensor_catalogue.h"
#include "shell/alerts.h"
#include "resource_ids.h"

namespace doc {

namespace {

// A sensor the catalogue lacks: alert 305, then the chooser on the channel.
void UnknownSensor(int index, const std::string& name) {
  ErrorAlert(kDlgAlertUnknownSensor, name.c_str());
  RemoveSensor(index);
  if (gDocumentHost.chooseSensor) gDocumentHost.chooseSensor(index);
}

void PlugDigital(int index, const std::string& name) {
  ChSetupRec& r = gChSetup[index];
  r.ClearSensor();
  int16_t found = GetDigitalSensorResource(name.c_str(), r);
  if (!found) {
    UnknownSensor(index, name);
    return;
  }
  if (!r.plugIconID) r.plugIconID = found == gMotionSensorID ? kMotionPlugIcon : kStandardPlugIcon;
  for (int k = 1; k < r.numChannels; ++k) {
    if (index + k >= kFirstAnalogRecord) {  // the sensor does not fit here
      RemoveSensor(index);
      return;
    }
    gChSetup[index + k].plugIconID = r.extraPlugIcons[std::min(k - 1, 2)];
  }
}

}  // namespace

void ReadChannel() {
  std::string text;
  ChSetupRec* r = nullptr;
  int index = -1;
  int16_t param = 0;
  for (uint16_t tag; (tag = ReadDocRecord(text)) != kDocEnd;) {
    if (tag == kTagChannelIndex) {
      int16_t i = GetDocShort(text);
      r = i >= 0 && i < kNumChannelRecords ? &gChSetup[i] : nullptr;
      index = r ? i : -1;
      continue;
    }
    if (!r) continue;
    bool digital = r->channelKind == kDigitalChannel, analog = !digital && index <= 6;
    switch (tag) {
      case kTagPlugIcon: {
        int16_t icon = GetDocShort(text);
        if (icon == kStandardPlugIcon || icon == kMotionPlugIcon) r->plugIconID = icon;
        break;
      }
      case kTagDigitalSensor:
        if (digital) PlugDigital(index, text);
        break;
      case kTagSensorParamIndex:
        param = GetDocShort(text);
        break;
      case kTagSensorParamValue:
        if (param >= 0 && param < r->numParams && param < kMaxParams) r->params[param].value = GetDocDouble(text);
        break;
      case kTagAnalogSensor:
        if (!analog) break;
        r->ClearSensor();
        if (GetAnalogSensorResource(text.c_str(), *r)) {
          if (index == 6) r->sensitivity = 1;
          if (!r->plugIconID) r->plugIconID = kStandardPlugIcon;
        } else {
          UnknownSensor(index, text);
        }
        break;
      case kTagSensitivity: {
        if (!analog || !r->sensorID) break;
        int16_t stored = GetDocShort(text);
        int16_t s = stored == 3 || stored == 100 ? 100 : stored == 2 || stored == 10 ? 10 : 1;
        int16_t most = gSignalInterface ? gSignalInterface->MaxGain(static_cast<uint8_t>(index)) : s;
        if (s > most) {
          ErrorAlert(kDlgAlertDocument, kMsgGainTooHigh);
          s = std::max<int16_t>(most, 1);
        }
        r->sensitivity = s;
        break;
      }
      case kTagLowVolts: r->lowVolts = GetDocDouble(text); break;
      case kTagLowValue: r->lowValue = GetDocDouble(text); break;
      case kTagHighVolts: r->highVolts = GetDocDouble(text); break;
      case kTagHighValue:
        r->highValue = GetDocDouble(text);
        r->slope = CalibrationSlope(r->lowVolts, r->lowValue, r->highVolts, r->highValue);
        break;
      case kTagUnits: GetDocValue(text, r->units, sizeof r->units); break;
      case kTagMeasurementName: {
        std::string name;
        for (char c : text)
          if (c != ' ') name += c;
        GetDocValue(name, r->measurementName, sizeof r->measurementName);
        break;
      }
      default:
        break;
    }
  }
  if (!r || !gSignalInterface) return;
  SignalInterface& box = *gSignalInterface;
  if (r->channelKind == kDigitalChannel && r->plugIconID && box.GetIconID(static_cast<uint8_t>(index)) == 0) {
    ErrorAlert(kDlgAlertDocument, kMsgMissingDigitalChannels);
    RemoveSensor(index);
  } else if (index == 7 && r->plugIconID && !box.HasAnalogOutput()) {
    ErrorAlert(kDlgAlertDocument, kMsgNoAnalogOutput);
    RemoveSensor(index);
  } else if (index == 8 && r->plugIconID && !box.HasCurrentMeasure()) {
    ErrorAlert(kDlgAlertDocument, kMsgNoOutputCurrent);
    RemoveSensor(index);
  }
}

}  // namespace doc
