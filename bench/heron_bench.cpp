// Decoding a Heron record stream: how many records a second GetData walks,
// against what a 19200-baud line can carry.
#include <benchmark/benchmark.h>

#include <cstring>
#include <deque>
#include <memory>

#include "drivers/heron.h"
#include "drivers/serial_link.h"
#include "platform/port_list.h"

namespace {

// A port that always has the same batch of records waiting.
class BatchPort : public SerialPort {
 public:
  std::vector<uint8_t> batch;
  size_t offset = 0;
  int Open(const std::string&, int, int) override { return kOpenOk; }
  int Configure(const SerialSettings&, const SerialLineFlags&) override { return 0; }
  int Write(const uint8_t*, size_t) override { return 0; }
  size_t Available() override { return batch.size(); }
  size_t Read(uint8_t* out, size_t max) override {
    size_t n = std::min(max, batch.size());
    std::memcpy(out, batch.data(), n);
    return n;
  }
  uint16_t TakeErrorWord() override { return 0; }
  void FlushInput() override {}
  void FlushOutput() override {}
  size_t OutputPending() override { return 0; }
  void Close() override {}
  bool IsOpen() const override { return true; }
};

void BM_HeronGetData(benchmark::State& state) {
  BatchPort* port = nullptr;
  SetSerialPortFactory([&port] {
    auto p = std::make_unique<BatchPort>();
    port = p.get();
    return p;
  });
  SetConfiguredPorts({"/dev/bench"});
  Heron heron;
  SerialModelSettings s{":19200,n,8,1", 32000, 3072, true, 0, 0, 0};
  SearchSerialPorts(s, [] { return int16_t(0); }, nullptr);
  const uint8_t gains[3] = {1, 1, 1};
  heron.StartData(1000, 1, 0x07, 0, 0, 0, 0, gains, FALSE);
  // 1428 samples of three channels: 7 bytes each, 9996 bytes a batch.
  for (int i = 0; i < 1428; ++i) {
    uint8_t rec[7] = {0x10, 0, static_cast<uint8_t>(i), 1, 2, 3, 4};
    port->batch.insert(port->batch.end(), rec, rec + 7);
  }
  std::vector<uint8_t> buffer(32000);
  int64_t records = 0;
  for (auto _ : state) {
    int32_t size = static_cast<int32_t>(buffer.size());
    heron.GetData(buffer.data(), size);
    records += size / 7;
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
  // 19200 baud, 10 bits a byte, 7 bytes a record.
  state.counters["line rate"] = 19200.0 / 10.0 / 7.0;
  SetSerialPortFactory(nullptr);
  SetConfiguredPorts({});
}
BENCHMARK(BM_HeronGetData);

}  // namespace
