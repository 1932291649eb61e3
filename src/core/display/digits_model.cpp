#include "display/digits_model.h"

#include <algorithm>
#include <cmath>

#include "shell/number_format.h"

void DigitsModel::Clamp() {
  integerDigits = std::clamp<int16_t>(integerDigits, 1, kMaxIntegerDigits);
  decimalDigits = std::clamp<int16_t>(decimalDigits, 0, kMaxDecimalDigits);
  if (dataType < kDigitsCurrent || dataType > kDigitsMinimum) dataType = kDigitsCurrent;
}

void DigitsModel::ResetExtreme() {
  extreme = 0.0;
  haveExtreme = false;
}

void DigitsModel::Prime() {
  ResetExtreme();
  shownValue = kNoValueShown;
}

DigitsModel::Outcome DigitsModel::Take(double value) {
  Outcome o;
  if (dataType == kDigitsMaximum || dataType == kDigitsMinimum) {
    bool beyond = dataType == kDigitsMaximum ? value > extreme : value < extreme;
    if (haveExtreme && !beyond) return o;
    extreme = value;
    haveExtreme = true;
  }
  if (alarmOn && shownValue != kNoValueShown) {
    double before = shownValue;
    o.alarm = (before < alarmValue && value >= alarmValue) || (before > alarmValue && value <= alarmValue);
  }
  shownValue = value;
  o.show = true;
  return o;
}

std::string DigitsModel::Text(double value) const {
  char text[kNumberTextSize];
  FloatToString(value, decimalDigits, text);
  return text;
}

std::string DigitsModel::WidestText() const { return Text(-std::pow(10.0, integerDigits - 1)); }

bool DigitsModel::Fit(double value, int room, const std::function<int(const std::string&)>& width,
                      const std::function<int()>& relayout) {
  bool changed = false;
  while (width(Text(value)) > room) {
    if (decimalDigits > 0) {
      --decimalDigits;
      changed = true;
    }
    if (integerDigits >= kMaxIntegerDigits) break;
    ++integerDigits;
    changed = true;
    room = relayout();
  }
  return changed;
}

int16_t DigitsModel::TextTop(int16_t top, int16_t height, int16_t ascent, int16_t digitHeight) {
  return static_cast<int16_t>(top + (height - digitHeight) / 2 - (ascent - digitHeight));
}

uint32_t DigitsModel::DrawInterval() const {
  // The largest or smallest value must see every value: the window keeps
  // its own pace of repainting instead.
  if (dataType != kDigitsCurrent) return 0;
  return alarmOn ? 83 : 166;
}
