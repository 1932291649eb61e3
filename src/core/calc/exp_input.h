// One input of a running experiment as the formulas see it: its newest
// values, their history and running statistics, and what it is made from.
// The run keeps the list; the formula compiler and evaluator work on it.
#pragma once

#include <cstdint>

#include "setup/data_source.h"
#include "shell/boolean.h"

struct ChSetupRec;
class DataCache;
class Display;
struct InputRec;
struct ExpToken;  // a compiled formula

constexpr int kHistorySize = 16;
constexpr int kMaxCalcInputs = 10;
constexpr int kMaxDisplayLinks = 5;

struct ExpInput {
  int16_t type = kSourceNone;
  ChSetupRec* channel = nullptr;
  char name[32] = {};  // type 100: byte 0 is 0, byte 1 the measurement number
  int16_t skipValues = FALSE;
  int16_t analogIndex = 0;
  int16_t calibrated = FALSE;
  ExpToken* calc = nullptr;
  ExpInput* calcInputs[kMaxCalcInputs + 1] = {};
  int16_t slotA = 0, slotB = 0;

  // Digital timing (type 100).
  int16_t counterIndex = 0;
  int16_t timingType = 0;
  int16_t stepCount = 0;
  uint8_t steps[16] = {};
  int16_t stepPos = 0;
  uint32_t startCount = 0;
  int32_t eventCounter = 0;
  int32_t windowTicks = 0;
  double windowSeconds = 0.0;
  int16_t lineCount = 0;

  DataCache* cache = nullptr;
  struct Link {
    Display* display;
    InputRec* input;
  } displays[kMaxDisplayLinks + 1] = {};

  int16_t hasValue = FALSE;
  double value = 0.0;
  double time = -1.0;
  uint32_t index = 0;
  uint8_t header = 0;
  uint32_t numValues = 0;
  double sum = 0.0, sumSquares = 0.0;
  double minValue = 0.0, maxValue = 0.0;  // meaningful once numValues > 0
  double integral = 0.0;  // twice the trapezoid area
  struct { float value, time; } history[kHistorySize] = {};
  int16_t historyIndex = 0;
  // "período" state.
  uint32_t lastCrossing = 0;
  int16_t periodArmed = 0;
  double envelopeMax = -99999999.0, envelopeMin = 99999999.0;

  int16_t raw = 0;     // this record's reading as the displays get it
  bool fresh = false;  // a value came from the record just decoded
  bool needsCache = false;

  void NewValue(double t, double v, uint32_t stamp, uint8_t head);
  void Default();
  void UndoValue();
};

// Where the compiler gets the inputs a formula names: the run's list, which
// makes each on first use. nullptr when the input is refused (alerted).
class InputSource {
 public:
  virtual ~InputSource() = default;
  virtual ExpInput* AddFormulaInput(int16_t type, ChSetupRec* channel, const char* name,
                                    const char* expression) = 0;
};
