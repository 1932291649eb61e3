// Formula evaluation alone: two channel inputs take a new value, then the
// calculation is evaluated for that sample. One row per kind of formula,
// from plain arithmetic to five library functions a formula.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include "data/data_cache.h"
#include "acquisition/experiment.h"
#include "calc/calculations.h"
#include "calc/compiler.h"
#include "setup/ch_setup.h"
#include "setup/sensor_catalogue.h"
#include "setup/setup_globals.h"
#include "shell/text_encoding.h"

namespace {

const char* const kFormulas[] = {
    "(%A+%B)*2-%A/3",                                                   // arithmetic only
    "(%A+%B)*2-seno(%A)/3",                                             // one function
    "seno(%A)+coseno(%B)*exponencial(%A/10)-ln(%B+20)+raízCuadrada(%B+20)",  // five
    "ln(%A*0)+exponencial(%B)",  // a domain error in every evaluation
};

void BM_FormulaEvaluation(benchmark::State& state) {
  const char* formula = kFormulas[state.range(0)];
  ResetSetupGlobals();
  InitChannelRecords();
  InitDataCaches();
  FindStartupSensors();
  PlugSensor(4, 128, 2);
  PlugSensor(5, 128, 2);
  Calculations() = {CalcRec{"c", "", "", ""}};
  std::snprintf(Calculations()[0].expression, kCalcExpression, "%s", Utf8ToCp1252(formula)->c_str());
  SampleState s;
  s.basePeriod = 1000;
  s.periodMultiplier = 1;
  s.analogMask = 3;
  Experiment run(s);
  ExpInput* c = run.AddInput(kSourceCalculation, nullptr, "c", nullptr, nullptr, nullptr);
  if (!c) {
    state.SkipWithError("the formula did not compile");
    return;
  }
  ExpInput* a = c->calcInputs[0];
  ExpInput* b = c->calcInputs[1];
  const double period = 0.001;
  uint32_t n = 0;
  int64_t values = 0;
  for (auto _ : state) {
    ++n;
    double t = n * period;
    a->NewValue(t, std::sin(n * 0.01) * 5, n, 0x10);
    b->NewValue(t, std::cos(n * 0.013) * 5, n, 0x10);
    double v, at;
    if (EvaluateCalc(c, n, period, 0x10, &v, &at)) {
      c->NewValue(at, v, n, 0x10);
      ++values;
    }
  }
  benchmark::DoNotOptimize(c->value);
  if (values != static_cast<int64_t>(state.iterations())) state.SkipWithError("an evaluation gave no value");
  state.counters["evaluations/s"] =
      benchmark::Counter(static_cast<double>(values), benchmark::Counter::kIsRate);
  Calculations().clear();
}
BENCHMARK(BM_FormulaEvaluation)->DenseRange(0, 3);

}  // namespace
