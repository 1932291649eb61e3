// What a display input, a run's input or a data cache holds values of. One
// numbering for all three: a display's input type is the cache type of its
// runs and the run input's type, and documents store these numbers.
#pragma once

#include <cstdint>

enum DataSource : int16_t {
  kSourceNone = 0,         // a display's x input: time; the end of a run's inputs; a free cache
  kSourceChannel = 1,      // a channel's measurement
  kSourceCalculation = 2,  // a calculation of the calculator
  kSourceStored = 3,       // imported or copied values
  kSourceKeyboard = 4,     // values typed in
  kSourceDisplay = 5,      // a display's private series (caches only)
  kSourceTiming = 100,     // a digital timing measurement (run inputs only)
  kSourceNested = 101,     // a bracketed part of a formula (run inputs only)
};
