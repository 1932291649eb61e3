// Decoding raw records into the values of a run's channel inputs.
#include <gtest/gtest.h>

#include <vector>

#include "../shell/recording_alert_sink.h"
#include "data/data_cache.h"
#include "acquisition/experiment.h"
#include "setup/ch_setup.h"
#include "setup/sensor_catalogue.h"

namespace {

class Decoding : public ::testing::Test {
 protected:
  void SetUp() override {
    InitChannelRecords();
    InitDataCaches();
    ASSERT_TRUE(FindStartupSensors());
    ASSERT_TRUE(PlugSensor(4, 128, 2));  // voltage on A
    ASSERT_TRUE(PlugSensor(5, 136, 2));  // temperature on B (sensitivity 10)
    ASSERT_TRUE(PlugSensor(0, 131, 2));  // photogate on digital 1
    SetAlertSink(&alerts);
  }
  void TearDown() override {
    SetAlertSink(nullptr);
    DisposeAllDataCaches();
  }
  SampleState State() {
    SampleState s;
    s.basePeriod = 1000;
    s.periodMultiplier = 10;  // 10 ms a sample
    s.analogMask = 3;
    s.analogGain[1] = 10;
    s.digitalMask = 1;
    return s;
  }
  RecordingAlertSink alerts;
};

TEST_F(Decoding, AnalogValuesCalibratedAndTimed) {
  Experiment e(State());
  ExpInput* volts = e.AddChannelInput(&gChSetup[4], "Voltaje");
  ExpInput* temperature = e.AddChannelInput(&gChSetup[5], "Temperatura");
  ExpInput* raw = e.AddChannelInput(&gChSetup[5], "");
  ASSERT_TRUE(volts && temperature && raw);
  EXPECT_EQ(e.AddChannelInput(&gChSetup[4], "Voltaje"), volts);  // one input per measurement
  EXPECT_EQ(e.AddChannelInput(&gChSetup[6], "x"), nullptr);       // nothing plugged on C
  EXPECT_TRUE(volts->calibrated);
  EXPECT_FALSE(raw->calibrated);
  char name[32] = "Voltaje", run[255] = "Pasada #1";
  volts->cache = new DataCache(kSourceChannel, &gChSetup[4], name, run, 100);
  volts->cache->BeginDataAccess();
  // Two samples: A = 1 V, B = 32767 counts at gain 10 (1 V at the input).
  std::vector<uint8_t> stream = {0x10, 0x0C, 0xCC, 0x7F, 0xFF, 0x11, 0x19, 0x99, 0x7F, 0xFF};
  size_t used = 0;
  ASSERT_EQ(e.ProcessRecords(stream.data(), stream.size(), used, false), Experiment::kWalked);
  EXPECT_EQ(used, stream.size());
  EXPECT_NEAR(volts->value, 2.0, 1e-3);           // the second sample: 6553 counts
  EXPECT_DOUBLE_EQ(volts->time, 0.010);           // first at 0, then one sample period on
  EXPECT_NEAR(temperature->value, 100.0, 1e-3);   // (1 V + 0.1) x 100 - 10
  EXPECT_NEAR(raw->value, 1.0, 1e-4);             // the raw signal in volts
  EXPECT_EQ(raw->raw, 3276);                      // displays get counts over the gain
  EXPECT_EQ(volts->cache->NumValues(), 2);
  EXPECT_EQ(volts->numValues, 2u);
}

TEST_F(Decoding, DigitalValuesMarkersAndTheEnd) {
  Experiment e(State());
  ExpInput* gate = e.AddChannelInput(&gChSetup[0], "");
  ASSERT_TRUE(gate);
  // A sample (gate high), an event (low at 25), a marker, the end, then more.
  std::vector<uint8_t> stream = {0x11, 0, 0, 0, 0, 0x20, 0, 0, 0, 25, 0x40, 0x68, 0x11, 0, 0, 0, 0};
  size_t used = 0;
  EXPECT_EQ(e.ProcessRecords(stream.data(), stream.size(), used, false), Experiment::kEndReached);
  EXPECT_EQ(used, 11u);  // stopped at the end-of-data record
  EXPECT_EQ(gate->numValues, 2u);
  EXPECT_EQ(gate->value, 0.0);
  EXPECT_DOUBLE_EQ(gate->time, 0.025);
  EXPECT_FALSE(gate->hasValue);  // the marker cleared it

  Experiment bad(State());
  std::vector<uint8_t> garbage = {0x10, 0, 0, 0, 0, 0x90};
  EXPECT_EQ(bad.ProcessRecords(garbage.data(), garbage.size(), used, false), Experiment::kMalformedRecord);
  EXPECT_EQ(used, 5u);
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0].templateId, 212);
}

TEST_F(Decoding, AmplifiedOutputDoublesItsCounts) {
  SampleState s = State();
  s.analogMask = 1;
  s.analogGain[0] = 2;
  Experiment e(s);
  ExpInput* a = e.AddChannelInput(&gChSetup[4], "");
  std::vector<uint8_t> stream = {0x10, 0x50, 0x00, 0x10, 0x10, 0x00};
  size_t used = 0;
  e.ProcessRecords(stream.data(), 3, used, false);
  EXPECT_EQ(a->raw, 32767);  // 2 x 20480, held at the limit
  e.ProcessRecords(stream.data() + 3, 3, used, false);
  EXPECT_EQ(a->raw, 8192);
}

TEST(ExpInputs, StatisticsHistoryAndUndo) {
  ExpInput in;
  in.Default();
  const double values[] = {1, 3, 2};
  for (int i = 0; i < 3; ++i) in.NewValue(i * 0.5, values[i], i, 0x10);
  EXPECT_EQ(in.numValues, 3u);
  EXPECT_DOUBLE_EQ(in.sum, 6);
  EXPECT_DOUBLE_EQ(in.sumSquares, 14);
  EXPECT_DOUBLE_EQ(in.minValue, 1);
  EXPECT_DOUBLE_EQ(in.maxValue, 3);
  EXPECT_DOUBLE_EQ(in.integral, (1 + 3) * 0.5 + (3 + 2) * 0.5);
  EXPECT_EQ(in.historyIndex, 3);
  in.UndoValue();
  EXPECT_EQ(in.numValues, 2u);
  EXPECT_DOUBLE_EQ(in.value, 3);
  EXPECT_DOUBLE_EQ(in.sum, 4);
  EXPECT_DOUBLE_EQ(in.integral, 2);
  ExpInput one;
  one.Default();
  one.NewValue(0, 5, 0, 0x10);
  one.UndoValue();  // a single value: back to nothing at all
  EXPECT_EQ(one.numValues, 0u);
  EXPECT_EQ(one.time, -1.0);
  // The undone value is forgotten: the next one is both extremes.
  one.NewValue(0, -3e9, 1, 0x10);
  EXPECT_EQ(one.minValue, -3e9);
  EXPECT_EQ(one.maxValue, -3e9);
}

}  // namespace
