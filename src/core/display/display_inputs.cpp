// What a display's inputs are: their defaults, their names and units for
// labels and menus, their runs, and their place in the document.
#include <algorithm>
#include <string>
#include <vector>

#include "data/data_cache.h"
#include "data/data_set.h"
#include "calc/calculations.h"
#include "display/display.h"
#include "records/doc_records.h"
#include "drivers/signal_interface.h"
#include "setup/ch_setup.h"
#include "setup/setup_globals.h"
#include "shell/alerts.h"
#include "shell/strings.h"
#include "shell/util.h"
#include "resource_ids.h"

namespace {

// The position of a measurement name on its channel: 0 the analog sensor's
// measurement, 1 + n the n-th entry of the list on analog channels, n on
// digital ones; -1 when it is not there.
int CalcIndex(const InputRec& in) {
  if (in.type != kSourceChannel || !in.channel || !in.name[0]) return -1;
  const ChSetupRec& ch = *in.channel;
  bool analog = ch.channelKind == kAnalogChannel;
  if (analog && SameName(in.name, ch.measurementName)) return 0;
  for (size_t i = 0; i < ch.calcs.size(); ++i)
    if (SameName(in.name, ch.calcs[i].shortName)) return static_cast<int>(analog ? i + 1 : i);
  return -1;
}

DataCache* FirstStoredCache() {
  for (DataCache* c = FirstDataCache(); c; c = c->Next())
    if (c->Type() == kSourceStored) return c;
  return nullptr;
}

}  // namespace

void Display::RunsFor(InputRec& in, int count) {
  for (DataCache*& run : in.runs) run = nullptr;
  if (in.type == kSourceStored) {
    in.runs[0] = FirstStoredCache();
    return;
  }
  const std::vector<DataSetEntry>& list = DataSetList();
  if (list.empty() || in.type == kSourceNone) return;
  // The chosen runs from the first on, or else the last run.
  std::vector<size_t> rows;
  if (gDataListSelection >= 0 && static_cast<size_t>(gDataListSelection) < list.size()) {
    for (int row : gDataListSelected)
      if (row >= 0 && static_cast<size_t>(row) < list.size()) rows.push_back(static_cast<size_t>(row));
  } else {
    rows.push_back(list.size() - 1);
  }
  for (int k = 0; k < count && static_cast<size_t>(k) < rows.size(); ++k)
    in.runs[k] = LoadRunCache(in.type, in.channel, in.name, list[rows[static_cast<size_t>(k)]].name.c_str());
}

void Display::SetDefaultInputs() {
  InputRec& in = inputs[0];
  in = InputRec{};
  auto take = [&](int i, bool digital) {
    ChSetupRec& ch = gChSetup[i];
    in.type = kSourceChannel;
    in.channel = &ch;
    in.name[0] = '\0';
    if (ch.sensorID && derivedInputs) {
      if (!digital) CopyCString(in.name, ch.measurementName);
      else if (!ch.calcs.empty()) CopyCString(in.name, ch.calcs[0].shortName);
    }
  };
  bool analog = false;
  for (int i = kFirstAnalogRecord; i < kNumChannelRecords && !analog; ++i)
    if (gChSetup[i].plugIconID) {
      take(i, false);
      analog = true;
    }
  if (!analog || derivedInputs)
    for (int i = 0; i < kFirstAnalogRecord; ++i)
      if (gChSetup[i].plugIconID && (gChSetup[i].sensorID || i == 0 || !gChSetup[i - 1].plugIconID)) {
        take(i, true);
        break;
      }
  if (in.type == kSourceNone && derivedInputs) {
    if (gKeyboardSampling) in.type = kSourceKeyboard;
    else if (AnyStoredCache()) in.type = kSourceStored;
  }
  inputs[1] = InputRec{};
  if (showsRuns) RunsFor(in, 1);
}

Boolean Display::InputChanged(InputRec* in) {
  if (!in) return FALSE;
  InputRec before = *in;
  bool toRaw = (in->type == kSourceCalculation && !CalculatorIsDefined(in->name)) ||
               (in->type == kSourceStored && !in->runs[0]) ||
               (in->type == kSourceKeyboard && !gKeyboardSampling);
  if (toRaw) {
    *in = InputRec{};
    in->ownerItem = before.ownerItem;
    in->type = kSourceChannel;
    in->channel = &gChSetup[kFirstAnalogRecord];
  } else if (in->type == kSourceChannel && in->channel && in->name[0]) {
    const ChSetupRec& ch = *in->channel;
    if (!(ch.plugIconID && ch.sensorID && CalcIndex(*in) >= 0)) {
      in->name[0] = '\0';
      if (ch.sensorID) {
        if (ch.channelKind == kAnalogChannel) CopyCString(in->name, ch.measurementName);
        else if (!ch.calcs.empty()) CopyCString(in->name, ch.calcs[0].shortName);
      }
    }
  }
  bool changed = before.type != in->type || before.channel != in->channel || !SameName(before.name, in->name);
  if (!changed) return FALSE;
  for (DataCache*& run : in->runs) run = nullptr;
  DisposeUnusedDataCaches();
  return TRUE;
}

std::string Display::InputUnits(const InputRec& in) const {
  switch (in.type) {
    case kSourceChannel: {
      if (!in.channel) return {};
      if (!in.name[0]) return in.channel->channelIndex == 8 ? LoadResourceString(kMsgCurrentInput) : in.channel->channelKind == kAnalogChannel ? LoadResourceString(kMsgVolts) : std::string();
      if (SameName(in.name, in.channel->measurementName)) return in.channel->units;
      const CalcRec* c = FindChannelCalc(in.channel, in.name);
      return c ? c->units : std::string();
    }
    case kSourceCalculation: {
      const CalcRec* c = FindCalculation(in.name);
      return c ? c->units : std::string();
    }
    case kSourceStored:
      return in.runs[0] ? in.runs[0]->Units() : std::string();
    case kSourceKeyboard:
      return gKeyboardUnits;
    default:
      return {};
  }
}

int Display::InputTypeIcon(const InputRec& in, bool isX) const {
  switch (in.type) {
    case kSourceChannel: {
      if (!in.channel) return 0;
      int icon = in.channel->channelIcon;
      if (!icon && gSignalInterface) icon = gSignalInterface->GetIconID(static_cast<uint8_t>(in.channel->channelIndex));
      return icon;
    }
    case kSourceCalculation: return 259;
    case kSourceStored: return 411;
    case kSourceKeyboard: return 408;
    default: return isX ? 409 : 410;
  }
}

int Display::InputSensorIcon(const InputRec& in) const {
  return derivedInputs && in.type == kSourceChannel && in.channel && in.channel->sensorID ? in.channel->sensorIcon : 0;
}

std::string Display::InputLabel(const InputRec& in, bool longForm) const {
  auto withUnits = [&](const std::string& name) { return name + " (" + InputUnits(in) + ")"; };
  switch (in.type) {
    case kSourceChannel: {
      if (!in.channel) return {};
      if (!in.name[0]) {
        int i = in.channel->channelIndex;
        return LoadResourceString(i == 7 ? 12801 : i == 8 ? 12867 : in.channel->channelKind == kAnalogChannel ? 12802 : 12803);
      }
      if (SameName(in.name, in.channel->measurementName)) return withUnits(in.name);
      const CalcRec* c = FindChannelCalc(in.channel, in.name);
      return c ? withUnits(longForm ? c->longName : c->shortName) : withUnits(in.name);
    }
    case kSourceCalculation: {
      const CalcRec* c = FindCalculation(in.name);
      return withUnits(c && longForm && c->longName[0] ? c->longName : in.name);
    }
    case kSourceStored: {
      const DataCache* c = in.runs[0];
      if (!c) return {};
      return withUnits(c->LongName()[0] ? c->LongName() : c->DataSetName());
    }
    case kSourceKeyboard:
      return withUnits(gKeyboardName);
    default:
      return {};
  }
}

void Display::SaveInputs() {
  auto runs = [](const InputRec& in, uint16_t tag) {
    for (const DataCache* r : in.runs)
      if (r) WriteDocRecord(tag, r->DataSetName());
  };
  for (int16_t i = 0; i < kDisplayInputs - 1 && inputs[i].type != kSourceNone; ++i) {
    const InputRec& in = inputs[i];
    WriteDocRecord(kTagInputIndex, i);
    WriteDocRecord(kTagInputType, in.type);
    if (in.type == kSourceChannel) WriteDocRecord(kTagInputChannel, in.channel->channelIndex);
    if (in.name[0]) WriteDocRecord(kTagInputName, in.name);
    runs(in, 0x90B);
  }
  if (xInput.type != kSourceNone) {
    WriteDocRecord(kTagXType, xInput.type);
    if (xInput.type == kSourceChannel) WriteDocRecord(kTagXChannel, xInput.channel->channelIndex);
    if (xInput.name[0]) WriteDocRecord(kTagXName, xInput.name);
    runs(xInput, 0x910);
  }
}

// What a document gave that a display cannot hold becomes no input: a type
// it never takes, or a channel input without its channel.
void Display::CheckInputs() {
  auto check = [](InputRec& in) {
    if (in.type < kSourceNone || in.type > kSourceKeyboard) in.type = kSourceNone;
    if (in.type == kSourceChannel && !in.channel) in.type = kSourceNone;
  };
  bool ended = false;
  for (int i = 0; i < kDisplayInputs; ++i) {
    check(inputs[i]);
    // The list ends at its first empty input.
    if (ended) inputs[i] = InputRec{};
    ended = ended || inputs[i].type == kSourceNone;
  }
  check(xInput);
}

void Display::OpenInputs(uint16_t tag, const std::string& text) {
  auto channel = [&](InputRec& in) {
    int16_t i = GetDocShort(text);
    in.channel = i >= 0 && i < kNumChannelRecords ? &gChSetup[i] : nullptr;
    if (!in.channel) in.type = kSourceNone;
  };
  auto name = [&](InputRec& in) {
    CopyCString(in.name, text.c_str());
    if (in.type == kSourceChannel && in.channel && CalcIndex(in) < 0) ErrorAlert(kDlgAlertDocument, kMsgMissingCalculation);
  };
  switch (tag) {
    case kTagInputIndex: {
      int16_t i = GetDocShort(text);
      // Past the tenth input there is no room: such records are read and dropped.
      reading_ = i >= 0 && i < kDisplayInputs - 1 ? &inputs[i] : nullptr;
      if (reading_) {
        *reading_ = InputRec{};
        reading_->type = kSourceChannel;
        inputs[std::min(i + 1, kDisplayInputs - 1)].type = kSourceNone;
      }
      readingRun_ = 0;
      break;
    }
    case kTagInputType: if (reading_) reading_->type = GetDocShort(text); break;
    case kTagInputChannel: if (reading_) channel(*reading_); break;
    case kTagXChannel:
      reading_ = &xInput;
      xInput = InputRec{};
      xInput.type = kSourceChannel;
      readingRun_ = 0;
      channel(xInput);
      break;
    case kTagXType:
      reading_ = &xInput;
      xInput.type = GetDocShort(text);
      readingRun_ = 0;
      break;
    case kTagInputName: case kTagXName: if (reading_) name(*reading_); break;
    case kTagInputRunName: case kTagXRunName:
      if (reading_ && readingRun_ < kRunsPerInput)
        reading_->runs[readingRun_++] =
            LoadRunCache(reading_->type, reading_->channel, reading_->name, text.c_str());
      break;
    case kTagInputMeasurementOld: case kTagXMeasurementOld:  // older documents: the sensor's measurement
      if (reading_ && reading_->channel)
        CopyCString(reading_->name, reading_->channel->measurementName);
      break;
    case kTagInputCalcPositionOld: case kTagXCalcPositionOld: {  // older documents: a position in the list
      if (!reading_ || !reading_->channel) break;
      ErrorAlert(kDlgAlertDocument, kMsgOldCalcSelection);
      const auto& list = reading_->channel->calcs;
      if (list.empty()) break;
      int16_t pos = std::clamp<int16_t>(GetDocShort(text), 0, static_cast<int16_t>(list.size() - 1));
      CopyCString(reading_->name, list[pos].shortName);
      break;
    }
    default:
      break;
  }
}

DropOffer OfferForDrop(int16_t inputType, int channelIndex) {
  DropOffer offer;
  InputRec& in = offer.base;
  if (inputType == kSourceKeyboard) {
    in.type = kSourceKeyboard;
    offer.inputs.push_back(in);
    return offer;
  }
  if (channelIndex < 0 || channelIndex >= kNumChannelRecords) return offer;
  ChSetupRec* ch = &gChSetup[channelIndex];
  in.type = kSourceChannel;
  if (ch->channelKind == kDigitalChannel) {
    // A further channel of a sensor leads back to the channel carrying it.
    int primary = channelIndex;
    while (ch->plugIconID && !ch->sensorID && primary > 0 && gChSetup[primary - 1].plugIconID)
      ch = &gChSetup[--primary];
    in.channel = ch;
    if (!ch->plugIconID || ch->calcs.empty()) {
      offer.inputs.push_back(in);
      return offer;
    }
    if (ch->calcs.size() == 1) {
      CopyCString(in.name, ch->calcs[0].shortName);
      offer.inputs.push_back(in);
      return offer;
    }
  } else {
    in.channel = ch;
    if (!ch->sensorID) {
      offer.inputs.push_back(in);
      return offer;
    }
    if (ch->calcs.empty()) {
      CopyCString(in.name, ch->measurementName);
      offer.inputs.push_back(in);
      return offer;
    }
    offer.measures.push_back(
        {std::string(ch->measurementName) + " (" + ch->units + ")", ch->measurementName});
  }
  for (const CalcRec& c : ch->calcs)
    offer.measures.push_back(
        {std::string(c.longName) + ", " + c.shortName + " (" + c.units + ")", c.shortName});
  return offer;
}

std::vector<InputRec> DropOffer::Chosen(const std::vector<int>& picked) const {
  std::vector<InputRec> out;
  for (int i : picked) {
    if (i < 0 || static_cast<size_t>(i) >= measures.size()) continue;
    if (out.size() >= kDisplayInputs - 1) break;
    InputRec in = base;
    CopyCString(in.name, measures[static_cast<size_t>(i)].name.c_str());
    out.push_back(in);
  }
  return out;
}
