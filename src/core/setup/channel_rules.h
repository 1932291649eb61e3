// The rules behind the channel dialogs, kept apart from the windows.
#pragma once

#include <cstdint>
#include <vector>

#include "setup/ch_setup.h"

// 0, or the message of group 212 that refuses the measurement name.
int16_t CheckMeasurementName(const char* name);

// (high - low value) / (high - low volts); 1.0 when the voltages are equal.
double CalibrationSlope(double lowVolts, double lowValue, double highVolts, double highValue);

// The motion sensor's trigger rates with the greatest distance (mm) each
// allows; with two or more sensors only the rows that still reach.
struct MotionRateRow {
  int rate;
  int distanceMm;
};
std::vector<MotionRateRow> MotionRateRows(int motionSensors);
// The first row whose rate is not below `currentRate` (the last when none).
int SelectMotionRow(const std::vector<MotionRateRow>& rows, double currentRate);
// The motion sensors plugged now.
int CountMotionSensors();
// Every motion sensor pings at one rate: the others take `sensor`'s.
void ShareMotionRate(const ChSetupRec& sensor);
// Distance from an echo: speed x time / 2, or 0 beyond 10 m.
double EchoDistance(double speedOfSound, double echoSeconds);
// Speed of sound that makes `distance` match `echoSeconds`.
double CalibratedSpeedOfSound(double distance, double echoSeconds);

// The rotational sensor's linear calibrations: distance a turn (cm) and
// divisions at high (1440) or low (360) resolution; the last item is "Otro...".
struct LinearItem {
  double distance;
};
constexpr int kLinearItems = 6;  // five fixed and "Otro..."
extern const double kLinearDistances[kLinearItems - 1];
int LinearDivisions(bool highResolution);
int SelectLinearItem(double linearDist, double linearDiv, bool highResolution);

// Forgets every plugged sensor (as RemoveSensor) and puts the set-up back
// to its defaults (a new experiment).
void ResetChannelSetup();
// Removes the sensor of record `index`, with its further channels; the
// records keep only their fixed channel fields.
void RemoveSensor(int index);
