// Data set buffers and their files, for real on disk.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "../shell/recording_alert_sink.h"
#include "data/data_set.h"
#include "platform/memory.h"
#include "platform/temp_files.h"
#include "setup/setup_globals.h"

namespace {

namespace fs = std::filesystem;

class DataSets : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tarnwick-datasets-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    SetTempDirectory(dir.string());
    SetAlertSink(&alerts);
    DataSetList().clear();
  }
  void TearDown() override {
    SetTempDirectory("");
    SetAlertSink(nullptr);
    SetLargestFreeBlock(0);
    DataSetList().clear();
    fs::permissions(dir, fs::perms::owner_all);
    fs::remove_all(dir);
  }
  SampleState State() {
    SampleState s;
    s.basePeriod = 10000;
    s.periodMultiplier = 1;
    s.analogMask = 5;
    s.analogGain[0] = 10;
    s.digitalMask = 3;
    s.timingMask = 1;
    s.countMask = 2;
    s.motionMask = 1;
    s.motionRate = 20.5;
    return s;
  }
  fs::path dir;
  RecordingAlertSink alerts;
};

TEST_F(DataSets, WrittenAndLoadedAgainGivesTheSameRun) {
  SampleState s = State();
  std::unique_ptr<DataSet> d(NewDataSet(RunName(3).c_str(), 3, &s, -1));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->PercentFull(), 0);
  const uint8_t records[] = {0x11, 0x0C, 0xCC, 0x00, 0x01, 0x21, 0, 0, 0, 9, 0x40};
  std::memcpy(d->Position(), records, sizeof records);
  d->Advance(sizeof records);
  ASSERT_EQ(d->Write(), 0);
  DataSetList().push_back({d->Name(), d->RunNumber(), d->FileNumber()});
  EXPECT_TRUE(fs::exists(TempFileName("TWX", d->FileNumber())));
  EXPECT_EQ(fs::file_size(TempFileName("TWX", d->FileNumber())), 32u + sizeof records);

  std::unique_ptr<DataSet> back(LoadDataSet("Pasada #3"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->RunNumber(), 3);
  ASSERT_EQ(back->UsedBytes(), static_cast<long>(sizeof records));
  EXPECT_EQ(std::memcmp(back->FirstData(), records, sizeof records), 0);
  const SampleState& t = back->State();
  EXPECT_EQ(t.basePeriod, 10000u);
  EXPECT_EQ(t.analogMask, 5);
  EXPECT_EQ(t.analogGain[0], 10);
  EXPECT_EQ(t.countMask, 2);
  EXPECT_EQ(t.motionRate, 20.5);
  EXPECT_EQ(back->PercentFull(), 100);  // loaded into exactly its size
  EXPECT_EQ(GetDataSetRunNumber("Pasada #3"), 3);

  DeleteDataSetFile("Pasada #3");
  EXPECT_FALSE(fs::exists(TempFileName("TWX", d->FileNumber())));
  EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(DataSets, Refusals) {
  EXPECT_EQ(LoadDataSet("Pasada #9"), nullptr);  // not in the list
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0].params[0], "Fall\xF3 al abrir un archivo de grupo de datos.");
  EXPECT_EQ(alerts.shown[0].params[1], "Name was NOT found in data set list");
  gRunNumber = 7;
  EXPECT_EQ(GetDataSetRunNumber("Pasada #9"), 7);

  // A file shorter than its header says.
  uint16_t n = 0x1234;
  { std::ofstream f(TempFileName("TWX", n), std::ios::binary); f << "short"; }
  DataSetList().push_back({"Pasada #1", 1, n});
  EXPECT_EQ(LoadDataSet("Pasada #1"), nullptr);
  EXPECT_EQ(alerts.shown.back().params[0], "Fall\xF3 al leer desde un archivo de grupo de datos.");

  // Too little memory for a recording buffer.
  SetLargestFreeBlock(64000 + 3 * 66092);
  alerts.shown.clear();
  EXPECT_EQ(NewDataSet("Pasada #2", 2, nullptr, -1), nullptr);
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0].templateId, 203);
  SetLargestFreeBlock(0);

  // A directory where files cannot be made.
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  if (::geteuid() != 0) {  // root writes anyway
    std::unique_ptr<DataSet> d(NewDataSet("Pasada #4", 4, nullptr, 100));
    alerts.shown.clear();
    EXPECT_EQ(d->Write(), 1);
    EXPECT_EQ(alerts.shown.back().params[0], "Fall\xF3 al crear un archivo de grupo de datos.");
  }
}

TEST(RunNames, PasadaAndNumber) { EXPECT_EQ(RunName(12), "Pasada #12"); }

}  // namespace
