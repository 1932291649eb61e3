/*
 * Works out the numbers and checks behind the channel dialogs, and clears sensors from the shared
 * gChSetup records. The calculations depend only on their arguments, while removal, counting and
 * rate sharing act on the records directly. Motion sensors are recognised by gMotionSensorID, so
 * that id has to be looked up before they can be counted or matched.
 */
#include "setup/channel_rules.h"

#include <cmath>

#include "setup/sensor_catalogue.h"
#include "setup/setup_globals.h"
#include "shell/chars.h"

int16_t CheckMeasurementName(const char* name) {
  if (!name || !*name) return 21218;
  // Tested before the letter check so that a leading blank gets the blank message, not the one for
  // a wrong first character.
  if (IsBlank(name)) return 21220;
  if (!IsAlpha(name)) return 21219;
  for (const char* p = name; *p; p = NextChar(p)) {
    if (IsBlank(p)) return 21220;
    if (!IsAlphaNum(p)) return 21221;
  }
  return 0;
}

double CalibrationSlope(double lowVolts, double lowValue, double highVolts, double highValue) {
  return highVolts != lowVolts ? (highValue - lowValue) / (highVolts - lowVolts) : 1.0;
}

std::vector<MotionRateRow> MotionRateRows(int motionSensors) {
  static const int table[][3] = {{5, 10000, 3750}, {10, 10000, 3700}, {15, 10000, 3000},
                                 {20, 8000, 1500}, {25, 7000, 1000},  {30, 5800, 0},
                                 {40, 4000, 0},    {50, 2500, 0},     {60, 1000, 0},
                                 {80, 800, 0},     {100, 600, 0},     {120, 600, 0}};
  std::vector<MotionRateRow> rows;
  for (const auto& t : table) {
    // A zero third column marks a rate that is dropped with two or more sensors, which leaves the
    // rows from 5 to 25.
    if (motionSensors <= 1) rows.push_back({t[0], t[1]});
    else if (t[2] != 0) rows.push_back({t[0], t[2]});
  }
  return rows;
}

int SelectMotionRow(const std::vector<MotionRateRow>& rows, double currentRate) {
  // Relies on rows in ascending rate: 12 picks the row for 15, and 200 picks the last row, 120.
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].rate >= currentRate) return static_cast<int>(i);
  return rows.empty() ? -1 : static_cast<int>(rows.size()) - 1;
}

double EchoDistance(double speedOfSound, double echoSeconds) {
  // Halved because the sound travels there and back: 344 * 0.02 * 0.5 gives 3.44.
  double d = speedOfSound * echoSeconds * 0.5;
  return d > 10.0 ? 0.0 : d;
}

double CalibratedSpeedOfSound(double distance, double echoSeconds) {
  // An echo time near zero would make the quotient meaningless or divide by zero, so 344 stands
  // in.
  return echoSeconds <= 1e-05 ? 344.0 : distance * 2.0 / echoSeconds;
}

const double kLinearDistances[kLinearItems - 1] = {7.98, 15.0, 9.0, 3.0, 17.5};

int LinearDivisions(bool highResolution) { return highResolution ? 1440 : 360; }

int SelectLinearItem(double linearDist, double linearDiv, bool highResolution) {
  for (int i = 0; i < kLinearItems - 1; ++i)
    if (std::fabs(kLinearDistances[i] - linearDist) < 1e-9 &&
        std::fabs(LinearDivisions(highResolution) - linearDiv) < 1e-9)
      return i;
  return kLinearItems - 1;
}

void ResetChannelSetup() {
  for (ChSetupRec& r : gChSetup) {
    r.ClearSensor();
    r.plugIconID = 0;
    r.sensorID = 0;
    r.sensorIcon = 0;
    r.selected = FALSE;
    r.setupOnPlug = FALSE;
  }
  ResetSetupGlobals();
}

void RemoveSensor(int index) {
  ChSetupRec& r = gChSetup[index];
  // Read before the loop, because clearing the first record also resets its numChannels.
  int channels = r.channelKind == kDigitalChannel && r.numChannels > 0 ? r.numChannels : 1;
  for (int i = index; i < index + channels && i < kNumChannelRecords; ++i) {
    ChSetupRec& c = gChSetup[i];
    // Nothing of the sensor stays behind on an empty record, not even the
    // catalogue's description.
    c.ClearSensor();
    c.selected = FALSE;
    c.plugIconID = 0;
    c.sensorIcon = 0;
    c.sensorID = 0;
    // A digital sensor must not spill into the analog records, so the loop ends after record 3.
    if (r.channelKind == kDigitalChannel && i + 1 >= kFirstAnalogRecord) break;
  }
}

namespace {
bool IsMotionSensor(const ChSetupRec& r) {
  // The id is 0 until it is found; without the first test, a plugged record with sensorID 0 would
  // count as a motion sensor.
  return gMotionSensorID && r.plugIconID && r.sensorID == gMotionSensorID;
}
}  // namespace

int CountMotionSensors() {
  int n = 0;
  for (int i = 0; i < kFirstAnalogRecord; ++i) n += IsMotionSensor(gChSetup[i]);
  return n;
}

void ShareMotionRate(const ChSetupRec& sensor) {
  for (int i = 0; i < kFirstAnalogRecord; ++i)
    if (&gChSetup[i] != &sensor && IsMotionSensor(gChSetup[i]))
      gChSetup[i].params[0].value = sensor.params[0].value;
}
