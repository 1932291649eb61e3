/*
 * Checks the rules for measurement names, calibration arithmetic, motion rates and plugging
 * sensors in and out. The tests that plug sensors work on the global gChSetup records:
 * InitChannelRecords clears them, and FindStartupSensors must succeed before PlugSensor is called.
 * The other tests pass plain values and check the results.
 */
#include <gtest/gtest.h>

#include "setup/channel_rules.h"
#include "setup/sensor_catalogue.h"
#include "setup/setup_globals.h"

namespace {

TEST(ChannelRules, MeasurementNames) {
  // 0 accepts the name. The refusals tell apart an empty name, a leading digit, a space and any
  // other character. A leading space gets the space code, and a digit is fine after the first
  // place, as in "pH2".
  const std::pair<const char*, int16_t> cases[] = {
      {"pH2", 0}, {"Temperatura", 0}, {"Presi\xF3n", 0},  // accented letters count as letters
      {"2pH", 21219}, {"p H", 21220}, {" pH", 21220}, {"p-H", 21221}, {"", 21218}};
  for (auto [name, result] : cases) EXPECT_EQ(CheckMeasurementName(name), result) << name;
}

TEST(ChannelRules, CalibrationAndMotion) {
  // Equal voltages would mean dividing by zero, so the slope falls back to 1. The next line is the
  // normal case: (110 + 10) / (1.1 + 0.1) = 100.
  EXPECT_DOUBLE_EQ(CalibrationSlope(1, 5, 1, 9), 1.0);  // equal voltages
  EXPECT_DOUBLE_EQ(CalibrationSlope(-0.1, -10, 1.1, 110), 100.0);
  auto two = MotionRateRows(2);
  ASSERT_EQ(two.size(), 5u);
  EXPECT_EQ(two.back().rate, 25);
  auto one = MotionRateRows(1);
  ASSERT_EQ(one.size(), 12u);
  EXPECT_EQ(one[SelectMotionRow(one, 5)].rate, 5);
  // 22 is not a row and selects 25; 500 is beyond the table and selects its last rate, 120.
  EXPECT_EQ(one[SelectMotionRow(one, 22)].rate, 25);
  EXPECT_EQ(one[SelectMotionRow(one, 500)].rate, 120);
  EXPECT_DOUBLE_EQ(EchoDistance(344, 0.006), 1.032);
  EXPECT_DOUBLE_EQ(EchoDistance(344, 0.1), 0.0);  // beyond 10 m
  // With no echo time there is nothing to divide by, so the standard 344 is used; otherwise 2 x
  // 1.0 / 0.005 = 400.
  EXPECT_DOUBLE_EQ(CalibratedSpeedOfSound(1.0, 0.0), 344.0);
  EXPECT_DOUBLE_EQ(CalibratedSpeedOfSound(1.0, 0.005), 400.0);
}

TEST(ChannelRules, MotionSensorsShareOneRate) {
  InitChannelRecords();
  ASSERT_TRUE(FindStartupSensors());
  EXPECT_EQ(CountMotionSensors(), 0);
  ASSERT_TRUE(PlugSensor(0, gMotionSensorID, 4));
  ASSERT_TRUE(PlugSensor(2, gMotionSensorID, 4));  // each takes two channels
  ASSERT_TRUE(PlugSensor(4, 147, 4));
  EXPECT_EQ(CountMotionSensors(), 2);
  // A marker value on another kind of sensor, to show that sharing the rate leaves it alone.
  gChSetup[4].params[0].value = 7;
  gChSetup[2].params[0].value = 40;
  ShareMotionRate(gChSetup[2]);
  EXPECT_EQ(gChSetup[0].params[0].value, 40);
  EXPECT_EQ(gChSetup[4].params[0].value, 7);  // not a motion sensor
  RemoveSensor(0);
  EXPECT_EQ(CountMotionSensors(), 1);
  InitChannelRecords();
}

TEST(ChannelRules, RotationalCalibrations) {
  EXPECT_EQ(SelectLinearItem(9.0, 1440, true), 2);   // "Polea Mediana (Ranura)"
  EXPECT_EQ(SelectLinearItem(9.0, 1440, false), 5);  // wrong divisions: "Otro..."
  EXPECT_EQ(SelectLinearItem(7.98, 360, false), 0);
}

TEST(ChannelRules, RemovingAndResetting) {
  InitChannelRecords();
  ASSERT_TRUE(FindStartupSensors());
  ASSERT_TRUE(PlugSensor(0, gMotionSensorID, 4));
  ASSERT_TRUE(PlugSensor(4, 147, 4));  // EKG, with calculations
  RemoveSensor(0);
  EXPECT_EQ(gChSetup[0].plugIconID, 0);
  EXPECT_EQ(gChSetup[1].plugIconID, 0);  // its further channel too
  EXPECT_EQ(gChSetup[4].sensorID, 147);
  // Both values differ from the defaults, so the checks below show that the reset restored them.
  gUserSamplePeriod = 5000;
  gStartCondition = 2;
  ResetChannelSetup();
  EXPECT_EQ(gChSetup[4].plugIconID, 0);
  EXPECT_TRUE(gChSetup[4].calcs.empty());
  EXPECT_EQ(gUserSamplePeriod, 100000u);
  EXPECT_EQ(gStartCondition, 0);
  EXPECT_EQ(gChSetup[4].channelBit, 1);  // fixed fields stay
}

}  // namespace
