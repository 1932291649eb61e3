// Any bytes as an experiment document: opened, its runs replayed into the
// caches of the plugged sensors, never a crash, and no file is written
// anywhere but the program's temporary directory.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "data/data_cache.h"
#include "data/data_set.h"
#include "acquisition/run.h"
#include "document/document.h"
#include "platform/memory.h"
#include "platform/temp_files.h"
#include "setup/ch_setup.h"
#include "setup/sensor_catalogue.h"

namespace {

namespace fs = std::filesystem;

fs::path gRoot;

std::set<std::string> Entries(const fs::path& dir) {
  std::set<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

bool Prepared() {
  gRoot = fs::temp_directory_path() / ("tarnwick-fuzz-doc-" + std::to_string(::getpid()));
  fs::create_directories(gRoot / "tmp");
  SetTempDirectory((gRoot / "tmp").string());
  // Caches of 400 kB instead of 800 kB: a run replays in half the time.
  SetLargestFreeBlock(64000 + 400000);
  InitChannelRecords();
  InitDataCaches();
  return FindStartupSensors();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = Prepared();
  if (!ready) return 0;
  fs::path doc = gRoot / "doc.TWX";
  if (FILE* f = std::fopen(doc.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  // What opened saves again (groups kept as read included) and opens again.
  if (OpenDocument(FALSE, doc.c_str()) == 0 && SaveDocument(FALSE, doc.c_str()) == 0 &&
      OpenDocument(FALSE, doc.c_str()) != 0)
    __builtin_trap();
  // Only the document and the temporary directory stand beside each other.
  if (Entries(gRoot) != std::set<std::string>{"doc.TWX", "tmp"}) __builtin_trap();
  for (int i = 0; i < kNumChannelRecords; ++i)
    if (gChSetup[i].numMeasurements > kMaxMeasurements || gChSetup[i].numParams > kMaxParams)
      __builtin_trap();
  // Every run the document brought, replayed as a display would ask for it.
  for (const DataSetEntry& run : std::vector<DataSetEntry>(DataSetList()))
    for (int i = 0; i < kNumChannelRecords; ++i) {
      ChSetupRec& ch = gChSetup[i];
      if (!ch.sensorID) continue;
      LoadDataCache(kSourceChannel, &ch, "", run.name.c_str());
      for (const CalcRec& c : ch.calcs) LoadDataCache(kSourceChannel, &ch, c.shortName, run.name.c_str());
    }
  NewDocument(FALSE);
  // A new experiment leaves no run files behind.
  if (!Entries(gRoot / "tmp").empty()) __builtin_trap();
  return 0;
}
