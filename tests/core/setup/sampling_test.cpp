// Conversions and the sampling set-up across the four box models.
#include <gtest/gtest.h>

#include "../fake_box.h"
#include "drivers/signal_interface.h"
#include "setup/sampling.h"
#include "setup/sensor_catalogue.h"
#include "setup/setup_globals.h"
#include "shell/text_encoding.h"

namespace {

using ModelBox = FakeBox;

class Sampling : public ::testing::Test {
 protected:
  // PlugSensor needs cleared records and a loaded catalogue, in that order. A fatal failure here
  // makes GoogleTest skip the test body.
  void SetUp() override {
    InitChannelRecords();
    ResetSetupGlobals();
    ASSERT_TRUE(FindStartupSensors());
  }
  // A failed ASSERT leaves Plug but not the test calling it.
  void Plug(int index, int16_t id) { ASSERT_TRUE(PlugSensor(index, id, 4)); }
};

TEST_F(Sampling, CountsToVoltsToValues) {
  Plug(4, 136);  // "Temperature Sensor": sensitivity 10, slope 100
  const ChSetupRec& t = gChSetup[4];
  // Full scale, 32767 counts, is 10 V divided by the sensitivity: 10 / 10 = 1 V. The value is then
  // volts times slope, so 0.5 V gives 50.
  EXPECT_NEAR(CountsToVolts(t, 32767), 1.0, 1e-12);
  EXPECT_NEAR(VoltsToValue(t, 0.5), 50.0, 1e-9);
  EXPECT_NEAR(VoltsToValue(t, -0.1), -10.0, 1e-9);
  struct { int16_t sensitivity, counts; double volts; } cases[] = {
      {1, 32767, 10.0}, {1, -32767, -10.0}, {10, 3276, 0.09999}, {100, 32767, 0.1}, {1, 0, 0.0}};
  for (auto c : cases) {
    ChSetupRec r;
    r.sensitivity = c.sensitivity;
    // The looser tolerance allows for the rounded table: 3276 counts at sensitivity 10 are 0.09998
    // V, listed as 0.09999.
    EXPECT_NEAR(CountsToVolts(r, c.counts), c.volts, 1e-4) << c.sensitivity << " " << c.counts;
  }
  ChSetupRec current;
  current.channelIndex = 8;
  EXPECT_DOUBLE_EQ(VoltsToValue(current, 2.0), 0.1);  // 0.05 A a volt
}

TEST_F(Sampling, StateAcrossModelsAndChannelMixes) {
  struct Case {
    const char* name;
    int16_t box;
    std::vector<std::pair<int, int16_t>> sensors;  // record, analog or digital id
    uint32_t period;
    // Base times multiplier gives the period afterwards, as in 100 x 1000 = 100000. Multiplier 0
    // means no periodic samples. A period the box cannot reach is raised: 20 becomes 100 on Heron
    // with two channels.
    uint32_t base, multiplier, periodAfter;
    // In analogMask bit 0 is record 4, so records 4 and 5 give 3. The other masks count bits from
    // record 0. A sensor can claim two bits: the motion sensor on record 0 gives timingMask 3, and
    // sensor 137 on record 1 gives countMask 6.
    uint8_t analogMask, timingMask, countMask, motionMask;
  };
  const Case cases[] = {
      {"photogate only: no periodic samples", kHeron, {{0, 131}}, 100000, 100, 0, 100000, 0, 1, 0, 0},
      {"photogate and an analog channel", kHeron, {{0, 131}, {4, 128}}, 100000, 100, 1000, 100000, 1, 1, 0, 0},
      {"two analog channels, too fast for Heron", kHeron, {{4, 128}, {5, 128}}, 20, 100, 1, 100, 3, 0, 0, 0},
      {"one analog on Egret at its fastest", kEgret, {{4, 128}}, 4, 4, 1, 4, 1, 0, 0, 0},
      {"Wren: three channels", kWren, {{4, 128}, {5, 128}, {6, 128}}, 1000, 10000, 1, 10000, 7, 0, 0, 0},
      {"Kite caps the base period", kKite, {{4, 128}}, 1000000, 100000, 10, 1000000, 1, 0, 0, 0},
      {"motion and counting on Kite", kKite, {{0, 128}, {2, 141}}, 1000, 100, 5000, 500000, 0, 3, 4, 1},
      {"counting on Heron", kHeron, {{1, 137}, {4, 128}}, 10000, 10000, 1, 10000, 1, 0, 6, 0},
  };
  for (const auto& c : cases) {
    InitChannelRecords();
    // Set afresh for each case, because GetSampleState writes the adjusted period back to this
    // global.
    gUserSamplePeriod = c.period;
    for (auto [record, id] : c.sensors) Plug(record, id);
    ModelBox box(c.box);
    SampleState s;
    GetSampleState(s, box);
    EXPECT_EQ(s.basePeriod, c.base) << c.name;
    EXPECT_EQ(s.periodMultiplier, c.multiplier) << c.name;
    EXPECT_EQ(gUserSamplePeriod, c.periodAfter) << c.name;
    EXPECT_EQ(s.analogMask, c.analogMask) << c.name;
    EXPECT_EQ(s.timingMask, c.timingMask) << c.name;
    EXPECT_EQ(s.countMask, c.countMask) << c.name;
    EXPECT_EQ(s.motionMask, c.motionMask) << c.name;
    if (c.motionMask && c.countMask && c.box == kKite) {
      EXPECT_EQ(s.motionRate, 5.0) << c.name;
    }
  }
}

TEST_F(Sampling, MotionSensorsShareTheFirstRateAndGainSlots) {
  Plug(0, gMotionSensorID);
  Plug(2, gMotionSensorID);
  // The two rates differ so that the result shows which one wins: the first sensor's 20 replaces
  // the second's 40.
  gChSetup[0].params[0].value = 20;
  gChSetup[2].params[0].value = 40;
  Plug(4, 136);  // sensitivity 10
  Plug(6, 128);
  ModelBox egret(kEgret);
  SampleState s;
  GetSampleState(s, egret);
  EXPECT_EQ(s.motionRate, 20.0);
  EXPECT_EQ(gChSetup[2].params[0].value, 20.0);
  EXPECT_EQ(std::vector<uint8_t>(s.analogGain, s.analogGain + 5), (std::vector<uint8_t>{10, 0, 0, 0, 0}));
  // sampleIndex counts the analog channels in use and not the records, so record 6 gets 1 because
  // record 5 is empty.
  EXPECT_EQ(gChSetup[4].sampleIndex, 0);
  EXPECT_EQ(gChSetup[6].sampleIndex, 1);
  EXPECT_EQ(GetSampleUnits(), 3);
}

TEST_F(Sampling, NextPeriodAndDescriptions) {
  // Step 1 goes to a shorter period and -1 to a longer one, staying put at the ends, 4 and 500000.
  // A period longer than the fast rates, such as 5000000, gives 4 whatever the direction asked for
  // here.
  const struct { uint32_t period; int step; uint32_t next; } steps[] = {
      {100000, 1, 50000}, {4, 1, 4}, {5000000, -1, 4}, {500000, -1, 500000}, {250, -1, 400}};
  for (auto c : steps) {
    gUserSamplePeriod = c.period;
    EXPECT_EQ(GetNextSamplePeriod(c.step), c.next) << c.period;
  }
  EXPECT_EQ(ConditionDescription(1, 4, 1.5, 1), "(C A, 1.50v /)");
  EXPECT_EQ(ConditionDescription(1, 5, -2, 0), "(C B, -2.00v \\)");
  // Records 0 and 1 are digital and are described by level. The value decides it, 5.0 for "Alto"
  // and 0.0 for "Bajo"; the last argument is 1 in both lines. For analog channels that argument
  // picks the slope sign.
  EXPECT_EQ(ConditionDescription(1, 0, 5.0, 1), "(C 1, Alto)");
  EXPECT_EQ(ConditionDescription(1, 1, 0.0, 1), "(C 2, Bajo)");
  // Kind 2 reads the value as seconds, kind 3 as a number of samples, and kind 0 has no condition
  // to describe.
  EXPECT_EQ(ConditionDescription(2, 0, 2.5, 0), "(2.50 s)");
  EXPECT_EQ(ConditionDescription(3, 0, 100, 0), "100 muestras");
  EXPECT_EQ(ConditionDescription(0, 0, 1, 1), "");
}

}  // namespace
