// The Heron driver against the simulated box, in memory on the manual clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "../shell/recording_alert_sink.h"
#include "drivers/heron.h"
#include "drivers/serial_link.h"
#include "drivers/srecord.h"
#include "shell/app_state.h"
#include "platform/port_list.h"
#include "platform/program_dir.h"
#include "sim_port.h"
#include "boxsim/heron_sim.h"

namespace {

using boxsim::HeronConfig;
using boxsim::HeronFirmware;
using boxsim::HeronRom;
using boxsim::HeronSimulator;

// Runs the driver end to end against a simulated box in the same process, and checks what it
// reports against what the box itself knows. A test calls Attach with a box configuration before
// it connects; the port the driver then opens comes from the factory set there and talks to that
// box. Streaming tests move the manual clock on and call GetData in turn, gathering the pieces
// into one stream before they take it apart. Factory, port list, alert sink and clock mode outlive
// a test, so TearDown puts them back.
class HeronWithBox : public ::testing::Test {
 protected:
  void Attach(HeronConfig config) {
    box = std::make_shared<HeronSimulator>(config);
    // The factory looks at `box` when a port is opened, so a later connection reaches the same
    // simulator with its state and log kept.
    SetSerialPortFactory([this] { return std::make_unique<SimulatedBoxPort>(box); });
  }
  void SetUp() override {
    UseManualClock(true);
    SetAlertSink(&alerts);
    SetConfiguredPorts({"/dev/simulated"});
  }
  void TearDown() override {
    CloseCommPort();
    SetSerialPortFactory(nullptr);
    SetConfiguredPorts({});
    // The sink is a member of the fixture, so the pointer to it has to go before the fixture does.
    SetAlertSink(nullptr);
    UseManualClock(false);
  }
  RecordingAlertSink alerts;
  std::shared_ptr<HeronSimulator> box;
};

TEST_F(HeronWithBox, ConnectLoadsTheFirmwareEachRomNeeds) {
  const struct { HeronRom rom; int records; } cases[] = {
      {HeronRom::kRamRunning, 0},  // already running: no download
      {HeronRom::kNeedsRam, 1},
      {HeronRom::kRom10NeedsPatch, 1},
  };
  for (const auto& c : cases) {
    HeronConfig config;
    config.rom = c.rom;
    Attach(config);
    Heron heron;
    ASSERT_EQ(heron.ConnectWithProgress(), 0);
    EXPECT_EQ(heron.Connected(), TRUE);
    EXPECT_EQ(box->Firmware(), HeronFirmware::kRam);
    // `records` only says whether a download is expected; its 1 is not a count.
    EXPECT_EQ(box->AcceptedRecords() > 0, c.records > 0);
    EXPECT_TRUE(alerts.shown.empty());
    CloseCommPort();
  }
}

TEST_F(HeronWithBox, ASelfTestFailureIsReported) {
  HeronConfig config;
  config.rom = HeronRom::kNeedsRam;
  config.selfTestCode = 0x0102;
  Attach(config);
  Heron heron;
  EXPECT_EQ(heron.ConnectWithProgress(), 20009);
}

TEST_F(HeronWithBox, EverySampleMatchesTheSignal) {
  HeronConfig config;
  config.signals.analog[0] = {boxsim::Waveform::kSine, 2.5, 1.0, 0.0};
  config.signals.analog[1] = {boxsim::Waveform::kRamp, 0.8, 2.0, 0.1};
  Attach(config);
  Heron heron;
  ASSERT_EQ(heron.ConnectWithProgress(), 0);
  const uint8_t gains[3] = {1, 10, 1};
  ASSERT_EQ(heron.StartData(10000, 1, 0x03, 0, 0, 0, 0, gains, FALSE), 0);
  std::vector<uint8_t> stream;
  for (int i = 0; i < 100; ++i) {
    AdvanceManualClock(10);
    std::vector<uint8_t> buf(4096);
    // Room on the way in, bytes delivered on the way out, so it is set afresh for each call.
    int32_t size = 4096;
    ASSERT_EQ(heron.GetData(buf.data(), size), 0);
    stream.insert(stream.end(), buf.begin(), buf.begin() + size);
  }
  heron.StopData();
  // Two channels make records of five bytes, a header and two 16-bit values, and GetData hands out
  // whole records only.
  ASSERT_EQ(stream.size() % 5, 0u);
  size_t samples = stream.size() / 5;
  EXPECT_GE(samples, 95u);
  for (size_t k = 0; k < samples; ++k) {
    const uint8_t* r = &stream[k * 5];
    ASSERT_EQ(r[0] & 0xF0, 0x10);
    // The time comes from the sample's index, so a lost or doubled sample would put the later ones
    // out of step with the signal.
    double t = box->SampleTimeSeconds(k);
    EXPECT_EQ(int16_t((r[1] << 8) | r[2]), box->ExpectedRaw(0, t, 1)) << k;
    // Channel 1 was started at gain 10, so its expected count is taken at that gain.
    EXPECT_EQ(int16_t((r[3] << 8) | r[4]), box->ExpectedRaw(1, t, 10)) << k;
  }
}

TEST_F(HeronWithBox, ASilentBoxIsAReadFailure) {
  Attach(HeronConfig{});
  Heron heron;
  ASSERT_EQ(heron.ConnectWithProgress(), 0);
  const uint8_t gains[3] = {1, 1, 1};
  ASSERT_EQ(heron.StartData(10000, 1, 0x01, 0, 0, 0, 0, gains, FALSE), 0);
  box->SetSilent(true);
  std::vector<uint8_t> buf(4096);
  int16_t r = 0;
  // The driver bears some seconds of silence before it gives up; 100 steps of 100 ms allow it ten,
  // and the first nonzero result ends the loop.
  for (int i = 0; i < 100 && r == 0; ++i) {
    AdvanceManualClock(100);
    int32_t size = 4096;
    r = heron.GetData(buf.data(), size);
  }
  EXPECT_EQ(r, 20004);
}

TEST_F(HeronWithBox, StoredStateRoundTripsAndABadEchoFails) {
  for (bool wrong : {false, true}) {
    HeronConfig config;
    config.wrongStateChecksum = wrong;
    Attach(config);
    Heron heron;
    ASSERT_EQ(heron.ConnectWithProgress(), 0);
    std::vector<uint8_t> state(3072);
    // Cut to a byte, i * 7 takes all 256 values before it repeats, so a dropped or shifted byte
    // shows.
    for (size_t i = 0; i < state.size(); ++i) state[i] = static_cast<uint8_t>(i * 7);
    // The store call takes its block by move; `state` stays whole for the comparison below.
    std::vector<uint8_t> copy = state;
    EXPECT_EQ(heron.LogStateStore(std::move(copy)), wrong ? -1 : 0);
    // The wrong round is the last, so its port is left for TearDown to close.
    if (wrong) continue;
    std::vector<uint8_t> back;
    ASSERT_EQ(heron.LogStateRetrieve(back), 0);
    EXPECT_EQ(back, state);
    CloseCommPort();
  }
}

}  // namespace

namespace {

// The ping period goes to the box in 100 us units, 10000 / rate with the
// rate held to 1-120 Hz; the rate-controlled flag goes as given.
TEST_F(HeronWithBox, PingPeriodAndRateFlagReachTheBox) {
  Attach(HeronConfig{});
  Heron heron;
  ASSERT_EQ(heron.ConnectWithProgress(), 0);
  // The quotient is cut, not rounded: 10000 / 7 = 1428.57 goes out as 1428. A rate of 500 is held
  // to 120, giving 83.
  const struct { double rate; uint16_t period; } pings[] = {
      {0.5, 10000}, {1, 10000}, {3, 3333}, {7, 1428}, {20, 500}, {120, 83}, {500, 83},
  };
  for (const auto& p : pings) {
    ASSERT_EQ(heron.SetupDigitalPinger(1, p.rate), 0);
    EXPECT_EQ(box->Timing().pingPeriod, p.period) << p.rate;
  }
  const uint8_t gains[3] = {1, 1, 1};
  // TRUE comes again after FALSE, so a flag that stuck at either value would be caught.
  for (Boolean flag : {TRUE, FALSE, TRUE}) {
    ASSERT_EQ(heron.StartData(10000, 1, 0x01, 0, 0, 0, 0, gains, flag), 0);
    EXPECT_EQ(box->Timing().rateFlag, flag);
    EXPECT_EQ(box->Timing().pingPeriod, 83);  // the last one set stays
    heron.StopData();
  }
}

// The firmware comes from beside the program, never from the document's
// folder (which a save or an open changes).
TEST_F(HeronWithBox, AFirmwareFileNextToTheProgramComesFirst) {
  namespace fs = std::filesystem;
  // The process id keeps test runs at the same time out of each other's files.
  fs::path base = fs::temp_directory_path() / ("tarnwick-firmware-test-" + std::to_string(::getpid()));
  // Writes a firmware file with `records` data records and returns its folder; the differing
  // counts later tell which file was loaded.
  auto image = [&](const char* sub, uint32_t records) {
    fs::path dir = base / sub;
    fs::create_directories(dir);
    std::ofstream f(dir / "HERONRAM.S28");
    f << "S0030000FC\r\n";
    uint8_t data[4] = {1, 2, 3, 4};
    for (uint32_t a = 0; a < records; ++a) f << FormatSRecord('2', a * 4, data, 4) << "\r\n";
    f << "S804000000FB\r\n";
    return dir.string();
  };
  std::string program = image("program", 3), documents = image("documents", 5);
  // -1 stands for the built-in image. In that case the program directory is `base`, which holds
  // the two subfolders but no firmware file itself.
  const struct { const char* what; std::string programDir, docDir; int records; } cases[] = {
      {"beside the program", program, documents, 3},
      {"only in the document's folder: the built-in image", base.string(), documents, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetProgramDirectory(c.programDir);
    std::snprintf(gDocPath, sizeof gDocPath, "%s", c.docDir.c_str());
    HeronConfig config;
    config.rom = HeronRom::kNeedsRam;
    Attach(config);
    Heron heron;
    EXPECT_EQ(heron.ConnectWithProgress(), 0);
    // The document folder's file would give exactly 5 and so fail either check.
    if (c.records > 0) EXPECT_EQ(box->AcceptedRecords(), c.records);
    else EXPECT_GT(box->AcceptedRecords(), 5);
    CloseCommPort();
  }
  // TearDown does not reset these two, so a later test would otherwise inherit them.
  SetProgramDirectory("");
  gDocPath[0] = '\0';
  fs::remove_all(base);
}

// Without a test's say, the directory is the running executable's.
TEST(ProgramDirectory, IsTheExecutablesOwn) {
  // Holds only while the test executable is named test_drivers.
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(ProgramDirectory()) / "test_drivers"));
}

TEST_F(HeronWithBox, LoggingAwayAndRetrievingTheRecords) {
  HeronConfig config;
  // A constant signal gives the same count at any moment, so the logged records can be checked
  // without knowing their times.
  config.signals.analog[0] = {boxsim::Waveform::kConstant, 0, 1, 1.5};
  Attach(config);
  {
    // This driver object ends with the block; the second one has to learn of the log from the box.
    Heron heron;
    ASSERT_EQ(heron.ConnectWithProgress(), 0);
    const uint8_t gains[3] = {1, 1, 1};
    ASSERT_EQ(heron.LogEnable(100000, 1, 0x01, 0, 0, 0, 0, gains), 0);
    EXPECT_EQ(heron.Connected(), FALSE);  // the box records on its own
    EXPECT_EQ(gCommPort, -1);
    EXPECT_TRUE(box->Logging());
  }
  AdvanceManualClock(1000);  // a second away from the computer
  Heron heron;
  ASSERT_EQ(heron.ConnectWithProgress(), 0);
  int32_t count = 0;
  int16_t flags = 0;
  ASSERT_EQ(heron.LogBufferState(&count, &flags), 0);
  EXPECT_GT(count, 0);
  ASSERT_EQ(heron.SendLogBuffer(0, 0x01), 0);
  std::vector<uint8_t> stream;
  // 0x68 closes the log. The limit of 50 rounds keeps a missing end mark from looping for ever.
  for (int i = 0; i < 50 && (stream.empty() || stream.back() != 0x68); ++i) {
    AdvanceManualClock(10);
    std::vector<uint8_t> buf(4096);
    int32_t size = 4096;
    ASSERT_EQ(heron.GetData(buf.data(), size), 0);
    stream.insert(stream.end(), buf.begin(), buf.begin() + size);
  }
  ASSERT_FALSE(stream.empty());
  EXPECT_EQ(stream.back(), 0x68);
  // The end mark comes off first, then one channel makes three bytes a record: 31 bytes are 10
  // samples.
  size_t samples = (stream.size() - 1) / 3;
  EXPECT_GE(samples, 9u);
  for (size_t k = 0; k < samples; ++k)
    EXPECT_EQ(int16_t((stream[k * 3 + 1] << 8) | stream[k * 3 + 2]), box->ExpectedRaw(0, 0, 1));
}

}  // namespace
