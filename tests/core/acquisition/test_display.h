// A display of the tests' own: it records what a run tells it and keeps
// the runs it is given, as a table does.
#pragma once

#include <cstdio>
#include <vector>

#include "data/data_cache.h"
#include "display/display.h"
#include "setup/ch_setup.h"

// Turns the calls a run makes into counters and lists that a test reads afterwards. A Draw without
// an input is only counted; otherwise the input pointer is kept beside a copy of the value. With
// sweepLength set, Draw also signals the end of a sweep.
class TestDisplay : public Display {
 public:
  struct Drawn {
    InputRec* input;
    DisplayValue value;
  };
  explicit TestDisplay(bool keepsRuns = true) { showsRuns = keepsRuns ? TRUE : FALSE; }
  void SetInput(int i, ChSetupRec* channel, const char* name) {
    inputs[i].type = kSourceChannel;
    inputs[i].channel = channel;
    std::snprintf(inputs[i].name, sizeof inputs[i].name, "%s", name);
  }
  void Prime(const SampleState* s) override {
    ++primed;
    if (s) primedState = *s;
  }
  void Reset(Boolean changed) override { resets.push_back(changed); }
  void Draw(InputRec* in, DisplayValue* v) override {
    if (!in) {
      ++emptyDraws;
      return;
    }
    drawn.push_back({in, *v});
    // With sweepLength 3, the third draw sets sweepDone and counting restarts; 0 turns this off.
    if (sweepLength && ++sweepCount >= sweepLength) {
      sweepDone = TRUE;
      sweepCount = 0;
    }
  }
  void Cleanup() override { ++cleanups; }
  void Cache(InputRec* in, DataCache* cache) override {
    // The reference makes the assignment fill the slot itself, and the first empty one is taken.
    for (DataCache*& run : in->runs)
      if (!run) {
        run = cache;
        return;
      }
  }
  void RemoveCache(InputRec*, int16_t) override { ++removed; }

  int primed = 0, cleanups = 0, emptyDraws = 0, removed = 0;
  SampleState primedState;
  std::vector<Boolean> resets;
  std::vector<Drawn> drawn;
  int sweepLength = 0, sweepCount = 0;
};
