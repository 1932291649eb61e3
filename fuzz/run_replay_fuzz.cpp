// Any bytes as a stored run: its 32-byte header (the sample state a
// document or a data set file brings) and its raw records, replayed into
// the cache of every measurement and formula of the plugged sensors. No
// crash, and never more values than the records could hold.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "data/data_cache.h"
#include "data/data_set.h"
#include "acquisition/run.h"
#include "platform/memory.h"
#include "platform/temp_files.h"
#include "setup/ch_setup.h"
#include "setup/sensor_catalogue.h"

namespace {

bool Prepared() {
  auto dir = std::filesystem::temp_directory_path() /
             ("tarnwick-fuzz-replay-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  SetTempDirectory(dir.string());
  // Caches of 100 kB instead of 800 kB: filling them is most of a replay
  // when the run is short.
  SetLargestFreeBlock(64000 + 100000);
  InitChannelRecords();
  InitDataCaches();
  return FindStartupSensors();
}

// Digital sensors of each kind of measurement: edge timing, echo timing,
// event counting, timing on any gate.
void PlugLayout(int layout) {
  InitChannelRecords();
  PlugSensor(4, 128, 2);  // voltage on A
  PlugSensor(5, 131, 2);  // acceleration on B: a formula
  PlugSensor(6, 147, 2);  // EKG on C: smoothing and period formulas
  switch (layout) {
    case 0: PlugSensor(0, 131, 2); PlugSensor(1, 130, 2); break;  // solid object, picket fence
    case 1: PlugSensor(0, gMotionSensorID, 2); break;
    case 2: PlugSensor(0, gRotationSensorID, 2); break;
    default: PlugSensor(0, 132, 2); break;  // two photogates
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = Prepared();
  if (!ready || size < static_cast<size_t>(kDataSetHeaderBytes) || size > 90000) return 0;
  // The header's byte count is made to fit, so the records are read; its
  // first byte picks the sensors.
  PlugLayout(data[0] % 4);
  std::vector<uint8_t> file(data, data + size);
  const uint32_t records = static_cast<uint32_t>(size - kDataSetHeaderBytes);
  for (int i = 0; i < 4; ++i) file[static_cast<size_t>(i)] = static_cast<uint8_t>(records >> (8 * i));

  const uint16_t number = 0x4243;
  std::string path = TempFileName("TWX", number);
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  }
  DataSetList().assign(1, {"Pasada #1", 1, number});
  for (int i = 0; i < kNumChannelRecords; ++i) {
    ChSetupRec& ch = gChSetup[i];
    if (!ch.sensorID) continue;
    std::vector<std::string> names{"", ch.measurementName};
    for (const CalcRec& c : ch.calcs) names.push_back(c.shortName);
    for (const std::string& name : names) {
      DataCache* cache = LoadDataCache(kSourceChannel, &ch, name.c_str(), "Pasada #1");
      if (cache && cache->NumValues() > static_cast<long>(records)) __builtin_trap();
    }
  }
  DisposeAllDataCaches();
  DataSetList().clear();
  std::remove(path.c_str());
  return 0;
}
