// The built-in catalogue: its streams, lookups, copies into channel records
// and plugging.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "../shell/recording_alert_sink.h"
#include "setup/sensor_catalogue.h"
#include "shell/text_encoding.h"

namespace {

std::string U(const char* cp1252) { return Cp1252ToUtf8(cp1252); }

TEST(Catalogue, BothStreamsWalkEndToEndWithUniqueIds) {
  for (bool digital : {false, true}) {
    auto items = ListCatalogue(digital ? DigitalCatalogue() : AnalogCatalogue(), digital);
    EXPECT_EQ(items.size(), digital ? 24u : 32u);
    std::set<int16_t> ids;
    for (const auto& it : items) {
      EXPECT_TRUE(ids.insert(it.id).second) << it.id;
      EXPECT_GT(it.icon, 0);
      // Every entry copies into a record and comes back with its id.
      ChSetupRec r;
      r.channelBit = 1;
      EXPECT_EQ(digital ? GetDigitalSensorResource(it.id, r) : GetAnalogSensorResource(it.id, r), it.id);
      EXPECT_EQ(r.sensorName, it.spanishName);
    }
  }
  // The chooser's order is the stream's: first and last of each list.
  auto analog = ListCatalogue(AnalogCatalogue(), false);
  EXPECT_EQ(U(analog.front().spanishName.c_str()), "Sensor de Voltaje");
  EXPECT_EQ(U(analog.back().spanishName.c_str()), "Electrómetro (Básico)");
  auto digital = ListCatalogue(DigitalCatalogue(), true);
  EXPECT_EQ(U(digital.front().spanishName.c_str()), "Sensor de Movimiento");
  EXPECT_EQ(U(digital.back().spanishName.c_str()), "Sonda Lógica");
}

TEST(Catalogue, AnalogEntriesFieldByField) {
  struct Case {
    const char* name;
    int16_t id, icon, sensitivity;
    const char* measurement;
    const char* units;
    double slope;
    size_t calcs;
  };
  const Case cases[] = {
      {"Voltage Sensor", 128, 500, 1, "Voltaje", "V", 1.0, 0},
      {"Temperature Sensor", 136, 503, 10, "Temperatura", "grados C", 100.0, 0},
      {"Sound Sensor", 151, 506, 100, "Intensidad", "% máx", 1000.0, 0},
      {"Barometer", 146, 455, 1, "Presión", "mm Hg", 25.4, 0},
      {"Conductivity Sensor", 141, 461, 1, "Conductividad", "uS/cm", 2000.0, 3},
      {"EKG Sensor", 147, 510, 1, "Voltaje", "mV", 1.0, 2},
  };
  for (const auto& c : cases) {
    ChSetupRec r;
    ASSERT_EQ(GetAnalogSensorResource(c.name, r), c.id) << c.name;
    EXPECT_EQ(r.sensorIcon, c.icon);
    EXPECT_EQ(r.sensitivity, c.sensitivity) << c.name;
    EXPECT_EQ(U(r.measurementName), c.measurement);
    EXPECT_EQ(U(r.units), c.units);
    EXPECT_NEAR(r.slope, c.slope, 1e-9) << c.name;
    EXPECT_EQ(r.calcs.size(), c.calcs) << c.name;
  }
  ChSetupRec r;
  GetAnalogSensorResource("Conductivity Sensor", r);
  EXPECT_STREQ(r.calcs[1].shortName, "cond2K");
  EXPECT_STREQ(r.calcs[1].longName, "0-2K Conductividad");
  EXPECT_STREQ(r.calcs[1].expression, "# 10 /");
}

TEST(Catalogue, DigitalEntriesFieldByField) {
  ChSetupRec motion;
  motion.channelBit = 1;
  ASSERT_EQ(GetDigitalSensorResource("Motion Sensor", motion), 128);
  EXPECT_EQ(motion.numChannels, 2);
  EXPECT_EQ(motion.setupOnPlug, TRUE);  // negative icon: its dialog opens on plugging
  EXPECT_EQ(motion.sensorIcon, 422);
  EXPECT_EQ(motion.extraPlugIcons[0], 144);
  EXPECT_EQ(motion.channelMask, 3);
  ASSERT_EQ(motion.numMeasurements, 1);
  EXPECT_EQ(motion.measurements[0].measType, 3);
  ASSERT_EQ(motion.numParams, 3);
  EXPECT_STREQ(motion.params[1].shortName, "s");
  EXPECT_DOUBLE_EQ(motion.params[1].value, 344.0);
  EXPECT_EQ(U(motion.params[1].longName), "Velocidad del Sonido");
  ASSERT_EQ(motion.calcs.size(), 4u);
  EXPECT_STREQ(motion.calcs[0].expression, "#0 s * 2 /");

  ChSetupRec pendulum;
  pendulum.channelBit = 2;  // digital channel 2
  ASSERT_EQ(GetDigitalSensorResource("Photogate & Pendulum", pendulum), 145);
  const auto& m = pendulum.measurements[0];
  ASSERT_EQ(m.numSteps, 5);
  EXPECT_EQ(std::vector<uint8_t>(m.steps, m.steps + 5), (std::vector<uint8_t>{0x20, 0x22, 0x20, 0x22, 0x20}));

  ChSetupRec pulley;
  EXPECT_EQ(GetDigitalSensorResource("Smart Pulley (Rotational)", pulley), 0);  // one blank: no
  EXPECT_EQ(GetDigitalSensorResource("Smart Pulley  (Rotational)", pulley), 138);
  EXPECT_NEAR(pulley.params[0].value, 0.6283185307, 1e-12);

  ChSetupRec probe;
  ASSERT_EQ(GetDigitalSensorResource("Logic Probe", probe), 150);
  EXPECT_EQ(probe.numMeasurements, 0);
  EXPECT_EQ(probe.numParams, 0);
  EXPECT_TRUE(probe.calcs.empty());

  char name[255];
  GetResourceName("SnsD", 137, name);
  EXPECT_STREQ(name, "Rotational Sensor");
  GetResourceName("Nope", 137, name);
  EXPECT_STREQ(name, "");
  EXPECT_TRUE(FindStartupSensors());
  EXPECT_EQ(gPowerAmpID, 129);
  EXPECT_EQ(gMotionSensorID, 128);
  EXPECT_EQ(gRotationSensorID, 137);
}

TEST(Catalogue, DamagedStreamsAreRefused) {
  CatalogueStream good = DigitalCatalogue();
  std::vector<uint8_t> bytes(good.begin(), good.end());
  ChSetupRec r;
  // Every cut before the end marker ends the walk early, never past the end.
  for (size_t cut : {size_t(1), size_t(7), bytes.size() / 2, bytes.size() - 3}) {
    std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    EXPECT_LT(ListCatalogue(truncated, true).size(), 24u) << cut;
    EXPECT_EQ(FindDigitalSensorResource(truncated, "Logic Probe", 0, r), 0) << cut;
  }
  // An over-long name: refused, not read past.
  std::vector<uint8_t> longName = {1, 0};
  longName.insert(longName.end(), 400, 'x');
  longName.push_back(0);
  EXPECT_TRUE(ListCatalogue(longName, false).empty());
  char out[255];
  const uint8_t* end = longName.data() + longName.size();
  EXPECT_EQ(ExtractResourceString(out, 255, longName.data() + 2, end), nullptr);
  const uint8_t shortText[] = {'a', 'b', 0, 'c'};
  EXPECT_EQ(ExtractResourceString(out, 2, shortText, shortText + 4), shortText + 3);
  EXPECT_STREQ(out, "a");  // maxLen - 1 characters
}

// One digital entry (one channel, one type-1 measurement with `timing`)
// and the end of the list.
std::vector<uint8_t> OneTimingEntry(const std::string& timing) {
  std::vector<uint8_t> b;
  auto num = [&](int16_t v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  };
  auto text = [&](const std::string& t) {
    b.insert(b.end(), t.begin(), t.end());
    b.push_back(0);
  };
  num(200);
  text("Gate");
  text("Puerta");
  num(1);    // channels
  num(420);  // icon
  num(1);    // measurements
  num(1);
  text(timing);
  num(0);  // parameters
  num(0);  // calcs
  num(0);  // end of the list
  return b;
}

TEST(Catalogue, TimingDigitsOutsideTheFourChannelsRefuseTheEntry) {
  struct Case {
    std::string timing;
    bool accepted;
    std::vector<uint8_t> steps;  // on digital channel 2 (bit 2)
  };
  const Case cases[] = {
      {"0\\0/", true, {0x20, 0x22}},
      {"3/", true, {0x10}},               // bit 16: its shifted copy falls off the byte
      {"0/1", true, {0x22}},              // a digit with nothing after it ends the measurement
      {"", true, {}},
      {"4/", false, {}},
      {"0/9\\", false, {}},
      {"\x01/", false, {}},               // below '0': a negative shift before
      {"|\\", false, {}},                 // 76 channels up
      {"0/x", false, {}},                 // a lone character that is no digit
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> stream = OneTimingEntry(c.timing);
    ChSetupRec r;
    r.channelBit = 2;
    int16_t found = FindDigitalSensorResource(stream, nullptr, 200, r);
    if (!c.accepted) {
      EXPECT_EQ(found, 0) << c.timing;
      EXPECT_EQ(r.sensorID, 0) << c.timing;
      EXPECT_EQ(r.numMeasurements, 0) << c.timing;
      EXPECT_EQ(r.channelBit, 2) << c.timing;  // the channel itself stays
      continue;
    }
    ASSERT_EQ(found, 200) << c.timing;
    ASSERT_EQ(r.numMeasurements, 1);
    const DigitalMeasurement& m = r.measurements[0];
    std::vector<uint8_t> steps(m.steps, m.steps + m.numSteps);
    EXPECT_EQ(steps, c.steps) << c.timing;
  }
}

class Plugging : public ::testing::Test {
 protected:
  void SetUp() override {
    InitChannelRecords();
    FindStartupSensors();
    SetAlertSink(&alerts);
  }
  void TearDown() override { SetAlertSink(nullptr); }
  RecordingAlertSink alerts;
};

TEST_F(Plugging, AThreeChannelSensorThatDoesNotFitLeavesTheChannelsFree) {
  EXPECT_FALSE(PlugSensor(2, 133, 4));  // "Three Photogates" on digital channel 3
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0].templateId, 212);
  for (int i = 2; i < 4; ++i) {
    EXPECT_EQ(gChSetup[i].plugIconID, 0) << i;
    EXPECT_EQ(gChSetup[i].sensorID, 0) << i;
  }
  EXPECT_TRUE(PlugSensor(0, 133, 4));
  EXPECT_EQ(gChSetup[0].sensorID, 133);
  EXPECT_EQ(gChSetup[1].plugIconID, 141);  // the further channels carry only their plug icon
  EXPECT_EQ(gChSetup[2].plugIconID, 141);
  EXPECT_EQ(gChSetup[1].sensorID, 0);
  EXPECT_FALSE(PlugSensor(0, 134, 2));     // four gates on a two-channel box
}

TEST_F(Plugging, ANewSensorOnTheSecondChannelRemovesTheWholeOldOne) {
  ASSERT_TRUE(PlugSensor(0, gMotionSensorID, 4));
  EXPECT_EQ(gChSetup[0].plugIconID, kMotionPlugIcon);
  EXPECT_EQ(gChSetup[1].plugIconID, 144);
  ASSERT_TRUE(PlugSensor(1, 130, 4));  // "Photogate & Picket Fence" onto channel 2
  EXPECT_EQ(gChSetup[0].plugIconID, 0);
  EXPECT_EQ(gChSetup[0].sensorID, 0);
  EXPECT_EQ(gChSetup[1].sensorID, 130);
  EXPECT_EQ(gChSetup[1].plugIconID, kStandardPlugIcon);
}

TEST_F(Plugging, AnalogChannelsAndChoosingNothing) {
  ASSERT_TRUE(PlugSensor(6, 151, 4));  // "Sound Sensor" on channel C
  EXPECT_EQ(gChSetup[6].sensitivity, 1);  // C has no sensitivity choice
  ASSERT_TRUE(PlugSensor(4, 151, 4));
  EXPECT_EQ(gChSetup[4].sensitivity, 100);
  ASSERT_TRUE(PlugSensor(4, 0, 4));  // no selection empties the channel
  EXPECT_EQ(gChSetup[4].plugIconID, 0);
  EXPECT_EQ(gChSetup[4].sensorID, 0);
}

}  // namespace
