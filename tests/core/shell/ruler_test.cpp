#include <gtest/gtest.h>

#include "draw/recording_dc.h"
#include "shell/number_format.h"
#include "shell/ruler.h"

namespace {

TEST(ComputeRuler, Table) {
  struct Case {
    int16_t length;
    double range, start;
    int16_t ticks, minor, decimals;
    double step, first;
  };
  // The recording Dc measures 6 pixels a character: "-0.01" is 30 pixels,
  // so 180 pixels give room for exactly 3 labels.
  const Case cases[] = {
      {180, 0.37, 0.0, 4, 5, 2, 0.1, 0.0},
      // range 60: "-1" is 12 pixels; 192 pixels hold 8 labels -> step 10.
      {192, 60, 5, 7, 5, 0, 10, 0},
      {192, 60, -15, 7, 5, 0, 10, -20},
      // plenty of room: step 1 on a range of 60
      {2000, 60, 0, 61, 5, 0, 1, 0},
      // zero range is read as a range of 1 at the smallest scale
      {500, 0, 0, 2, 5, 16, 1e-16, 0},
      {500, -3, 0, 11, 5, 1, 0.1, 0},  // negative ranges count as 1.0
  };
  for (const auto& c : cases) {
    RecordingDc dc;
    RulerSteps r = ComputeRuler(c.length, c.range, c.start, dc);
    EXPECT_EQ(r.tickCount, c.ticks) << c.range << " in " << c.length;
    EXPECT_EQ(r.minorCount, c.minor) << c.range;
    EXPECT_EQ(r.decimals, c.decimals) << c.range;
    EXPECT_DOUBLE_EQ(r.tickStep, c.step) << c.range;
    EXPECT_DOUBLE_EQ(r.firstTick, c.first) << c.range;
  }
}

TEST(MapToPixel, Table) {
  struct Case {
    float value;
    int16_t origin;
    float min, ppu;
    int16_t x, y;
  };
  const Case cases[] = {
      {5, 10, 5, 2, 10, 10},                      // value == min lands on the origin
      {7.9f, 10, 5, 2, 15, 5},                    // truncation toward zero
      {3.4028235e37f, 0, 0, 1, 32000, -32000},    // +infinity
      {-3.4028235e37f, 0, 0, 1, -32000, 32000},   // -infinity
      {1e30f, 0, 0, 1e10f, 32000, -32000},        // overflow fault, positive value
      {-1e30f, 0, 0, 1e10f, -32000, 32000},       // overflow fault, negative value
      {40000, 0, 0, 1, 32000, -32000},            // held at the limits
      {-1, 100, 0, 50, 50, 150},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MapToXPixel(c.value, c.origin, c.min, c.ppu), c.x) << c.value;
    EXPECT_EQ(MapToYPixel(c.value, c.origin, c.min, c.ppu), c.y) << c.value;
  }
}

}  // namespace
