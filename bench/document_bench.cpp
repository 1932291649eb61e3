// Saving and opening an experiment document that holds a full 800000-byte
// run (72727 records of five analog streams).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "full_run.h"
#include "data/data_cache.h"
#include "data/data_set.h"
#include "acquisition/run.h"
#include "document/document.h"
#include "platform/temp_files.h"
#include "setup/ch_setup.h"
#include "setup/sensor_catalogue.h"

namespace {

namespace fs = std::filesystem;

struct Fixture {
  fs::path dir = fs::temp_directory_path() / ("tarnwick-docbench-" + std::to_string(::getpid()));
  fs::path doc = dir / "grande.TWX";
  Fixture() {
    fs::create_directories(dir / "tmp");
    SetTempDirectory((dir / "tmp").string());
    InitChannelRecords();
    InitDataCaches();
    FindStartupSensors();
    RecordFullRun();
    SaveDocument(FALSE, doc.c_str());
  }
  ~Fixture() {
    NewDocument(FALSE);
    SetTempDirectory("");
    fs::remove_all(dir);
  }
};

void BM_SaveDocument(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) SaveDocument(FALSE, f.doc.c_str());
  state.counters["bytes"] = static_cast<double>(fs::file_size(f.doc));
}
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond);

void BM_OpenDocument(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) OpenDocument(FALSE, f.doc.c_str());
  state.counters["runs"] = static_cast<double>(DataSetList().size());
}
BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond);

}  // namespace
