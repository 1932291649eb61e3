// Number texts are made for every label, cell and digit on screen.
#include <benchmark/benchmark.h>

#include <cstring>

#include "draw/recording_dc.h"
#include "shell/number_format.h"
#include "draw/ruler.h"

static void BM_FloatToString(benchmark::State& state) {
  char out[kNumberTextSize];
  double v = 0.000123;
  for (auto _ : state) {
    FloatToString(v, 3, out, true);
    benchmark::DoNotOptimize(out);
    v = v * 1.7 + 0.3;
    if (v > 1e9) v = 0.000123;
  }
}
BENCHMARK(BM_FloatToString);

static void BM_StringToDouble(benchmark::State& state) {
  char text[32];
  for (auto _ : state) {
    std::strcpy(text, "  -12345.678e-3");
    benchmark::DoNotOptimize(StringToDouble(text));
  }
}
BENCHMARK(BM_StringToDouble);

static void BM_ComputeRuler(benchmark::State& state) {
  RecordingDc dc;
  double range = 0.37;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ComputeRuler(400, range, -range / 3, dc));
    range = range < 1e6 ? range * 3.1 : 0.37;
  }
}
BENCHMARK(BM_ComputeRuler);
