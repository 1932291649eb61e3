// Formulas compiled against a run and evaluated on its records: every
// operator and function, precedence, references to channels and to other
// calculations, statistics over the run, the time functions, and the
// numeric error rule.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>
#include <vector>

#include "../shell/recording_alert_sink.h"
#include "data/data_cache.h"
#include "acquisition/experiment.h"
#include "calc/calculations.h"
#include "calc/compiler.h"
#include "calc/math_rule.h"
#include "calc/parser.h"
#include "calc/tokens.h"
#include "setup/ch_setup.h"
#include "setup/sampling.h"
#include "setup/sensor_catalogue.h"
#include "setup/setup_globals.h"
#include "shell/strings.h"
#include "shell/text_encoding.h"
#include "resource_ids.h"

namespace {

constexpr int kSamples = 20;
constexpr double kPeriod = 0.010;

// Channel A and B's readings of sample k, in counts.
int16_t CountsA(int k) { return static_cast<int16_t>(k * 1000 - 5000); }
int16_t CountsB(int k) { return static_cast<int16_t>(3000 + (k % 3) * 500); }

struct Series {
  std::vector<double> a, b, t;
};

class Evaluation : public ::testing::Test {
 protected:
  void SetUp() override {
    InitChannelRecords();
    InitDataCaches();
    ResetSetupGlobals();
    ASSERT_TRUE(FindStartupSensors());
    ASSERT_TRUE(PlugSensor(4, 128, 2));
    ASSERT_TRUE(PlugSensor(5, 128, 2));
    SetAlertSink(&alerts);
    for (int k = 0; k < kSamples; ++k) {
      s.a.push_back(CountsToVolts(gChSetup[4], CountsA(k)));
      s.b.push_back(CountsToVolts(gChSetup[5], CountsB(k)));
      s.t.push_back(k * kPeriod);
    }
  }
  void TearDown() override {
    SetAlertSink(nullptr);
    Calculations().clear();
    DisposeAllDataCaches();
  }
  static SampleState State() {
    SampleState st;
    st.basePeriod = 10000;
    st.periodMultiplier = 1;
    st.analogMask = 3;
    return st;
  }
  static std::vector<uint8_t> Stream(int samples) {
    std::vector<uint8_t> out;
    for (int k = 0; k < samples; ++k) {
      uint16_t a = static_cast<uint16_t>(CountsA(k)), b = static_cast<uint16_t>(CountsB(k));
      out.insert(out.end(), {0x10, uint8_t(a >> 8), uint8_t(a), uint8_t(b >> 8), uint8_t(b)});
    }
    return out;
  }
  // The calculation "c" = `infix` over the run: its last value, time and count.
  struct Result {
    bool made = false;
    double value = 0, time = 0;
    uint32_t count = 0;
  };
  Result Run(const char* infix, int samples = kSamples) {
    Calculations() = {CalcRec{"x", "", "", "%A*2"}, CalcRec{"c", "", "", ""}};
    std::snprintf(Calculations()[1].expression, kCalcExpression, "%s", Utf8ToCp1252(infix)->c_str());
    Experiment run(State());
    ExpInput* c = run.AddInput(kSourceCalculation, nullptr, "c", nullptr, nullptr, nullptr);
    Result r;
    if (!c) return r;
    std::vector<uint8_t> stream = Stream(samples);
    size_t used = 0;
    run.ProcessRecords(stream.data(), stream.size(), used, false);
    r.made = true;
    r.value = c->value;
    r.time = c->time;
    r.count = c->numValues;
    return r;
  }
  RecordingAlertSink alerts;
  Series s;
};

TEST_F(Evaluation, FormulasGiveTheirValues) {
  const double n = kSamples;
  auto last = [](const std::vector<double>& v, int back = 0) { return v[v.size() - 1 - back]; };
  struct Case {
    const char* formula;
    std::function<double(const Series&)> expected;
  } cases[] = {
      {"%A+%B", [&](const Series& s) { return last(s.a) + last(s.b); }},
      {"%A-%B", [&](const Series& s) { return last(s.a) - last(s.b); }},
      {"%A*%B", [&](const Series& s) { return last(s.a) * last(s.b); }},
      {"%A/%B", [&](const Series& s) { return last(s.a) / last(s.b); }},
      {"%B^2", [&](const Series& s) { return std::pow(last(s.b), 2); }},
      {"2+3*%A", [&](const Series& s) { return 2 + 3 * last(s.a); }},
      {"(2+3)*%A", [&](const Series& s) { return 5 * last(s.a); }},
      {"-%B^2", [&](const Series& s) { return std::pow(-last(s.b), 2); }},
      {"2*%B^2", [&](const Series& s) { return 2 * std::pow(last(s.b), 2); }},
      {"%A-%B-1", [&](const Series& s) { return last(s.a) - last(s.b) - 1; }},
      {"2^%B^2", [&](const Series& s) { return std::pow(std::pow(2, last(s.b)), 2); }},
      {"seno(%A)", [&](const Series& s) { return std::sin(last(s.a)); }},
      {"coseno(%A)", [&](const Series& s) { return std::cos(last(s.a)); }},
      {"tangente(%A)", [&](const Series& s) { return std::tan(last(s.a)); }},
      {"exponencial(%B)", [&](const Series& s) { return std::exp(last(s.b)); }},
      {"ln(%B)", [&](const Series& s) { return std::log(last(s.b)); }},
      {"log(%B)", [&](const Series& s) { return std::log10(last(s.b)); }},
      {"raízCuadrada(%B)", [&](const Series& s) { return std::sqrt(last(s.b)); }},
      {"potencia(%B,3)", [&](const Series& s) { return std::pow(last(s.b), 3); }},
      {"absoluto(%A-5)", [&](const Series& s) { return std::fabs(last(s.a) - 5); }},
      {"neg(%A)", [&](const Series& s) { return -last(s.a); }},
      {"pi()*%A", [&](const Series& s) { return 3.141592654 * last(s.a); }},
      {"x+1", [&](const Series& s) { return 2 * last(s.a) + 1; }},
      {"%A.Voltaje-%A", [&](const Series& s) { return VoltsToValue(gChSetup[4], last(s.a)) - last(s.a); }},
      // Statistics over the whole run.
      {"minimo(%A)", [&](const Series& s) { return *std::min_element(s.a.begin(), s.a.end()); }},
      {"máximo(%B)", [&](const Series& s) { return *std::max_element(s.b.begin(), s.b.end()); }},
      // Extremes beyond any starting guess.
      {"minimo(%A*0+5000000000)", [&](const Series&) { return 5e9; }},
      {"máximo(%A*0-5000000000)", [&](const Series&) { return -5e9; }},
      {"promedio(%A)", [&](const Series& s) { return std::accumulate(s.a.begin(), s.a.end(), 0.0) / n; }},
      {"cuentas(%A)", [&](const Series&) { return n; }},
      {"sumas(%B)", [&](const Series& s) { return std::accumulate(s.b.begin(), s.b.end(), 0.0); }},
      {"desvEst(%B)", [&](const Series& s) {
         double m = std::accumulate(s.b.begin(), s.b.end(), 0.0) / n, q = 0;
         for (double v : s.b) q += (v - m) * (v - m);
         return std::sqrt(q / (n - 1));
       }},
      {"promedio(%A*2)", [&](const Series& s) { return 2 * std::accumulate(s.a.begin(), s.a.end(), 0.0) / n; }},
      // Time functions.
      {"integral(%A)", [&](const Series& s) {
         double area = 0;
         for (size_t i = 1; i < s.a.size(); ++i) area += (s.a[i - 1] + s.a[i]) * (s.t[i] - s.t[i - 1]) / 2;
         return area;
       }},
      {"derivada(3,%A)", [&](const Series& s) { return (last(s.a) - last(s.a, 2)) / (last(s.t) - last(s.t, 2)); }},
      {"derivada(1,%B)", [&](const Series& s) { return (last(s.b) - last(s.b, 1)) / kPeriod; }},
      {"derivada(99,%B)", [&](const Series& s) { return (last(s.b) - last(s.b, 15)) / (15 * kPeriod); }},
      {"alisar(4,%B)", [&](const Series& s) { return (last(s.b) + last(s.b, 1) + last(s.b, 2) + last(s.b, 3)) / 4; }},
      {"cuando(%A)", [&](const Series& s) { return last(s.t); }},
      {"último(2,%A)", [&](const Series& s) { return last(s.a, 2); }},
      {"último(0,%A)", [&](const Series& s) { return last(s.a, 1); }},
  };
  for (const Case& c : cases) {
    Result r = Run(c.formula);
    ASSERT_TRUE(r.made) << c.formula;
    EXPECT_NEAR(r.value, c.expected(s), 1e-5 * std::max(1.0, std::fabs(c.expected(s)))) << c.formula;
  }
  EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(Evaluation, TimesCountsAndTheNumericRule) {
  // A value stands at its sample's time; a span at its middle.
  Result plain = Run("%A*2");
  EXPECT_EQ(plain.count, static_cast<uint32_t>(kSamples));
  EXPECT_NEAR(plain.time, (kSamples - 1) * kPeriod, 1e-6);
  Result slope = Run("derivada(3,%A)");
  EXPECT_NEAR(slope.time, (kSamples - 2) * kPeriod, 1e-6);
  // The first value of a history function needs two values of its input.
  EXPECT_EQ(Run("integral(%A)", 1).count, 0u);
  EXPECT_EQ(Run("integral(%A)", 2).count, 1u);
  EXPECT_EQ(Run("último(3,%A)", 4).count, 1u);
  // Division near zero: the float limit, with the divisor's sign.
  EXPECT_DOUBLE_EQ(Run("%A/0").value, 3.4028234663852886e+38);
  EXPECT_DOUBLE_EQ(Run("%A/(0-0.0000000000000001)").value, -3.4028234663852886e+38);
  // Logarithms and roots of what they cannot take.
  EXPECT_DOUBLE_EQ(Run("ln(%A-100)").value, 0.0);
  EXPECT_DOUBLE_EQ(Run("log(%A-100)").value, 0.0);
  EXPECT_DOUBLE_EQ(Run("ln(%A*0)").value, 0.0);
  EXPECT_DOUBLE_EQ(Run("raízCuadrada(%A-100)").value, 0.0);
  EXPECT_DOUBLE_EQ(Run("exponencial(%B*1000)").value, 3.4028234663852886e+38);
  EXPECT_DOUBLE_EQ(Run("exponencial(%B*0-1000)").value, 1.1754943508222875e-38);
  EXPECT_DOUBLE_EQ(Run("potencia(%A-100,0.5)").value, 1.0);
  // A library error beside calls that succeed, in one formula: each call
  // gets its own result.
  EXPECT_DOUBLE_EQ(Run("ln(%A*0)+exponencial(%B*0)").value, 1.0);
  EXPECT_DOUBLE_EQ(Run("exponencial(%B*0)+ln(%A*0)*5+raízCuadrada(%B*0+4)").value, 3.0);
  EXPECT_DOUBLE_EQ(Run("exponencial(%B*1000)*0+2").value, 2.0);
  EXPECT_DOUBLE_EQ(Run("seno(exponencial(%B*0-1000))*2").value, 2 * 1.1754943508222875e-38);
  // A fault in the arithmetic between the calls abandons the evaluation.
  Result product = Run("exponencial(%B*0+500)*exponencial(%B*0+500)");
  EXPECT_TRUE(product.made);
  EXPECT_EQ(product.count, 0u);
  EXPECT_EQ(Run("exponencial(%B*0+500)*exponencial(%B*0+500)*0+ln(%A*0)").count, 0u);
  // A formula without inputs never gives a value in a run.
  EXPECT_EQ(Run("3+4").count, 0u);
}

TEST_F(Evaluation, ThePeriodOfARepeatingSignal) {
  // A sine of 0.2 s on channel A, 10 ms a sample.
  SampleState st = State();
  st.analogMask = 1;
  Calculations() = {CalcRec{"p", "", "", ""}};
  std::snprintf(Calculations()[0].expression, kCalcExpression, "%s",
                Utf8ToCp1252("período(2,50,2,50,%A)")->c_str());
  Experiment run(st);
  ExpInput* p = run.AddInput(kSourceCalculation, nullptr, "p", nullptr, nullptr, nullptr);
  ASSERT_TRUE(p);
  std::vector<uint8_t> stream;
  for (int k = 0; k < 200; ++k) {
    uint16_t a = static_cast<uint16_t>(static_cast<int16_t>(10000 * std::sin(2 * M_PI * k * 0.01 / 0.2)));
    stream.insert(stream.end(), {0x10, uint8_t(a >> 8), uint8_t(a)});
  }
  size_t used = 0;
  run.ProcessRecords(stream.data(), stream.size(), used, false);
  ASSERT_GE(p->numValues, 5u);
  EXPECT_NEAR(p->value, 0.2, 1e-9);
  EXPECT_NEAR(p->minValue, 0.2, 0.011);
}

// Each threshold follows its own level: a sine whose cycles alternate
// between full and 40% amplitude. A high threshold at 80% of the envelope
// (L1 = 5) is crossed by the full cycles only; so is a low one at 20%
// (L2 = 5): either gives two cycles a period, where halfway gives one.
TEST_F(Evaluation, PeriodThresholdsFollowTheirOwnLevels) {
  SampleState st = State();
  st.analogMask = 1;
  std::vector<uint8_t> stream;
  for (int k = 0; k < 400; ++k) {
    double amplitude = (k / 20) % 2 ? 4000 : 10000;
    auto a = static_cast<uint16_t>(static_cast<int16_t>(amplitude * std::sin(2 * M_PI * (k + 0.5) / 20)));
    stream.insert(stream.end(), {0x10, uint8_t(a >> 8), uint8_t(a)});
  }
  const struct {
    const char* formula;
    double period;
  } cases[] = {
      {"período(2,1000,2,1000,%A)", 0.2},
      {"período(5,1000,2,1000,%A)", 0.4},
      {"período(2,1000,5,1000,%A)", 0.4},
      // A library error later in the same formula leaves the state alone.
      {"período(2,1000,2,1000,%A)+ln(%A*0)", 0.2},
      {"ln(%A*0)+período(5,1000,2,1000,%A)", 0.4},
  };
  for (const auto& c : cases) {
    Calculations() = {CalcRec{"p", "", "", ""}};
    std::snprintf(Calculations()[0].expression, kCalcExpression, "%s", Utf8ToCp1252(c.formula)->c_str());
    Experiment run(st);
    ExpInput* p = run.AddInput(kSourceCalculation, nullptr, "p", nullptr, nullptr, nullptr);
    ASSERT_TRUE(p) << c.formula;
    size_t used = 0;
    run.ProcessRecords(stream.data(), stream.size(), used, false);
    EXPECT_GE(p->numValues, 0.9 * 2.0 / c.period) << c.formula;
    EXPECT_NEAR(p->value, c.period, 1e-9) << c.formula;
  }
}

// Inputs with values at different times: the calculation stands at the
// newest time of its first input that the others bracket, and reads the
// others there on a straight line.
TEST_F(Evaluation, InputsAtDifferentTimesAreInterpolated) {
  // A slope over two samples stands between them.
  Calculations() = {CalcRec{"d", "", "", "derivada(2,%A)"}, CalcRec{"c", "", "", "d+%B"}};
  Experiment run(State());
  ExpInput* c = run.AddInput(kSourceCalculation, nullptr, "c", nullptr, nullptr, nullptr);
  ASSERT_TRUE(c);
  std::vector<uint8_t> stream = Stream(kSamples);
  size_t used = 0;
  run.ProcessRecords(stream.data(), stream.size(), used, false);
  int k = kSamples - 1;
  double slope = (s.a[k] - s.a[k - 1]) / kPeriod;
  ASSERT_NE(s.b[k], s.b[k - 1]);
  EXPECT_NEAR(c->time, (k - 0.5) * kPeriod, 1e-6);
  EXPECT_NEAR(c->value, slope + (s.b[k - 1] + s.b[k]) / 2, 1e-4);
  EXPECT_EQ(c->numValues, static_cast<uint32_t>(kSamples - 1));
}

// The straight line between two stored values far apart in size: the
// difference of the two 32-bit values must not be rounded to 32 bits.
TEST(Interpolation, KeepsTheDigitsOfValuesFarApartInSize) {
  ResetSetupGlobals();
  ExpInput I, X, c;
  I.type = X.type = kSourceChannel;
  const uint32_t n = 7;
  // I: one value at 0.75 s, fresh for this event; its value is 0.
  I.NewValue(0.75, 0.0, n, 0x10);
  // X: 3 at 0 s and 2^-24 at 1 s, read at 0.75 s.
  const double tiny = std::ldexp(1.0, -24);
  X.NewValue(0.0, 3.0, n - 2, 0x10);
  X.NewValue(1.0, tiny, n - 1, 0x10);
  ExpToken formula[4];
  formula[0].type = kTokenInput;
  formula[0].input = &I;
  formula[1].type = kTokenInput;
  formula[1].input = &X;
  formula[2].type = kFnAdd;
  c.calc = formula;
  c.calcInputs[0] = &I;
  c.calcInputs[1] = &X;
  double value = 0, time = 0;
  ASSERT_TRUE(EvaluateCalc(&c, n, 0.01, 0x10, &value, &time));
  EXPECT_DOUBLE_EQ(time, 0.75);
  EXPECT_DOUBLE_EQ(value, 3.0 + 0.75 * (tiny - 3.0));  // 0.75 + 0.75 * 2^-24
  c.calc = nullptr;
}

TEST_F(Evaluation, ConstantsAsTheCalculatorShowsThem) {
  struct Case {
    const char* postfix;
    double value;
  } cases[] = {
      {"3 4 +", 7},        {"2 3 ^ 2 ^", 64},   {"1 0 /", 3.4028234663852886e+38},
      {"1 0 neg /", 3.4028234663852886e+38},      {"2 neg ln", 3.4028234663852886e+38},
      {"0 log", 3.4028234663852886e+38},          {"pi", 3.141592654},
      {"4 raízCuadrada", 2}, {"", 0},             {"+", 0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(EvaluateConstant(Utf8ToCp1252(c.postfix)->c_str()), c.value) << c.postfix;
  EXPECT_DOUBLE_EQ(RuleLn(-std::exp(2.0)), 2.0);  // the library rule: ln |x|
  EXPECT_DOUBLE_EQ(RuleLog10(0.0), 0.0);
}

TEST_F(Evaluation, RefusedFormulas) {
  // A name the formula module cannot bind, and too many references.
  EXPECT_FALSE(Run("%C*2").made);  // nothing plugged on C
  EXPECT_EQ(alerts.shown.back().params[0], LoadResourceString(kMsgCannotCompile));
  std::string eleven = "%A";
  for (int i = 0; i < 10; ++i) eleven += "+%A";
  EXPECT_FALSE(Run(eleven.c_str()).made);
  EXPECT_EQ(alerts.shown.back().params[0], LoadResourceString(kMsgTooManyCalcInputs));
  // A catalogue formula with a bad token.
  EXPECT_EQ(CheckExpression(&gChSetup[4], "# 2 _ *"), -1);
  EXPECT_EQ(alerts.shown.back().params[0], "Porcentajes de fichas equivocadas '_'.");
  EXPECT_EQ(CheckExpression(&gChSetup[4], "9.8 # *"), 0);
}

}  // namespace
