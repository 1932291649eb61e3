// A sensor the user places has its formulas checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../shell/recording_alert_sink.h"
#include "calc/sensor_formulas.h"
#include "setup/ch_setup.h"

namespace {

class PickingASensor : public ::testing::Test {
 protected:
  void SetUp() override {
    InitChannelRecords();
    FindStartupSensors();
    SetAlertSink(&alerts);
  }
  void TearDown() override { SetAlertSink(nullptr); }
  RecordingAlertSink alerts;
};

// `stream` with the formula `from` (whole, with its terminating zero)
// replaced by `to`, of the same length.
std::vector<uint8_t> WithFormula(CatalogueStream stream, std::string from, std::string to) {
  std::vector<uint8_t> bytes(stream.begin(), stream.end());
  from.push_back('\0');
  auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
  EXPECT_NE(at, bytes.end()) << from;
  if (at != bytes.end()) std::copy(to.begin(), to.end(), at);
  return bytes;
}

TEST_F(PickingASensor, ItsFormulasAreCheckedAndTheFirstBadOneReported) {
  // The conductivity sensor's second and third formulas spoilt: one alert,
  // for the first, and the sensor stays plugged.
  std::vector<uint8_t> analog =
      WithFormula(WithFormula(AnalogCatalogue(), "# 10 /", "# 10 ?"), "# 100 /", "# 100 $");
  ASSERT_TRUE(PlugSensorAndCheck(4, 141, 4, analog, DigitalCatalogue()));
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0].templateId, 205);
  EXPECT_EQ(alerts.shown[0].params[0], "Porcentajes de fichas equivocadas '?'.");
  EXPECT_EQ(gChSetup[4].sensorID, 141);
  EXPECT_EQ(gChSetup[4].plugIconID, kStandardPlugIcon);
  // A digital sensor's formulas too.
  std::vector<uint8_t> digital = WithFormula(DigitalCatalogue(), "#0 s * 2 /", "#0 s * 2 _");
  ASSERT_TRUE(PlugSensorAndCheck(0, gMotionSensorID, 4, AnalogCatalogue(), digital));
  ASSERT_EQ(alerts.shown.size(), 2u);
  EXPECT_EQ(alerts.shown[1].params[0], "Porcentajes de fichas equivocadas '_'.");
  EXPECT_EQ(gChSetup[0].sensorID, gMotionSensorID);
  // The built-in catalogue's formulas all pass.
  alerts.shown.clear();
  for (const CatalogueItem& it : ListCatalogue(AnalogCatalogue(), false)) ASSERT_TRUE(PlugSensorAndCheck(4, it.id, 4));
  for (const CatalogueItem& it : ListCatalogue(DigitalCatalogue(), true)) ASSERT_TRUE(PlugSensorAndCheck(0, it.id, 4));
  EXPECT_TRUE(alerts.shown.empty());
}

}  // namespace
