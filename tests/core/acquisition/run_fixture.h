// A run against the simulated Heron box in memory, on the manual clock, with
// data set files in a private temporary directory and a display of our own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "../drivers/sim_port.h"
#include "boxsim/heron_sim.h"
#include "../shell/recording_alert_sink.h"
#include "test_display.h"
#include "data/data_cache.h"
#include "data/data_set.h"
#include "acquisition/experiment.h"
#include "acquisition/run.h"
#include "display/display.h"
#include "drivers/heron.h"
#include "drivers/serial_link.h"
#include "platform/clock.h"
#include "platform/memory.h"
#include "platform/port_list.h"
#include "platform/temp_files.h"
#include "setup/ch_setup.h"
#include "setup/sensor_catalogue.h"
#include "setup/setup_globals.h"
#include "shell/app_state.h"

// Tests share the program's globals, so SetUp resets them and TearDown puts them back before the
// next test. SetUp only names a port; Connect builds the box and the driver, and must come before
// a run is started. From then on simulated time moves only through Cycle, and Values and TempFiles
// read back what the run left in caches and on disk.
class RunWithBox : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("tarnwick-run-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    SetTempDirectory(dir.string());
    UseManualClock(true);
    SetAlertSink(&alerts);
    ResetSetupGlobals();
    ResetRunState();
    InitChannelRecords();
    InitDataCaches();
    ASSERT_TRUE(FindStartupSensors());
    SetConfiguredPorts({"/dev/simulated"});
  }
  void TearDown() override {
    // Ends a run the test left going while its displays, caches and driver still exist.
    StopExperiment();
    while (gDisplayList) delete gDisplayList;
    ResetRunState();
    gRunUi = RunUi{};
    DisposeAllDataCaches();
    delete gSignalInterface;
    gSignalInterface = nullptr;
    CloseCommPort();
    // The factory captures this fixture, so it must not outlive it.
    SetSerialPortFactory(nullptr);
    SetConfiguredPorts({});
    SetAlertSink(nullptr);
    SetLargestFreeBlock(0);
    UseManualClock(false);
    SetTempDirectory("");
    std::filesystem::remove_all(dir);
  }
  void Connect(boxsim::HeronConfig config) {
    config.analogFromRunStart = true;
    box = std::make_shared<boxsim::HeronSimulator>(config);
    // Looks up the box at each call, so a second driver reaches the same one; the test's share
    // keeps it readable after the port closes.
    SetSerialPortFactory([this] { return std::make_unique<SimulatedBoxPort>(box); });
    // Overwrites the pointer: delete the previous driver before connecting again.
    gSignalInterface = new Heron;
    ASSERT_EQ(gSignalInterface->ConnectWithProgress(), 0);
  }
  // Idle passes of the main loop, `ms` apart.
  void Cycle(int passes, uint32_t ms = 10) {
    // Stops early once the run ends, so Cycle(200, 25) covers at most 5 s.
    for (int i = 0; i < passes && gSampling; ++i) {
      AdvanceManualClock(ms);
      DoExperimentCycle();
    }
  }
  std::vector<DataValue> Values(DataCache* cache) {
    std::vector<DataValue> out;
    cache->BeginDataAccess();
    float x, y;
    while (cache->Read(&x, &y)) out.push_back({x, y});
    cache->EndDataAccess();
    return out;
  }
  size_t TempFiles() {
    size_t n = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) n += e.is_regular_file();
    return n;
  }

  std::filesystem::path dir;
  RecordingAlertSink alerts;
  std::shared_ptr<boxsim::HeronSimulator> box;
};
