// What a display dropped on a channel offers: the channel as it is, one
// named measure, or the sensor's measures to choose from.
#include <gtest/gtest.h>

#include <cstring>

#include "display/display.h"
#include "setup/ch_setup.h"
#include "setup/setup_globals.h"

namespace {

void Name(char* field, const char* text) { std::strcpy(field, text); }

CalcRec Calc(const char* shortName, const char* longName, const char* units) {
  CalcRec c;
  Name(c.shortName, shortName);
  Name(c.longName, longName);
  Name(c.units, units);
  return c;
}

class DropOfferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitChannelRecords();
    ChSetupRec& a = gChSetup[4];
    a.plugIconID = 128;
    a.sensorID = 128;
    Name(a.measurementName, "Voltaje");
    Name(a.units, "V");
    ChSetupRec& gate = gChSetup[0];  // a two-channel digital sensor on 1 and 2
    gate.plugIconID = 131;
    gate.sensorID = 131;
    gate.calcs = {Calc("vGate", "Velocidad", "m/s"), Calc("tGate", "Tiempo", "s")};
    gChSetup[1].plugIconID = 131;
  }
  void TearDown() override { InitChannelRecords(); }
};

TEST_F(DropOfferTest, NothingToChooseGivesTheInputsThemselves) {
  DropOffer keyboard = OfferForDrop(kSourceKeyboard, -1);
  ASSERT_EQ(keyboard.inputs.size(), 1u);
  EXPECT_EQ(keyboard.inputs[0].type, kSourceKeyboard);
  EXPECT_TRUE(OfferForDrop(kSourceChannel, 9).inputs.empty());  // no such channel
  EXPECT_TRUE(OfferForDrop(kSourceChannel, -1).inputs.empty());

  DropOffer empty = OfferForDrop(kSourceChannel, 5);  // nothing plugged on B
  ASSERT_EQ(empty.inputs.size(), 1u);
  EXPECT_EQ(empty.inputs[0].channel, &gChSetup[5]);
  EXPECT_STREQ(empty.inputs[0].name, "");

  DropOffer voltage = OfferForDrop(kSourceChannel, 4);  // one measure, named
  ASSERT_EQ(voltage.inputs.size(), 1u);
  EXPECT_TRUE(voltage.measures.empty());
  EXPECT_STREQ(voltage.inputs[0].name, "Voltaje");

  gChSetup[0].calcs.resize(1);  // a digital sensor with one calculation
  DropOffer one = OfferForDrop(kSourceChannel, 0);
  ASSERT_EQ(one.inputs.size(), 1u);
  EXPECT_STREQ(one.inputs[0].name, "vGate");
}

TEST_F(DropOfferTest, SeveralMeasuresAreOfferedAndPicked) {
  gChSetup[4].calcs = {Calc("dV", "Derivada", "V/s")};
  DropOffer analog = OfferForDrop(kSourceChannel, 4);
  EXPECT_TRUE(analog.inputs.empty());
  ASSERT_EQ(analog.measures.size(), 2u);  // the calibrated measure first
  EXPECT_EQ(analog.measures[0].label, "Voltaje (V)");
  EXPECT_EQ(analog.measures[1].label, "Derivada, dV (V/s)");

  // The second channel of the gate leads back to the one carrying the sensor.
  DropOffer gate = OfferForDrop(kSourceChannel, 1);
  EXPECT_EQ(gate.base.channel, &gChSetup[0]);
  ASSERT_EQ(gate.measures.size(), 2u);
  EXPECT_EQ(gate.measures[0].label, "Velocidad, vGate (m/s)");
  std::vector<InputRec> picked = gate.Chosen({1, 7, -1, 0});  // unknown picks left out
  ASSERT_EQ(picked.size(), 2u);
  EXPECT_STREQ(picked[0].name, "tGate");
  EXPECT_STREQ(picked[1].name, "vGate");
  EXPECT_EQ(picked[0].channel, &gChSetup[0]);
  EXPECT_EQ(picked[0].type, kSourceChannel);

  std::vector<int> many(20, 0);
  EXPECT_EQ(gate.Chosen(many).size(), size_t{kDisplayInputs - 1});  // as many as a display takes
}

}  // namespace
