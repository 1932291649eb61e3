// The run cycle: records a second that DoExperimentCycle turns into values
// and live draws, against the fastest box's peak record rate; and the replay
// of a full data set into a cache.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "data/data_cache.h"
#include "data/data_set.h"
#include "acquisition/experiment.h"
#include "acquisition/run.h"
#include "calc/calculations.h"
#include "calc/compiler.h"
#include "display/display.h"
#include "drivers/signal_interface.h"
#include "platform/temp_files.h"
#include "setup/ch_setup.h"
#include "setup/sensor_catalogue.h"
#include "setup/setup_globals.h"
#include "shell/app_state.h"

namespace {

// A box that always has the same batch of whole records ready.
class BatchBox : public SignalInterface {
 public:
  std::vector<uint8_t> batch;
  BatchBox() { connected = 1; }
  int16_t Connect() override { return 0; }
  int16_t NumAnalog() override { return 3; }
  int16_t NumDigital() override { return 2; }
  uint32_t MinSamplePeriod(int16_t) override { return 4; }
  uint32_t MaxSamplePeriod() override { return 100000000; }
  Boolean HasAnalogOutput() override { return FALSE; }
  int16_t MaxGain(uint8_t) override { return 100; }
  int16_t StartData(uint32_t, uint32_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, const uint8_t*,
                    Boolean) override {
    return 0;
  }
  int16_t RestartData(uint32_t, uint32_t) override { return 0; }
  int16_t GetData(uint8_t* buffer, int32_t& size) override {
    size_t n = std::min(batch.size(), static_cast<size_t>(size));
    std::memcpy(buffer, batch.data(), n);
    size = static_cast<int32_t>(n);
    return 0;
  }
  int16_t ReadOneAnalog(uint8_t, int, double*) override { return -1; }
  int16_t StopData() override { return 0; }
};

// A digits display: every live value drawn.
class CountingDisplay : public Display {
 public:
  int64_t draws = 0;
  void Prime(const SampleState*) override {}
  void Reset(Boolean) override {}
  void Draw(InputRec* in, DisplayValue* v) override {
    if (in) ++draws;
    benchmark::DoNotOptimize(v);
  }
};

std::vector<uint8_t> SampleRecords(int channels, size_t bytes) {
  size_t length = 1 + 2 * static_cast<size_t>(channels);
  std::vector<uint8_t> out;
  for (size_t i = 0; out.size() + length <= bytes; ++i) {
    out.push_back(0x1F);
    for (int c = 0; c < channels; ++c) {
      out.push_back(static_cast<uint8_t>(i >> 4));
      out.push_back(static_cast<uint8_t>(i * 7 + c));
    }
  }
  return out;
}

void Prepare(int channels) {
  ResetSetupGlobals();
  ResetRunState();
  InitChannelRecords();
  InitDataCaches();
  FindStartupSensors();
  for (int c = 0; c < channels; ++c) PlugSensor(4 + c, 128, 2);
  gUserSamplePeriod = 1000;
}

// Monitoring, a digits display on every channel: the live path.
void BM_ExperimentCycle(benchmark::State& state) {
  int channels = static_cast<int>(state.range(0));
  Prepare(channels);
  BatchBox box;
  gSignalInterface = &box;
  box.batch = SampleRecords(channels, 60000);
  std::vector<CountingDisplay*> displays;
  for (int c = 0; c < channels; ++c) {
    auto* d = new CountingDisplay;
    d->liveReadout = TRUE;
    d->Inputs()[0] = InputRec{kSourceChannel, nullptr, &gChSetup[4 + c], {}, {}};
    std::strcpy(d->Inputs()[0].name, gChSetup[4 + c].measurementName);
    displays.push_back(d);
  }
  StartExperiment(kMonitor);
  int64_t records = 0;
  size_t perBatch = box.batch.size() / (1 + 2 * static_cast<size_t>(channels));
  for (auto _ : state) {
    DoExperimentCycle();
    records += static_cast<int64_t>(perBatch);
  }
  StopExperiment();
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
  // Egret: a record every 4 us at its fastest; the aim is 20 times that.
  state.counters["aim"] = 20.0 * 1e6 / 4.0;
  for (CountingDisplay* d : displays) delete d;
  gSignalInterface = nullptr;
}
BENCHMARK(BM_ExperimentCycle)->Arg(1)->Arg(3);

// Recording: every value of every channel into its run cache.
void BM_RecordingWalk(benchmark::State& state) {
  int channels = static_cast<int>(state.range(0));
  Prepare(channels);
  SampleState s;
  s.basePeriod = 4;
  s.periodMultiplier = 1;
  s.analogMask = static_cast<uint8_t>((1 << channels) - 1);
  Experiment run(s);
  std::vector<DataCache*> caches;
  char setName[255] = "Pasada #1";
  for (int c = 0; c < channels; ++c) {
    ExpInput* in = run.AddChannelInput(&gChSetup[4 + c], gChSetup[4 + c].measurementName);
    char name[32];
    std::strcpy(name, in->name);
    in->cache = new DataCache(kSourceChannel, in->channel, name, setName, 20000);
    in->cache->BeginDataAccess();
    caches.push_back(in->cache);
  }
  std::vector<uint8_t> batch = SampleRecords(channels, 60000);
  size_t perBatch = batch.size() / (1 + 2 * static_cast<size_t>(channels));
  int64_t records = 0;
  for (auto _ : state) {
    size_t used = 0;
    run.ProcessRecords(batch.data(), batch.size(), used, false);
    records += static_cast<int64_t>(perBatch);
    for (DataCache* c : caches) c->Empty();
  }
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
  for (DataCache* c : caches) delete c;
}
BENCHMARK(BM_RecordingWalk)->Arg(1)->Arg(3);

// A full 800000-byte run of five analog streams replayed into channel A's cache.
void BM_LoadDataCacheReplay(benchmark::State& state) {
  Prepare(3);
  auto dir = std::filesystem::temp_directory_path() / ("tarnwick-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  SetTempDirectory(dir.string());
  SampleState s;
  s.basePeriod = 4;
  s.periodMultiplier = 25;
  s.analogMask = 0x1F;
  DataSet* data = NewDataSet("Pasada #1", 1, &s, static_cast<long>(kMaxBlockBytes));
  std::vector<uint8_t> records = SampleRecords(5, kMaxBlockBytes);
  std::memcpy(data->Position(), records.data(), records.size());
  data->Advance(static_cast<long>(records.size()));
  data->Write();
  DataSetList().push_back({data->Name(), 1, data->FileNumber()});
  delete data;
  DataCache* cache = LoadDataCache(kSourceChannel, &gChSetup[4], gChSetup[4].measurementName, "Pasada #1");
  for (auto _ : state) {
    LoadDataCache(kSourceChannel, &gChSetup[4], gChSetup[4].measurementName, "Pasada #1", cache);
    benchmark::DoNotOptimize(cache->NumValues());
  }
  state.counters["values"] = static_cast<double>(cache->NumValues());
  state.counters["bytes/s"] = benchmark::Counter(static_cast<double>(records.size()) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
  DeleteDataSetFile("Pasada #1");
  DisposeAllDataCaches();
  ResetRunState();
  SetTempDirectory("");
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadDataCacheReplay)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A ten-token calculation over two channels, evaluated once a sample.
void BM_EvaluateCalc(benchmark::State& state) {
  Prepare(2);
  Calculations() = {CalcRec{"c", "", "", "(%A+%B)*2-seno(%A)/3"}};
  SampleState s;
  s.basePeriod = 4;
  s.periodMultiplier = 1;
  s.analogMask = 3;
  Experiment run(s);
  ExpInput* c = run.AddInput(kSourceCalculation, nullptr, "c", nullptr, nullptr, nullptr);
  int tokens = 0;
  while (c->calc[tokens].type != 0) ++tokens;
  std::vector<uint8_t> batch = SampleRecords(2, 50000);
  size_t perBatch = batch.size() / 5;
  int64_t evaluations = 0;
  for (auto _ : state) {
    size_t used = 0;
    run.ProcessRecords(batch.data(), batch.size(), used, false);
    evaluations += static_cast<int64_t>(perBatch);
  }
  benchmark::DoNotOptimize(c->value);
  state.counters["tokens"] = tokens;
  state.counters["evaluations/s"] =
      benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kIsRate);
  Calculations().clear();
}
BENCHMARK(BM_EvaluateCalc);

}  // namespace
