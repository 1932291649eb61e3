/*
 * Converts raw readings to calibrated values and derives from the channel records how the box has
 * to sample. GetSampleState is the centre: it walks the digital records, then the analog ones,
 * gathers masks and gains, and ends by choosing the base period and its multiplier. It also writes
 * back to shared state, namely gUserSamplePeriod, the records' sampleIndex and the motion sensors'
 * rate, so calling it is not a mere query.
 */
#include "setup/sampling.h"

#include <algorithm>
#include <cstdio>

#include "drivers/signal_interface.h"
#include "setup/sensor_catalogue.h"
#include "setup/setup_globals.h"
#include "shell/strings.h"
#include "resource_ids.h"

std::function<bool()> gDisplaysAskForSampling;
std::function<bool()> gSignalGeneratorAmplified;

const uint32_t kSamplePeriods[kSamplePeriodCount + 1] = {
    500000, 200000, 100000, 50000, 20000, 10000, 5000, 2000, 1000, 500,
    400,    250,    200,    100,   50,    20,    10,   5,    4,    0};

double CountsToVolts(const ChSetupRec& r, int16_t counts) {
  int sensitivity = r.sensitivity > 0 ? r.sensitivity : 1;
  // At sensitivity 10 a full-scale count of 32767 is 1 V. A sensitivity of 0 or less counts as 1,
  // which avoids dividing by zero.
  return counts / static_cast<double>(sensitivity) * (10.0 / 32767.0);
}

double VoltsToValue(const ChSetupRec& r, double volts) {
  if (r.channelIndex == 8) return 0.05 * volts;
  return (volts - r.lowVolts) * r.slope + r.lowValue;
}

int16_t GetSampleUnits() {
  int16_t n = 0;
  for (int i = 0; i < kFirstAnalogRecord; ++i)
    if (gChSetup[i].plugIconID) {
      // The digital channels share one value in the sample, so the first one in use settles it.
      n = 1;
      break;
    }
  for (int i = kFirstAnalogRecord; i < kNumChannelRecords; ++i)
    if (gChSetup[i].plugIconID) ++n;
  return n;
}

void GetSampleState(SampleState& s, SignalInterface& box) {
  s = SampleState{};
  bool periodic = false;
  bool counting = false;
  // A box may have fewer digital channels than there are records; the rest are ignored.
  int digitalCount = std::min<int>(box.NumDigital(), kFirstAnalogRecord);
  for (int i = 0; i < digitalCount; ++i) {
    ChSetupRec& r = gChSetup[i];
    if (!r.plugIconID) continue;
    s.digitalMask |= r.channelBit;
    // Further channels of a multi-channel sensor have a plug icon but no sensorID; their timing
    // bits come from the primary's channelMask.
    if (!r.sensorID) continue;
    for (int m = 0; m < r.numMeasurements; ++m) {
      switch (r.measurements[m].measType) {
        case 1:
        case 4:
          s.timingMask |= r.channelMask;
          break;
        case 2:
          s.timingMask |= r.channelMask;
          periodic = true;
          break;
        case 3:
          s.motionMask |= r.channelBit;
          // Every motion sensor runs at the first one's rate.
          if (s.motionRate == 0.0) s.motionRate = r.params[0].value;
          else r.params[0].value = s.motionRate;
          s.timingMask |= r.channelMask;
          break;
        case 5:
          // The high four bits of a step hold its channel bit, so a step of 0x20 adds 2 to
          // countMask.
          if (r.measurements[m].numSteps > 0) s.countMask |= r.measurements[m].steps[0] >> 4;
          counting = true;
          periodic = true;
          break;
        default:
          break;
      }
    }
  }
  bool kite = box.GetType() == kKite;
  // Motion together with counting on this box forces the rate to 5, also in the records, so that
  // they agree with what the box is told.
  if (s.motionMask && counting && kite) {
    s.motionRate = 5.0;
    for (int i = 0; i < kFirstAnalogRecord; ++i)
      if (gChSetup[i].sensorID == gMotionSensorID && gMotionSensorID) gChSetup[i].params[0].value = 5.0;
  }
  // Slots number the analog channels in use without gaps: with only records 5 and 7 plugged, they
  // get sampleIndex 0 and 1.
  int slot = 0, analogInUse = 0;
  bool amplified = gSignalGeneratorAmplified && gSignalGeneratorAmplified();
  for (int i = kFirstAnalogRecord; i < kNumChannelRecords; ++i) {
    ChSetupRec& r = gChSetup[i];
    if (!r.plugIconID) continue;
    ++analogInUse;
    s.analogMask |= r.channelBit;
    uint8_t code = 0;
    // The amplified output takes precedence over the record's own sensitivity.
    if (i == 7 && amplified) code = 2;
    else if (r.sensitivity > 1) code = static_cast<uint8_t>(r.sensitivity);
    if (slot < 5) s.analogGain[slot] = code;
    r.sampleIndex = static_cast<int16_t>(slot++);
    periodic = true;
  }
  // Asked only when no channel already calls for periodic samples.
  if (!periodic && gDisplaysAskForSampling && gDisplaysAskForSampling()) periodic = true;
  int16_t streams = static_cast<int16_t>(analogInUse + (s.digitalMask ? 1 : 0));
  uint32_t minPeriod = box.MinSamplePeriod(streams);
  if (s.timingMask || s.motionMask || (s.countMask && kite)) {
    s.basePeriod = 100;
    // Timing runs on a base of 100 microseconds. Motion with counting on this box also holds the
    // user's period at 500000 or more.
    uint32_t floor = s.motionMask && counting && kite ? 500000 : 100;
    gUserSamplePeriod = std::max(gUserSamplePeriod, floor);
  } else {
    gUserSamplePeriod = std::max(gUserSamplePeriod, minPeriod);
    if (gUserSamplePeriod <= box.MaxSamplePeriod()) {
      s.basePeriod = gUserSamplePeriod;
    } else {
      // A period beyond the box's longest is reached by keeping one sample out of several, so the
      // multiplier has to be set even if nothing else was periodic.
      s.basePeriod = box.MaxSamplePeriod();
      periodic = true;
    }
  }
  // A user period of 20000 on a base of 100 gives 200. The division drops any remainder.
  s.periodMultiplier = periodic && s.basePeriod ? gUserSamplePeriod / s.basePeriod : 0;
}

uint32_t GetNextSamplePeriod(int step) {
  // A period missing from the table starts one past the fastest entry; the clamp then keeps the
  // final 0 from being returned.
  int index = kSamplePeriodCount;
  for (int i = 0; i < kSamplePeriodCount; ++i)
    if (kSamplePeriods[i] == gUserSamplePeriod) {
      index = i;
      break;
    }
  index = std::clamp(index + step, 0, kSamplePeriodCount - 1);
  return kSamplePeriods[index];
}

std::string ConditionDescription(int16_t kind, int16_t channel, double value, int16_t slope) {
  char buf[300];
  // The string list counts from 1, channels from 0.
  std::string name = GetIndString(160, static_cast<int16_t>(channel + 1));
  // Only the low four bits select the kind of condition; higher bits are ignored here.
  switch (kind & 0x0F) {
    case 1:
      // Analog channels show a voltage and a slash for the direction of crossing; digital ones
      // only high or low.
      if (channel > 3) {
        std::snprintf(buf, sizeof buf, slope ? "(%s, %0.2lfv /)" : "(%s, %0.2lfv \\)", name.c_str(), value);
      } else {
        std::snprintf(buf, sizeof buf, LoadResourceString(value > 0 ? kMsgConditionHigh : kMsgConditionLow).c_str(), name.c_str());
      }
      return buf;
    case 2:
      std::snprintf(buf, sizeof buf, LoadResourceString(kMsgConditionSeconds).c_str(), value);
      return buf;
    case 3:
      std::snprintf(buf, sizeof buf, LoadResourceString(kMsgConditionSamples).c_str(), value);
      return buf;
    default:
      return std::string();
  }
}
