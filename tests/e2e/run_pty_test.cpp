// Whole runs over the real serial layer: the simulated Heron box as its own
// process on a pseudo-terminal, the program's run cycle on the real clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "../core/acquisition/recorded_run_check.h"
#include "../core/acquisition/test_display.h"
#include "../core/drivers/recording_heron.h"
#include "../core/shell/recording_alert_sink.h"
#include "data/data_set.h"
#include "acquisition/run.h"
#include "box_process.h"
#include "boxsim/heron_sim.h"
#include "drivers/heron.h"
#include "drivers/serial_link.h"
#include "platform/clock.h"
#include "platform/port_list.h"
#include "platform/temp_files.h"
#include "setup/channel_rules.h"
#include "setup/sampling.h"
#include "setup/sensor_catalogue.h"
#include "setup/setup_globals.h"
#include "shell/app_state.h"
#include "shell/strings.h"
#include "resource_ids.h"

namespace {

const std::vector<std::string> kSignals = {"heron", "--rom", "ram", "--from-run-start", "A=sine:2.5:1",
                                           "B=triangle:0.5:3:0.2", "C=const:-1.25"};

class RunOverPty : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("tarnwick-e2e-run-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    SetTempDirectory(dir.string());
    SetAlertSink(&alerts);
    ResetSetupGlobals();
    ResetRunState();
    InitChannelRecords();
    InitDataCaches();
    ASSERT_TRUE(FindStartupSensors());
    for (int ch = 4; ch <= 6; ++ch) ASSERT_TRUE(PlugSensor(ch, 128, 2));
    gUserSamplePeriod = 10000;
    box = std::make_unique<BoxProcess>(kSignals);
    ASSERT_FALSE(box->device.empty());
    SetConfiguredPorts({box->device});
    gSignalInterface = new Heron;
    ASSERT_EQ(gSignalInterface->ConnectWithProgress(), 0);
    boxsim::HeronConfig config;
    for (size_t i = 4; i < kSignals.size(); ++i)
      ASSERT_TRUE(boxsim::ParseSignalOption(kSignals[i], config.signals));
    expected = std::make_unique<boxsim::HeronSimulator>(config);
  }
  // Another box on the line, with these options, connected.
  void UseBox(const std::vector<std::string>& args) {
    delete gSignalInterface;
    gSignalInterface = nullptr;
    CloseCommPort();
    box = std::make_unique<BoxProcess>(args);
    ASSERT_FALSE(box->device.empty());
    SetConfiguredPorts({box->device});
    gSignalInterface = new Heron;
    ASSERT_EQ(gSignalInterface->ConnectWithProgress(), 0);
  }
  void TearDown() override {
    StopExperiment();
    CloseExperiment();
    delete gSignalInterface;
    gSignalInterface = nullptr;
    CloseCommPort();
    SetConfiguredPorts({});
    box.reset();
    SetAlertSink(nullptr);
    SetTempDirectory("");
    std::filesystem::remove_all(dir);
  }
  // The main loop's idle passes for `ms` of real time.
  void RunFor(uint32_t ms) {
    uint32_t start = TickCount();
    while (gSampling && TickCount() - start < ms) {
      DoExperimentCycle();
      SleepMilliseconds(3);
    }
  }
  TestDisplay* Table() {
    auto* d = new TestDisplay;
    for (int i = 0; i < 3; ++i) d->SetInput(i, &gChSetup[4 + i], gChSetup[4 + i].measurementName);
    return d;
  }
  double Value(int ch, long k) {
    const ChSetupRec& r = gChSetup[4 + ch];
    return VoltsToValue(r, CountsToVolts(r, expected->ExpectedRaw(ch, k * 0.010, 1)));
  }

  std::filesystem::path dir;
  RecordingAlertSink alerts;
  std::unique_ptr<BoxProcess> box;
  std::unique_ptr<boxsim::HeronSimulator> expected;
};

TEST_F(RunOverPty, RecordThreeChannelsReplayThemMonitorAndRecordAgain) {
  TestDisplay* table = Table();
  StartExperiment(kRecord);
  ASSERT_TRUE(gSampling);
  RunFor(700);
  StopExperiment();
  EXPECT_TRUE(alerts.shown.empty());
  ASSERT_EQ(DataSetList().size(), 1u);
  EXPECT_EQ(DataSetList()[0].name, "Pasada #1");

  // The data set file: its header and every sample against the box's signals.
  long samples = CheckThreeChannelRun(*expected, 40);
  ASSERT_GT(samples, 0);

  // The live caches, then the same rebuilt from the file.
  for (int ch = 0; ch < 3; ++ch) {
    DataCache* cache = table->Inputs()[ch].runs[0];
    ASSERT_TRUE(cache);
    ASSERT_EQ(cache->NumValues(), samples);
    std::vector<DataValue> live;
    float x, y;
    cache->BeginDataAccess();
    while (cache->Read(&x, &y)) live.push_back({x, y});
    for (long k = 0; k < samples; ++k) ASSERT_NEAR(live[k].y, Value(ch, k), 1e-5) << k;
    ASSERT_EQ(LoadDataCache(kSourceChannel, &gChSetup[4 + ch], cache->Name(), "Pasada #1", cache), cache);
    cache->BeginDataAccess();
    for (long k = 0; k < samples; ++k) {
      ASSERT_TRUE(cache->Read(&x, &y));
      ASSERT_EQ(x, live[k].x);
      ASSERT_EQ(y, live[k].y);
    }
  }

  // Monitoring shows values and stores nothing.
  auto* digits = new TestDisplay(false);
  digits->liveReadout = TRUE;
  digits->SetInput(0, &gChSetup[4], "Voltaje");
  size_t files = std::distance(std::filesystem::directory_iterator(dir), {});
  StartExperiment(kMonitor);
  ASSERT_TRUE(gSampling);
  RunFor(300);
  StopExperiment();
  EXPECT_GE(digits->drawn.size(), 15u);
  EXPECT_EQ(DataSetList().size(), 1u);
  EXPECT_EQ(static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir), {})), files);

  StartExperiment(kRecord);
  RunFor(200);
  StopExperiment();
  ASSERT_EQ(DataSetList().size(), 2u);
  EXPECT_EQ(DataSetList()[1].name, "Pasada #2");
  EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(RunOverPty, PullingTheBoxAwayMidRunKeepsWhatArrived) {
  delete gSignalInterface;
  auto* heron = new RecordingHeron;
  gSignalInterface = heron;
  ASSERT_EQ(heron->ConnectWithProgress(), 0);
  TestDisplay* table = Table();
  StartExperiment(kRecord);
  RunFor(300);
  size_t before = static_cast<size_t>(gCurDataSet->UsedBytes());
  ASSERT_GT(before, 0u);
  box->Kill();  // the pty closes: the cable is out
  alerts.answers = {2};  // "Continuar Sin Interface"
  RunFor(5000);
  EXPECT_FALSE(gSampling);
  ASSERT_FALSE(alerts.shown.empty());
  EXPECT_EQ(alerts.shown.back().templateId, 200);
  EXPECT_EQ(alerts.shown.back().params[0], LoadResourceString(kMsgCannotReadInterface));
  ASSERT_EQ(DataSetList().size(), 1u);
  std::unique_ptr<DataSet> data(LoadDataSet("Pasada #1"));
  ASSERT_TRUE(data);
  EXPECT_GE(static_cast<size_t>(data->UsedBytes()), before);
  // Exactly what the driver delivered before the cable came out.
  EXPECT_EQ(std::vector<uint8_t>(data->FirstData(), data->FirstData() + data->UsedBytes()),
            heron->delivered);
  long samples = data->UsedBytes() / 7;
  for (long k = 0; k < samples; ++k)
    ASSERT_EQ(int16_t((data->FirstData()[7 * k + 1] << 8) | data->FirstData()[7 * k + 2]),
              expected->ExpectedRaw(0, k * 0.010, 1)) << k;
  ASSERT_TRUE(table->Inputs()[0].runs[0]);
  EXPECT_EQ(table->Inputs()[0].runs[0]->NumValues(), samples);
}

// The line carries 1920 bytes a second; three channels at 1000 samples a
// second are 7000: the box's queue fills and it reports the overrun.
TEST_F(RunOverPty, AFastRateOverrunsTheLineAsARealBoxDoes) {
  Table();
  // 200 samples a second are 1400 bytes: the line carries them, for as
  // long as the box's queue would take to fill at any slower speed.
  gUserSamplePeriod = 5000;
  StartExperiment(kRecord);
  ASSERT_TRUE(gSampling);
  RunFor(9000);
  EXPECT_TRUE(gSampling);
  StopExperiment();
  EXPECT_TRUE(alerts.shown.empty());
  DeleteRun("Pasada #1");

  gUserSamplePeriod = 1000;
  alerts.answers = {1};
  StartExperiment(kRecord);
  ASSERT_TRUE(gSampling);
  RunFor(6000);
  EXPECT_FALSE(gSampling);
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0].templateId, 207);
  EXPECT_EQ(alerts.shown[0].params[0], LoadResourceString(kMsgBoxCannotKeepUp));
  // What came before the overrun is the run, every sample as the box sent it.
  ASSERT_EQ(DataSetList().size(), 1u);
  std::unique_ptr<DataSet> data(LoadDataSet("Pasada #1"));
  ASSERT_TRUE(data);
  long samples = data->UsedBytes() / 7;
  EXPECT_GT(samples, 100);
  for (long k = 0; k < samples; ++k)
    ASSERT_EQ(int16_t((data->FirstData()[7 * k + 1] << 8) | data->FirstData()[7 * k + 2]),
              expected->ExpectedRaw(0, k * 0.001, 1)) << k;
}

// A box waiting for its own trigger sends nothing for a long time; it
// answers the keep-alives, so the run goes on and starts at the trigger.
TEST_F(RunOverPty, ABoxTriggerReachedAfterTwelveSecondsStartsTheRun) {
  UseBox({"heron", "--rom", "running", "--from-run-start", "A=square:1:0.04"});  // low at 12.5 s
  gStartCondition = kCondChannel;
  gStartCondChan = 4;
  gStartCondValue = 0.0;
  gStartCondSlope = 0;
  Table();
  StartExperiment(kRecord);
  ASSERT_TRUE(gSignalInterface->Connected());
  ASSERT_TRUE(gSampling);
  RunFor(13500);
  EXPECT_TRUE(gSampling);
  StopExperiment();
  EXPECT_TRUE(alerts.shown.empty());
  ASSERT_EQ(DataSetList().size(), 1u);
  std::unique_ptr<DataSet> data(LoadDataSet("Pasada #1"));
  ASSERT_TRUE(data);
  const uint8_t* p = data->FirstData();
  long n = data->UsedBytes(), i = 0, samples = 0;
  while (i < n && (p[i] & 0xF0) == 0x60) ++i;  // keep-alive answers, then the trigger
  for (; i + 7 <= n && (p[i] & 0xF0) == 0x10; i += 7, ++samples)
    ASSERT_LT(CountsToVolts(gChSetup[4], int16_t((p[i + 1] << 8) | p[i + 2])), 0.0) << samples;
  EXPECT_EQ(i, n);
  EXPECT_GT(samples, 20);  // the run began at the trigger, after 12.5 s
  EXPECT_LT(samples, 110);
}

// A photogate run: the box times the line's changes and the line stays quiet.
TEST_F(RunOverPty, APhotogateRunOnAQuietLineLivesOn) {
  UseBox({"heron", "--rom", "running", "D1=none"});
  for (int ch = 4; ch <= 6; ++ch) RemoveSensor(ch);
  ASSERT_TRUE(PlugSensor(0, 131, 2));
  StartExperiment(kRecord);
  ASSERT_TRUE(gSampling);
  RunFor(10500);
  EXPECT_TRUE(gSampling);
  StopExperiment();
  EXPECT_TRUE(alerts.shown.empty());
  ASSERT_EQ(DataSetList().size(), 1u);
}

}  // namespace
