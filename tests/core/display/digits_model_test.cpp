// What a digits display decides: extremes, alarms, digit counts, fitting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "display/digits_model.h"

namespace {

std::vector<double> Shown(DigitsModel& m, const std::vector<double>& values) {
  std::vector<double> shown;
  for (double v : values)
    if (m.Take(v).show) shown.push_back(m.shownValue);
  return shown;
}

TEST(DigitsModel, ExtremesCountEveryValue) {
  DigitsModel max;
  max.dataType = kDigitsMaximum;
  max.Prime();
  EXPECT_EQ(Shown(max, {1, 3, 2}), (std::vector<double>{1, 3}));
  EXPECT_EQ(max.shownValue, 3);
  DigitsModel min;
  min.dataType = kDigitsMinimum;
  min.Prime();
  EXPECT_EQ(Shown(min, {1, 3, -2, 0}), (std::vector<double>{1, -2}));
  min.Prime();  // a new run starts over
  EXPECT_EQ(Shown(min, {5}), (std::vector<double>{5}));
  // The first value starts the extreme, however far out it lies.
  min.Prime();
  EXPECT_EQ(Shown(min, {2e8, 3e8, 1e8}), (std::vector<double>{2e8, 1e8}));
  max.Prime();
  EXPECT_EQ(Shown(max, {-3e8, -4e8, -2e8}), (std::vector<double>{-3e8, -2e8}));
  // Every value gets through to the extremes: no draw interval then.
  EXPECT_EQ(max.DrawInterval(), 0u);
  DigitsModel plain;
  EXPECT_EQ(plain.DrawInterval(), 166u);
  plain.alarmOn = TRUE;
  EXPECT_EQ(plain.DrawInterval(), 83u);
}

TEST(DigitsModel, TheAlarmFiresOnCrossingItsLevel) {
  struct Case {
    double before, after;
    bool fires;
  } cases[] = {{4, 5, true}, {6, 5, true}, {5, 6, false}, {4, 4.9, false}, {6, 4, true}};
  for (const Case& c : cases) {
    DigitsModel m;
    m.alarmOn = TRUE;
    m.alarmValue = 5.0;
    m.Prime();
    EXPECT_FALSE(m.Take(c.before).alarm);  // the first value after a start never fires
    EXPECT_EQ(m.Take(c.after).alarm, c.fires) << c.before << " -> " << c.after;
  }
}

TEST(DigitsModel, DigitCountsAndFitting) {
  DigitsModel m;
  m.integerDigits = 0;
  m.decimalDigits = 12;
  m.dataType = 7;
  m.Clamp();
  EXPECT_EQ(m.integerDigits, 1);
  EXPECT_EQ(m.decimalDigits, 8);
  EXPECT_EQ(m.dataType, kDigitsCurrent);

  DigitsModel d;  // 2 integer digits, 1 decimal: room for "-10.0"
  EXPECT_EQ(d.WidestText(), "-10.0");
  auto width = [](const std::string& t) { return static_cast<int>(t.size()) * 10; };
  int room = width(d.WidestText());
  int layouts = 0;
  auto relayout = [&] {
    ++layouts;
    return width(d.WidestText());
  };
  EXPECT_FALSE(d.Fit(12.5, room, width, relayout));
  EXPECT_TRUE(d.Fit(12345.678, room, width, relayout));
  EXPECT_EQ(d.decimalDigits, 0);
  EXPECT_EQ(d.integerDigits, 4);  // "-1000" holds "12346"
  EXPECT_LE(width(d.Text(12345.678)), width(d.WidestText()));
  EXPECT_EQ(layouts, 2);
  // Never past 8 integer digits, never below 0 decimals.
  EXPECT_TRUE(d.Fit(1e12, width(d.WidestText()), width, relayout));
  EXPECT_EQ(d.integerDigits, 8);
  EXPECT_EQ(d.decimalDigits, 0);
}

}  // namespace

// The digits (from their tops to the baseline) sit in the middle of their
// box, whole, even when the font's cell is taller than the box.
TEST(DigitsModel, TheDigitsAreCentredInTheirBox) {
  struct Case {
    int16_t top, height, ascent, digitHeight;
  } cases[] = {
      {4, 120, 134, 100},  // the digits font of a new window: cell taller than the box
      {4, 120, 90, 66},    // a smaller font
      {0, 31, 30, 21},     // odd room
  };
  for (const Case& c : cases) {
    int16_t y = DigitsModel::TextTop(c.top, c.height, c.ascent, c.digitHeight);
    int digitsTop = y + c.ascent - c.digitHeight, baseline = y + c.ascent;
    int above = digitsTop - c.top, below = c.top + c.height - baseline;
    EXPECT_GE(above, 0) << c.ascent;
    EXPECT_GE(below, 0) << c.ascent;
    EXPECT_LE(std::abs(above - below), 1) << c.ascent;
  }
}
