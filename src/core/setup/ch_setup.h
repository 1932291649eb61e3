// The nine channel records of the experiment's hardware set-up.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "setup/calc_rec.h"
#include "shell/boolean.h"

constexpr int kNumChannelRecords = 9;
constexpr int kFirstAnalogRecord = 4;
enum ChannelKind : int16_t { kAnalogChannel = 1, kDigitalChannel = 2 };
enum PlugIcon : int16_t { kStandardPlugIcon = 148, kMotionPlugIcon = 149 };

constexpr int kMaxMeasurements = 10;
constexpr int kMaxSteps = 16;
constexpr int kMaxParams = 4;
constexpr int kSetupText = 255;

struct DigitalMeasurement {
  int16_t measType = 0;  // 1 edge-to-edge, 2 counting period, 3 echo, 4 any gate, 5 counts per sample
  int16_t numSteps = 0;
  uint8_t steps[kMaxSteps] = {};
};

struct SensorParam {
  char shortName[16] = {};
  char longName[128] = {};
  char units[16] = {};
  double value = 0;
};

struct ChSetupRec {
  int channelIcon = 0;   // the box's picture of this channel; 0 when the box lacks it
  int sensorIcon = 0;
  int16_t channelKind = 0;
  uint8_t channelBit = 0;
  int16_t setupOnPlug = FALSE;
  int16_t selected = FALSE;
  int16_t channelIndex = 0;
  int16_t plugIconID = 0;  // non-zero: the channel is in use
  int16_t sensorID = 0;    // the sensor whose primary channel this is
  char sensorName[kSetupText] = {};

  // Analog part.
  char measurementName[kSetupText] = {};
  char units[kSetupText] = {};
  int16_t sensitivity = 0;
  double lowVolts = 0, lowValue = 0, highVolts = 0, highValue = 0;
  double slope = 0;
  int16_t sampleIndex = 0;

  // Digital part.
  int16_t numChannels = 0;
  int16_t extraPlugIcons[3] = {};
  uint8_t channelMask = 0;
  int16_t numMeasurements = 0;
  DigitalMeasurement measurements[kMaxMeasurements];
  int16_t numParams = 0;
  SensorParam params[kMaxParams];

  // The sensor's derived calculations; the record owns them.
  std::vector<CalcRec> calcs;
  int16_t NumCalcs() const { return static_cast<int16_t>(calcs.size()); }

  // Forgets the sensor: description, calibration, parameters, calculations.
  void ClearSensor();
};

// The calculation of `channel`'s sensor with short name `shortName` (null
// reads as ""), or null.
const CalcRec* FindChannelCalc(const ChSetupRec* channel, const char* shortName);

extern std::array<ChSetupRec, kNumChannelRecords> gChSetup;

// Zero records with their fixed channel index, kind, bit, and sensitivity 1
// on the analog records.
void InitChannelRecords();
