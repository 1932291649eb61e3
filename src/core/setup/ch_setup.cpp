/*
 * Holds the shared channel records and finds calculations in them. Resetting builds a fresh record
 * and moves it in, so a field that is not copied back returns to its default.
 */
#include "setup/ch_setup.h"

#include <cstring>

std::array<ChSetupRec, kNumChannelRecords> gChSetup;

void ChSetupRec::ClearSensor() {
  ChSetupRec fresh;
  fresh.channelIcon = channelIcon;
  fresh.channelKind = channelKind;
  fresh.channelBit = channelBit;
  fresh.channelIndex = channelIndex;
  fresh.selected = selected;
  fresh.plugIconID = plugIconID;
  fresh.sensitivity = channelKind == kAnalogChannel ? 1 : 0;
  *this = std::move(fresh);
}

void InitChannelRecords() {
  // Bits are unique only within a group: digital record 0 and analog record 4 both use 1.
  static const uint8_t bits[kNumChannelRecords] = {1, 2, 4, 8, 1, 2, 4, 8, 16};
  for (int i = 0; i < kNumChannelRecords; ++i) {
    ChSetupRec r;
    r.channelIndex = static_cast<int16_t>(i);
    r.channelKind = i < kFirstAnalogRecord ? kDigitalChannel : kAnalogChannel;
    r.channelBit = bits[i];
    if (i >= kFirstAnalogRecord) r.sensitivity = 1;
    gChSetup[i] = std::move(r);
  }
}

const CalcRec* FindChannelCalc(const ChSetupRec* channel, const char* shortName) {
  if (!channel) return nullptr;
  if (!shortName) shortName = "";
  // With duplicate short names the first one wins.
  for (const CalcRec& c : channel->calcs)
    if (std::strcmp(c.shortName, shortName) == 0) return &c;
  return nullptr;
}
