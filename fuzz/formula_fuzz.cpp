// Any bytes as a formula: tokenised, converted both ways, compiled against a
// run and evaluated. No crash, no write past a field, every refusal a
// message (only a formula without any token may be refused in silence).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/data_cache.h"
#include "acquisition/experiment.h"
#include "calc/calculations.h"
#include "calc/compiler.h"
#include "calc/parser.h"
#include "calc/tokens.h"
#include "setup/ch_setup.h"
#include "setup/sensor_catalogue.h"

namespace {

bool Prepared() {
  InitChannelRecords();
  InitDataCaches();
  if (!FindStartupSensors()) return false;
  PlugSensor(4, 147, 2);  // EKG on A: a sensor with a formula
  PlugSensor(0, 131, 2);  // a photogate on digital 1
  return true;
}

bool HasToken(const char* text) {
  uint8_t kind;
  char token[kTokenTextSize];
  return GetToken(text, &kind, token) != nullptr;
}

// A conversion into a field with guard bytes after it.
int16_t Convert(bool infix, const char* text, std::string& result) {
  char out[kConvertedTextSize + 16];
  std::memset(out, 0x5A, sizeof out);
  int16_t r = infix ? InfixToPostfix("c", text, out) : PostfixToInfix("c", text, out);
  for (size_t i = kConvertedTextSize; i < sizeof out; ++i)
    if (out[i] != 0x5A) __builtin_trap();
  if (!memchr(out, 0, kConvertedTextSize)) __builtin_trap();
  result = out;
  if (r != kConvertOk && r != kConvertInvalid && r != kConvertConstant) __builtin_trap();
  if (r != kConvertInvalid && result.size() > static_cast<size_t>(kMaxExpressionText)) __builtin_trap();
  if (r == kConvertInvalid && result.empty() && HasToken(text)) __builtin_trap();
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = Prepared();
  if (!ready || size > 400) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();  // up to the first zero, as the fields hold it

  uint8_t kind;
  char token[kTokenTextSize];
  for (const char* p = text.c_str(); (p = GetToken(p, &kind, token));)
    if (std::strlen(token) >= kTokenTextSize) __builtin_trap();

  // The same calculations for every input, so that each one replays alone.
  Calculations() = {CalcRec{"c", "", "", ""}, CalcRec{"k", "", "", "%A*2"}};
  std::string postfix, infix;
  int16_t r = Convert(true, text.c_str(), postfix);
  Convert(false, text.c_str(), infix);
  EvaluateConstant(text.c_str());

  // A valid formula runs as the calculation "c" over a few records.
  if (r == kConvertInvalid) return 0;
  std::snprintf(Calculations()[0].expression, kCalcExpression, "%s", text.c_str());
  SampleState s;
  s.basePeriod = 1000;
  s.periodMultiplier = 10;
  s.analogMask = 1;
  s.digitalMask = 1;
  s.timingMask = 1;
  {
    Experiment run(s);
    run.AddInput(kSourceCalculation, nullptr, "c", nullptr, nullptr, nullptr);
    const uint8_t records[] = {0x11, 0x10, 0x00, 0x20, 0, 0, 0, 5, 0x10, 0xF0, 0x00,
                               0x21, 0, 0, 0, 9, 0x11, 0x7F, 0xFF, 0x40, 0x11, 0x00, 0x01};
    for (int i = 0; i < 3; ++i) {
      size_t used = 0;
      run.ProcessRecords(records, sizeof records, used, false);
    }
  }
  DisposeAllDataCaches();
  return 0;
}
