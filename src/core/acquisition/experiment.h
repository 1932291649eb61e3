// A run's inputs and the decoding of the box's raw records into their
// values, shared by the live cycle and the replay of a recorded run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/data_cache.h"
#include "calc/exp_input.h"
#include "setup/sample_state.h"
#include "shell/boolean.h"

struct ChSetupRec;
class Display;
struct InputRec;

constexpr int kMaxInputs = 32;
// Each formula being compiled waits as an input to be, so the input list
// bounds how deep calculations may name calculations.
constexpr int kCompileStackDepth = kMaxInputs;

class Experiment : public InputSource {
 public:
  explicit Experiment(const SampleState& state);
  ~Experiment();
  Experiment(const Experiment&) = delete;
  Experiment& operator=(const Experiment&) = delete;

  const SampleState& State() const { return state_; }
  void SetState(const SampleState& state);  // a new sample rate mid-run
  double SecondsPerUnit() const { return secondsPerUnit_; }
  std::vector<ExpInput>& Inputs() { return inputs_; }
  int16_t CachedInputs() const { return cachedInputs_; }
  uint32_t CurTime() const { return curTime_; }

  // The run input for a display's input, made on first use and linked to
  // `display`; nullptr when the input is refused (alerted where it is an
  // error). `expression` overrides the input's own formula.
  ExpInput* AddInput(InputRec* input, Display* display, const char* expression = nullptr);
  // The same by its parts; the formula module adds its own inputs here.
  ExpInput* AddInput(int16_t type, ChSetupRec* channel, const char* name, Display* display,
                     InputRec* rec, const char* expression);
  // The formulas' way in: an input no display names itself.
  ExpInput* AddFormulaInput(int16_t type, ChSetupRec* channel, const char* name,
                            const char* expression) override {
    return AddInput(type, channel, name, nullptr, nullptr, expression);
  }
  ExpInput* AddChannelInput(ChSetupRec* channel, const char* name) {
    return AddInput(kSourceChannel, channel, name, nullptr, nullptr, nullptr);
  }
  // A display that goes away mid-run is told nothing more.
  void Unlink(const Display* display);
  // The inputs of every open display, and their caches when `dataSetName`
  // names the run being recorded. FALSE: the run cannot start (alerted).
  Boolean SetupInputs(const char* dataSetName, Boolean keyboardSampling);

  void ClearHasValueFlags();
  // At the end of a recorded run: caches closed, empty ones dropped, the
  // others compacted and handed to the displays that keep runs.
  void ProcessCaches();
  void DefaultAll();
  // The box started its stream again: the next sample is time 0.
  void RestartTime();

  // One record at `r` with `avail` bytes: its length and what it was. On
  // kValues every input's `fresh`, value and `raw` are set for it.
  enum Step { kValues, kNoValues, kIncomplete, kEndOfData, kMalformed };
  Step Decode(const uint8_t* r, size_t avail, size_t& length);
  uint8_t LastKind() const { return lastHeader_ & 0xF0; }

  enum Outcome { kWalked, kEndReached, kMalformedRecord, kCacheFull, kEndedByCaller };
  // Walks `n` bytes of whole records up to the end of data or a bad record
  // (`consumed` stops before either), writing fresh values to the inputs'
  // caches unless `keyboardSampling`. A full cache ends the walk only when
  // `stopWhenFull`. After each record of values, `after()` true ends it.
  template <class After>
  Outcome Walk(const uint8_t* data, size_t n, size_t& consumed, bool keyboardSampling,
               bool stopWhenFull, After&& after);
  // The same without a caller's step; a bad record is alerted.
  Outcome ProcessRecords(const uint8_t* data, size_t n, size_t& consumed, bool keyboardSampling,
                         bool stopWhenFull = false);

 private:
  ExpInput* Find(int16_t type, const ChSetupRec* channel, const char* name);
  ExpInput* Link(ExpInput* in, Display* display, InputRec* rec);
  void Evaluate(ExpInput& in, uint8_t kind, uint8_t low, uint8_t changed, int16_t value16);

  SampleState state_;
  std::vector<ExpInput> inputs_;
  int16_t cachedInputs_ = 0;
  struct Compiling {
    int16_t type;
    const ChSetupRec* channel;
    char name[32];
  } compileStack_[kCompileStackDepth] = {};
  int compileTop_ = 0;
  bool compileAlerted_ = false;  // a formula under compilation has been alerted
  int16_t analogCount_ = 0;
  int16_t analogBytes_ = 0;
  int16_t countingBytes_ = 0;
  double secondsPerUnit_ = 0;
  uint32_t curTime_ = 0;
  uint8_t digitalStates_ = 0x0F;
  uint32_t accumTime_ = 0;
  bool firstSample_ = true;
  uint8_t lastHeader_ = 0;
  int16_t A_[8] = {}, B_[8] = {};
  uint16_t counts_[8] = {};
};

template <class After>
Experiment::Outcome Experiment::Walk(const uint8_t* data, size_t n, size_t& consumed,
                                     bool keyboardSampling, bool stopWhenFull, After&& after) {
  size_t pos = 0;
  Outcome outcome = kWalked;
  while (pos < n) {
    size_t length = 0;
    Step step = Decode(data + pos, n - pos, length);
    if (step == kIncomplete) break;
    if (step == kEndOfData) {
      outcome = kEndReached;
      break;
    }
    if (step == kMalformed) {
      outcome = kMalformedRecord;
      break;
    }
    pos += length;
    if (step != kValues) continue;
    if (!keyboardSampling) {
      bool full = false;
      for (ExpInput& in : inputs_)
        if (in.fresh && in.cache && !in.skipValues &&
            !in.cache->Write(static_cast<float>(in.time), static_cast<float>(in.value)))
          full = true;
      if (full && stopWhenFull) {
        outcome = kCacheFull;
        break;
      }
    }
    if (after()) {
      outcome = kEndedByCaller;
      break;
    }
  }
  consumed = pos;
  return outcome;
}
