// What a digits display shows: the latest value, or the largest or the
// smallest of the run, with its alarm level and its digit counts. The
// window draws it; this part decides it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "shell/boolean.h"

enum DigitsDataType : int16_t { kDigitsCurrent = 0, kDigitsMaximum = 1, kDigitsMinimum = 2 };

constexpr double kNoValueShown = 99999999.0;
constexpr int16_t kMaxIntegerDigits = 8, kMaxDecimalDigits = 8;

struct DigitsModel {
  int16_t dataType = kDigitsCurrent;
  int16_t integerDigits = 2;
  int16_t decimalDigits = 1;
  Boolean alarmOn = FALSE;
  double alarmValue = 0.0;
  double extreme = 0.0;
  bool haveExtreme = false;  // the run's first value starts the extreme
  double shownValue = kNoValueShown;

  // The digit counts as the dialog allows them.
  void Clamp();
  // A new run: nothing shown, the extreme starts over.
  void Prime();
  void ResetExtreme();
  struct Outcome {
    bool show = false;   // the shown value changed
    bool alarm = false;  // the value crossed the alarm level
  };
  // Every value of the run comes here, drawn or not, so that the extremes
  // count them all.
  Outcome Take(double value);
  // The text of `value` with the decimals in use.
  std::string Text(double value) const;
  // The text of the widest value the reserved digits allow (-10^(n-1)).
  std::string WidestText() const;
  // Gives up decimals and reserves integer digits until `width(text)` fits
  // `room` (or 8 integer digits are reserved); `relayout` lays the window out
  // for the new reservation and gives the new room. True when anything changed.
  bool Fit(double value, int room, const std::function<int(const std::string&)>& width,
           const std::function<int()>& relayout);
  // Where the top of the text goes so that the digits themselves, from
  // their tops (`digitHeight` above the baseline) down to the baseline, are
  // centred in the `height` rows from `top`; `ascent` is the font's. The
  // font's cell is taller than the box, so centring the cell would cut
  // the digits' tops off.
  static int16_t TextTop(int16_t top, int16_t height, int16_t ascent, int16_t digitHeight);
  // The draw interval that goes with the settings, milliseconds; 0 in the
  // maximum and minimum modes.
  uint32_t DrawInterval() const;
};
