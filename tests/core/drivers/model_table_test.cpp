/*
 * Pins the capability data of each box model against hand-written tables. A row's model either
 * builds a FakeBox, which adds no capability answers of its own, or is looked up with
 * FindBoxModel, and the reported values are compared with the row. The tests share no state, so
 * their order does not matter. A deliberate change to a model's data has to be made in these rows
 * too.
 */
#include <gtest/gtest.h>

#include <set>

#include "drivers/model_table.h"
#include "../fake_box.h"

namespace {

TEST(ModelTable, ShortestPeriodsByStreams) {
  // streams: -1 (nothing in use) to 6.
  const struct {
    int16_t type;
    // The index is the stream count plus one, so that -1 (nothing in use) lands on index 0. Kite
    // with three streams reads periods[4], which is 50.
    uint32_t periods[8];
  } rows[] = {
      {kKite, {100, 10, 10, 20, 50, 50, 100, 100}},
      {kWren, {5000, 5000, 5000, 5000, 10000, 10000, 10000, 10000}},
      {kHeron, {50, 50, 50, 100, 100, 100, 100, 100}},
      {kEgret, {100, 4, 4, 10, 10, 20, 100, 100}},
  };
  for (const auto& row : rows) {
    FakeBox box(row.type);
    // The counter has to be signed because the range starts at -1.
    for (int16_t s = -1; s <= 6; ++s)
      EXPECT_EQ(box.MinSamplePeriod(s), row.periods[s + 1]) << row.type << " streams " << s;
  }
}

TEST(ModelTable, CapabilitiesOfEachModel) {
  const struct {
    int16_t type;
    int16_t picture, layout, analog, digital;
    // Unsigned because 3600000000, one hour in microseconds, does not fit a signed 32-bit value.
    uint32_t maxPeriod;
    // gainA is checked on channel 4 and gainC on channel 6. They need separate columns because
    // Kite allows 100 on the first and 1 on the second.
    int16_t gainA, gainC;
    bool output, logging, inBoxTrigger, preTrigger, autoCal;
    double maxFrequency;
    int16_t icon0, icon4, icon7, icon8;
  } rows[] = {
      {kKite, 132, 1001, 4, 4, 100000, 100, 1, true, false, false, false, false, 5000, 400, 404, 407, 0},
      {kWren, 134, 1003, 3, 0, 100000, 10, 1, false, false, false, false, false, 0, 0, 404, 0, 0},
      {kHeron, 135, 1004, 3, 2, 3600000000u, 10, 1, false, true, true, true, false, 0, 418, 404, 0, 0},
      {kEgret, 136, 1005, 4, 4, 3600000000u, 100, 100, true, false, true, false, true, 50000, 400, 751, 755, 754},
  };
  for (const auto& r : rows) {
    FakeBox box(r.type);
    // The expectations below do not print the model, so this adds its type to any failure message.
    SCOPED_TRACE(r.type);
    EXPECT_EQ(box.Exception(), 0);
    EXPECT_EQ(box.GetType(), r.type);
    EXPECT_EQ(box.GetPictureID(), r.picture);
    EXPECT_EQ(box.GetChannelLayoutID(), r.layout);
    EXPECT_EQ(box.NumAnalog(), r.analog);
    EXPECT_EQ(box.NumDigital(), r.digital);
    EXPECT_EQ(box.MaxSamplePeriod(), r.maxPeriod);
    EXPECT_EQ(box.MaxGain(4), r.gainA);
    EXPECT_EQ(box.MaxGain(6), r.gainC);
    EXPECT_EQ(box.MaxGain(0), 1);
    EXPECT_EQ(box.MaxGain(200), 1);  // no such channel: no gain choice
    EXPECT_EQ(box.HasAnalogOutput(), r.output ? TRUE : FALSE);
    EXPECT_EQ(box.SupportsLogging(), r.logging ? TRUE : FALSE);
    // The log state size follows the logging column: 3072 for Heron and Egret, 0 for the two
    // models that cannot log.
    EXPECT_EQ(box.MaxLogStateSize(), r.logging ? 3072 : 0);
    EXPECT_EQ(box.HasInBoxTrigger(), r.inBoxTrigger ? TRUE : FALSE);
    EXPECT_EQ(box.HasPreTriggerData(), r.preTrigger ? TRUE : FALSE);
    EXPECT_EQ(box.HasAutoCal(), r.autoCal ? TRUE : FALSE);
    // Current measuring has no column and borrows autoCal's, since Egret is the one model with
    // either. A model with just one of the two would need a column of its own.
    EXPECT_EQ(box.HasCurrentMeasure(), r.autoCal ? TRUE : FALSE);
    EXPECT_EQ(box.MaxFunctionFrequency(), r.maxFrequency);
    EXPECT_EQ(box.GetIconID(0), r.icon0);
    EXPECT_EQ(box.GetIconID(4), r.icon4);
    EXPECT_EQ(box.GetIconID(7), r.icon7);
    EXPECT_EQ(box.GetIconID(8), r.icon8);
    // Channel 8 is the last that can have an icon; asking beyond it must give 0.
    EXPECT_EQ(box.GetIconID(9), 0);
  }
}

TEST(ModelTable, GainsAndPlugIconsOfEveryChannel) {
  const struct {
    int16_t type;
    // Indexed by channel number, 0 to 8. Egret's icons for channels 4 to 8 run 751, 752, 753, 755,
    // 754, so they cannot be replaced by counting up from the first.
    int16_t gains[9], icons[9];
  } rows[] = {
      {kKite, {1, 1, 1, 1, 100, 100, 1, 1, 1}, {400, 401, 402, 403, 404, 405, 406, 407, 0}},
      {kWren, {1, 1, 1, 1, 10, 10, 1, 1, 1}, {0, 0, 0, 0, 404, 405, 406, 0, 0}},
      {kHeron, {1, 1, 1, 1, 10, 10, 1, 1, 1}, {418, 419, 0, 0, 404, 405, 406, 0, 0}},
      {kEgret, {1, 1, 1, 1, 100, 100, 100, 1, 1}, {400, 401, 402, 403, 751, 752, 753, 755, 754}},
  };
  for (const auto& r : rows) {
    FakeBox box(r.type);
    for (uint8_t ch = 0; ch < 9; ++ch) {
      // A uint8_t would be streamed as a character, hence the int() in the message.
      EXPECT_EQ(box.MaxGain(ch), r.gains[ch]) << r.type << " channel " << int(ch);
      EXPECT_EQ(box.GetIconID(ch), r.icons[ch]) << r.type << " channel " << int(ch);
    }
  }
}

TEST(ModelTable, SerialPortSettingsOfEachModel) {
  const struct {
    int16_t type;
    const char* settings;
    int in, out;
    bool flow;
    uint32_t notConfigured, busy, identify;
  } rows[] = {
      {kHeron, ":19200,n,8,1", 32000, 3072, true, 1500, 500, 500},
      {kEgret, ":19200,n,8,1", 8192, 1, true, 1500, 500, 500},
      {kWren, ":9600,n,8,2", 4096, 128, false, 1500, 750, 750},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.type);
    const SerialModelSettings& s = FindBoxModel(r.type)->serial;
    ASSERT_NE(s.settings, nullptr);
    EXPECT_STREQ(s.settings, r.settings);
    EXPECT_EQ(s.inQueue, r.in);
    EXPECT_EQ(s.outQueue, r.out);
    EXPECT_EQ(s.receiveFlowLines, r.flow);
    EXPECT_EQ(s.pauseNotConfigured, r.notConfigured);
    EXPECT_EQ(s.pauseBusy, r.busy);
    EXPECT_EQ(s.pauseIdentify, r.identify);
  }
  EXPECT_EQ(FindBoxModel(kKite)->serial.settings, nullptr);  // SCSI only
}

TEST(ModelTable, SearchOrderAndRules) {
  // A vector for the types, because their table order is the order of the search; a set for the
  // buttons, whose order does not matter. Two models sharing a button would leave fewer than four
  // ids in the set and fail the comparison.
  std::vector<int16_t> order;
  std::set<int16_t> buttons;
  for (const BoxModel& m : BoxModels()) {
    order.push_back(m.type);
    buttons.insert(m.chooserButton);
  }
  EXPECT_EQ(order, (std::vector<int16_t>{kEgret, kKite, kHeron, kWren}));
  EXPECT_EQ(buttons, (std::set<int16_t>{14306, 14307, 14308, 14309}));
  EXPECT_TRUE(FindBoxModel(kKite)->leftOutWithAltCtrl);
  EXPECT_FALSE(FindBoxModel(kEgret)->leftOutWithAltCtrl);
  EXPECT_FALSE(FindBoxModel(kWren)->holdsOnStartFailure);
  EXPECT_TRUE(FindBoxModel(kHeron)->holdsOnStartFailure);
  EXPECT_FALSE(FindBoxModel(kKite)->showsFailures);
  EXPECT_TRUE(FindBoxModel(kWren)->showsFailures);
  EXPECT_EQ(FindBoxModel(0), nullptr);
  // A constructor cannot return an error, so an unknown type shows up in Exception(). The
  // capability calls must still have some model's data to answer from, which the NumAnalog check
  // confirms.
  FakeBox unknown(9);
  EXPECT_EQ(unknown.Exception(), -1);  // refused, and still safe to ask
  EXPECT_GT(unknown.NumAnalog(), 0);
}

}  // namespace
