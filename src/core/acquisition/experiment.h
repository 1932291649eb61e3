// A run's inputs and the decoding of the box's raw records into their
// values. Calculation (2, 101) and digital-timing (100) inputs, and the
// displays each input feeds, join this as their parts of the program come.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "acquisition/sample_state.h"
#include "shell/boolean.h"

struct ChSetupRec;
class DataCache;

enum InputType : int16_t {
  kInputEnd = 0,
  kInputChannel = 1,
  kInputCalculation = 2,
  kInputKeyboard = 4,
  kInputTiming = 100,
  kInputNested = 101,
};

constexpr int kMaxInputs = 32;
constexpr int kHistorySize = 16;

struct ExpInput {
  int16_t type = kInputEnd;
  ChSetupRec* channel = nullptr;
  char name[32] = {};
  int16_t skipValues = FALSE;
  int16_t analogIndex = 0;
  int16_t calibrated = FALSE;
  DataCache* cache = nullptr;

  int16_t hasValue = FALSE;
  double value = 0.0;
  double time = -1.0;
  uint32_t index = 0;
  uint8_t header = 0;
  uint32_t numValues = 0;
  double sum = 0.0, sumSquares = 0.0;
  double minValue = 2147483647.0, maxValue = -2147483647.0;
  double integral = 0.0;  // twice the trapezoid area
  struct { float value, time; } history[kHistorySize] = {};
  int16_t historyIndex = 0;
  int16_t raw = 0;        // the last reading as the displays get it

  void NewValue(double t, double v, uint32_t stamp, uint8_t head);
  void Default();
  void UndoValue();
};

class Experiment {
 public:
  explicit Experiment(const SampleState& state);

  const SampleState& State() const { return state_; }
  double SecondsPerUnit() const { return secondsPerUnit_; }
  std::vector<ExpInput>& Inputs() { return inputs_; }

  // The input of channel `channel`'s measurement `name` (empty: the raw
  // signal), made on first use; nullptr when the channel has no sensor or
  // the run already has kMaxInputs inputs (alert 212/21212).
  ExpInput* AddChannelInput(ChSetupRec* channel, const char* name);

  void ClearHasValueFlags();

  enum Outcome { kWalked, kEndOfData, kMalformed };
  // Walks `n` bytes of whole records, computing every input's values and
  // writing them to its cache. `consumed` says where the walk stopped.
  Outcome ProcessRecords(const uint8_t* data, size_t n, size_t& consumed, bool keyboardSampling);

 private:
  SampleState state_;
  std::vector<ExpInput> inputs_;
  int16_t analogCount_ = 0;
  int16_t analogBytes_ = 0;
  int16_t countingBytes_ = 0;
  double secondsPerUnit_ = 0;
  uint32_t curTime_ = 0;
  uint8_t digitalStates_ = 0x0F;
  uint32_t accumTime_ = 0;
  bool firstSample_ = true;
};
