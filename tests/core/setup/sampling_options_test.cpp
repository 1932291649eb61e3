/*
 * Covers the user's sampling choices: turning a sample period into a rate scale position and back,
 * finding the fastest period the channels and the box allow, and moving the options to and from
 * the globals. Periods are in microseconds. The scale has a slow part, read in seconds per sample,
 * and a fast part, read in samples per second. The tests that change globals reset them before and
 * after.
 */
#include <gtest/gtest.h>

#include "../fake_box.h"
#include "setup/ch_setup.h"
#include "setup/sampling.h"
#include "setup/sampling_options.h"
#include "setup/setup_globals.h"
#include "shell/app_state.h"

namespace {

TEST(RateScale, PeriodsAndScalePositionsGoBothWays) {
  const struct {
    uint32_t period;
    bool slow;
    // On the slow part the position falls as the period grows: 3600 is one second and 1 is 3600
    // seconds. On the fast part it is a table index from 0 to 18.
    int position;
    uint32_t readout;
  } rows[] = {
      {1000000, true, 3600, 1},        // one second between samples
      {3600000000u, true, 1, 3600},    // the slowest
      {4000000000u, true, 1, 3600},    // slower than the scale: its end
      {500000, false, 0, 2},           // the slowest fast rate
      {250, false, 11, 4000},
      {4, false, 18, 250000},          // the fastest
      {300, false, 11, 4000},          // between two: the next faster one
  };
  for (const auto& r : rows) {
    RateScale s = ScaleForPeriod(r.period);
    EXPECT_EQ(s.slow, r.slow) << r.period;
    EXPECT_EQ(s.position, r.position) << r.period;
    // On the fast part this is 1000000 / period, taken from the chosen position: 300 moves to 250
    // and reads 4000.
    EXPECT_EQ(ScaleReadout(s), r.readout) << r.period;
  }
  EXPECT_EQ(PeriodForScale({true, 3600}), 1000000u);
  EXPECT_EQ(PeriodForScale({false, 11}), 250u);
  EXPECT_EQ(PeriodForScale({false, 99}), 4u);  // past the table: clamped
}

TEST(FastestRate, TimingChannelsOrTheBoxLimitForTheChannelsInUse) {
  InitChannelRecords();
  FakeBox heron(kHeron);
  SampleState state;
  EXPECT_EQ(FastestSamplePeriod(state, &heron).period, 50u);  // nothing in use
  gChSetup[4].plugIconID = 128;
  gChSetup[5].plugIconID = 128;
  EXPECT_EQ(FastestSamplePeriod(state, &heron).period, 100u);  // two streams
  EXPECT_FALSE(FastestSamplePeriod(state, &heron).fromTiming);
  // A null box is allowed and still gives a period, here 100.
  EXPECT_EQ(FastestSamplePeriod(state, nullptr).period, 100u);
  // The period stays 100, as with two analog streams, so only fromTiming tells which limit
  // applied.
  state.timingMask = 1;
  EXPECT_EQ(FastestSamplePeriod(state, &heron).period, 100u);
  EXPECT_TRUE(FastestSamplePeriod(state, &heron).fromTiming);
  // Motion and counting together slow the limit to 500000, half a second between samples.
  state.motionMask = 1;
  state.countMask = 2;
  EXPECT_EQ(FastestSamplePeriod(state, &heron).period, 500000u);
  InitChannelRecords();
}

TEST(SamplingOptions, TakenOverWholeAndTheDocumentChanges) {
  ResetSetupGlobals();
  // Cleared after the reset, so that a TRUE below comes from ApplySamplingOptions.
  gDocDirty = FALSE;
  SamplingOptions o = CurrentSamplingOptions();
  // The first three values are kind, channel and value, as the checks below read them back.
  o.start = {1, 4, 2.5, 1};
  o.stop = {3, 0, 100, 0};
  o.userSamplePeriod = 2000;
  o.keyboardSampling = true;
  o.keyboardName = "Masa";
  o.keyboardUnits = "kg";
  ApplySamplingOptions(o);
  EXPECT_EQ(gDocDirty, TRUE);
  SamplingOptions back = CurrentSamplingOptions();
  EXPECT_EQ(back.start.kind, 1);
  EXPECT_EQ(back.start.channel, 4);
  EXPECT_EQ(back.start.value, 2.5);
  EXPECT_EQ(back.stop.kind, 3);
  EXPECT_EQ(back.stop.value, 100);
  EXPECT_EQ(back.userSamplePeriod, 2000u);
  EXPECT_TRUE(back.keyboardSampling);
  EXPECT_EQ(back.keyboardName, "Masa");
  EXPECT_EQ(back.keyboardUnits, "kg");
  ResetSetupGlobals();
}

}  // namespace
