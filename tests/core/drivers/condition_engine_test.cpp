// The software start/stop conditions over raw record streams.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "../fake_box.h"
#include "drivers/signal_interface.h"
#include "platform/clock.h"

namespace {

// The engine alone: a box with no wire (Heron's channel layout).
using BareInterface = FakeBox;

using Record = std::vector<uint8_t>;

Record Sample(uint8_t states, std::vector<int16_t> values) {
  Record r{static_cast<uint8_t>(kRecSample | states)};
  for (int16_t v : values) {
    r.push_back(static_cast<uint8_t>(v >> 8));
    r.push_back(static_cast<uint8_t>(v));
  }
  return r;
}
Record Event(uint8_t states, uint32_t stamp) {
  Record r{static_cast<uint8_t>(kRecDigital | states), 0, 0, 0, 0};
  WriteBigEndian32(r.data() + 1, stamp);
  return r;
}
Record Echo(uint16_t value, uint32_t stamp) {
  Record r{kRecEcho, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value), 0, 0, 0, 0};
  WriteBigEndian32(r.data() + 3, stamp);
  return r;
}

// Feeds records until the condition is met; returns the index of the
// record that met it, or -1.
int FirstMet(SignalInterface& box, std::vector<Record>& records) {
  for (size_t i = 0; i < records.size(); ++i)
    if (box.CheckCurCondition(records[i].data())) return static_cast<int>(i);
  return -1;
}

constexpr int16_t kCounts1V = 3276;  // 1 V in raw counts

TEST(ConditionEngine, StartConditionsOverRecordStreams) {
  const uint8_t sens[3] = {1, 1, 1};
  struct Case {
    const char* name;
    int16_t type, channel;
    double value;
    int16_t slope;
    uint8_t analogMask;
    std::vector<Record> records;
    int met;
  };
  const Case cases[] = {
      {"rising needs three samples below first", kCondChannel, 4, 1.0, 1, 0x01,
       {Sample(0, {5000}), Sample(0, {0}), Sample(0, {0}), Sample(0, {5000}),  // only two below
        Sample(0, {0}), Sample(0, {0}), Sample(0, {0}), Sample(0, {kCounts1V})},
       7},
      {"one noisy sample cannot trigger", kCondChannel, 4, 1.0, 1, 0x01,
       {Sample(0, {0}), Sample(0, {9000}), Sample(0, {0}), Sample(0, {9000})}, -1},
      {"falling on channel B reads its own offset", kCondChannel, 5, 1.0, 0, 0x03,
       {Sample(0, {0, 9000}), Sample(0, {0, 9000}), Sample(0, {0, 9000}), Sample(0, {9000, 100})},
       3},
      {"digital high met by a sample's state bits", kCondChannel, 1, 1.0, 1, 0,
       {Sample(0x1, {}), Sample(0x3, {})}, 1},
      {"digital low met by an event record", kCondChannel, 0, 0.0, 0, 0,
       {Sample(0x1, {}), Event(0x0, 40)}, 1},
      {"sample count", kCondSamples, 0, 3, 0, 0,
       {Sample(0, {}), Event(0, 5), Sample(0, {}), Sample(0, {}), Sample(0, {})}, 3},
      {"time from sample spacing", kCondTime, 0, 0.002, 0, 0,  // 2 ms at 1 ms a unit
       {Sample(0, {}), Sample(0, {}), Sample(0, {}), Sample(0, {})}, 2},
  };
  for (const auto& c : cases) {
    BareInterface box;
    box.SetStartCondition(1000, 1, c.type, c.channel, c.value, c.slope, c.analogMask, sens);
    box.SetStartCurCondition();
    EXPECT_EQ(box.CondStarted(), FALSE) << c.name;
    std::vector<Record> records = c.records;
    EXPECT_EQ(FirstMet(box, records), c.met) << c.name;
    if (c.met >= 0) {
      EXPECT_EQ(box.CondStarted(), TRUE) << c.name;
    }
  }
}

TEST(ConditionEngine, TimeConditionMetWithNoDataByTheClock) {
  UseManualClock(true);
  // 1.005 s has no exact binary form: it must still wait 1005 ms.
  for (auto [seconds, ms] : {std::pair{1.5, 1500u}, std::pair{1.005, 1005u}}) {
    BareInterface box;
    box.SetStartCondition(1000, 1, kCondTime, 0, seconds, 0, 0, nullptr);
    box.SetStartCurCondition();
    AdvanceManualClock(ms - 1);
    EXPECT_EQ(box.CheckCurCondition(nullptr), FALSE) << seconds;
    AdvanceManualClock(1);
    EXPECT_EQ(box.CheckCurCondition(nullptr), TRUE) << seconds;
    EXPECT_EQ(box.CondStarted(), TRUE);
  }
  UseManualClock(false);
}

TEST(ConditionEngine, NoStartConditionGoesStraightToTheStopPhase) {
  BareInterface box;
  box.SetStopCondition(1000, 1, kCondSamples, 0, 2, 0, 0, nullptr);
  box.SetStartCurCondition();
  EXPECT_EQ(box.CondStarted(), TRUE);
  EXPECT_EQ(box.CurCondition(), kCondSamples);
  Record e = Event(0, 500);
  box.CheckCurCondition(e.data());
  EXPECT_EQ(ReadBigEndian32(e.data() + 1), 500u);  // no start time subtracted
  std::vector<Record> rest = {Sample(0, {}), Sample(0, {})};
  EXPECT_EQ(FirstMet(box, rest), 1);
  EXPECT_EQ(box.CurCondition(), kCondNone);  // met in the stop phase: the run ends
}

TEST(ConditionEngine, TimesCountFromTheStartAfterItFires) {
  BareInterface box;
  box.SetStartCondition(1000, 1, kCondChannel, 0, 1.0, 1, 0, nullptr);
  box.SetStopCondition(1000, 1, kCondTime, 0, 10.0, 0, 0, nullptr);
  box.SetStartCurCondition();
  std::vector<Record> r = {Event(0x0, 100), Event(0x1, 250)};
  EXPECT_EQ(FirstMet(box, r), 1);
  EXPECT_EQ(box.StartTime(), 250u);
  EXPECT_EQ(ReadBigEndian32(r[1].data() + 1), 0u);  // the firing record itself
  Record echo = Echo(1234, 300);
  box.AdjustTimeStamp(echo.data());
  EXPECT_EQ(ReadBigEndian32(echo.data() + 3), 50u);
  EXPECT_EQ(box.CurCondition(), kCondTime);  // the stop condition is armed
}

TEST(ConditionEngine, ThresholdsInCounts) {
  const uint8_t sens[3] = {10, 100, 100};
  const struct { int16_t channel; double volts; uint8_t mask; int16_t value, offset; } cases[] = {
      {4, 1.0, 0x07, 32760, 0},    // channel A at sensitivity 10
      {5, 0.1, 0x07, 32700, 2},    // 327 counts times sensitivity 100
      {5, 5.0, 0x07, 32767, 2},    // beyond the range: held, not wrapped
      {6, 1.0, 0x05, 3276, 2},     // channel C is not scaled; only A is below it
      {4, -0.2, 0x01, -6550, 0},
      {4, -5.0, 0x01, -32768, 0},
  };
  for (const auto& c : cases) {
    BareInterface box;
    box.SetStartCondition(1000, 1, kCondChannel, c.channel, c.volts, 1, c.mask, sens);
    EXPECT_EQ(box.StartValue(), c.value) << c.channel << " " << c.volts;
    EXPECT_EQ(box.StartChanOffset(), c.offset) << c.channel;
  }
}

TEST(ConditionEngine, InBoxTriggerAndClearing) {
  BareInterface box;
  box.SetStartCondition(1000, 1, kCondSamples, 0, 5, 0, 0, nullptr);
  box.SetCondStarted();
  EXPECT_EQ(box.CondStarted(), TRUE);
  EXPECT_EQ(box.CurCondition(), kCondNone);
  box.ClearConditions();
  EXPECT_EQ(box.StartCondition(), kCondNone);
  EXPECT_STREQ(box.GetModel(), "ninguno");
  EXPECT_EQ(box.Connected(), FALSE);
}

}  // namespace

namespace {

TEST(ChannelRectangles, FromTheLayoutTemplate) {
  BareInterface heron;  // layout 1004: digital 3 and 4 missing
  Rect r[9];
  ASSERT_EQ(heron.GetChannelRectangles(r, 9, Point{10, 5}), 7);
  EXPECT_EQ(r[0], (Rect{34, 33, 69, 68}));          // moved by the origin, inclusive
  EXPECT_EQ(r[2], (Rect{-100, -100, 1, 1}));        // a channel Heron lacks
  EXPECT_EQ(r[3], (Rect{-100, -100, 1, 1}));
  EXPECT_EQ(r[4], (Rect{34, 105, 69, 140}));        // analog A
  EXPECT_EQ(heron.GetChannelRectangles(r, 2, Point{0, 0}), 2);  // never past the array
}

}  // namespace
