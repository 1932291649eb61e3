#include <gtest/gtest.h>

#include "draw/recording_dc.h"
#include "shell/number_format.h"
#include "draw/ruler.h"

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
      // 72 pixels: room for 3 labels of "-1". Steps 1, 2, 5 and 10 give
      // too many ticks on a range of 60, 20 gives 3; on 90 only 50 fits.
      {72, 60, 25, 4, 4, 0, 20, 20},
      {72, 90, 0, 2, 5, 0, 50, 0},
      {72, 900, 120, 2, 5, 0, 500, 0},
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
      // A fault on exactly 0: at the top (y) and the right (x), as for any
      // value that is not negative.
      {0, 0, -3e38f, 1e10f, 32000, -32000},
      {-0.5f, 0, -3e38f, 1e10f, -32000, 32000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MapToXPixel(c.value, c.origin, c.min, c.ppu), c.x) << c.value;
    EXPECT_EQ(MapToYPixel(c.value, c.origin, c.min, c.ppu), c.y) << c.value;
  }
}

}  // namespace
