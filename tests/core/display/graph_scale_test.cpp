// The graph's scale arithmetic, on the cases a user meets.
#include <gtest/gtest.h>

#include "display/graph_scale.h"

namespace {

using graph::Range;
using graph::Scroll;

TEST(GraphScale, DataRangesWithTheirMargins) {
  graph::Extent values;
  EXPECT_EQ(graph::PlotDataRange(values), (Range{0, 0}));  // no data
  values.Add(4.0);
  values.Add(2.0);
  Range r = graph::PlotDataRange(values);
  EXPECT_DOUBLE_EQ(r.min, 1.9);  // autoscale on 2.0 to 4.0
  EXPECT_DOUBLE_EQ(r.max, 4.1);

  graph::Extent times;
  EXPECT_EQ(graph::TimeDataRange(times), (Range{0, 1.0}));
  times.Add(-0.5);  // a run that started before its trigger
  times.Add(10.0);
  r = graph::TimeDataRange(times);
  EXPECT_DOUBLE_EQ(r.min, 0.0);
  EXPECT_DOUBLE_EQ(r.max, 10.5);
}

TEST(GraphScale, ZoomByModifier) {
  const struct {
    bool ctrl, alt, shift;
    double factor;
  } keys[] = {{false, false, false, 0.5}, {true, false, false, 0.35}, {false, true, false, 0.2},
              {true, true, false, 0.1},   {false, false, true, 1.0},  {true, true, true, 1.0}};
  for (const auto& k : keys) EXPECT_EQ(graph::ZoomFactor(k.ctrl, k.alt, k.shift), k.factor);

  Range in = graph::ZoomIn(graph::kDefaultTime, 0.5);
  EXPECT_DOUBLE_EQ(in.min, 7.5);
  EXPECT_DOUBLE_EQ(in.max, 52.5);
  EXPECT_EQ(graph::ZoomOut(graph::kDefaultTime, 0.5, true), (Range{0, 75}));  // -15 becomes 0
  EXPECT_EQ(graph::ZoomOut(graph::kDefaultRaw, 1.0, false), (Range{-20, 20}));
}

TEST(GraphScale, EnteredRanges) {
  EXPECT_EQ(graph::EnteredRange(5, 3), (Range{5, 6}));
  EXPECT_EQ(graph::EnteredRange(5, 5), (Range{5, 6}));
  EXPECT_EQ(graph::EnteredRange(-2, 3), (Range{-2, 3}));
}

TEST(GraphScale, ScrollThumbsAndSteps) {
  const Range data{0, 100};
  const double px = 10;  // pixels a unit: a pixel is 0.1
  EXPECT_EQ(graph::HorizontalThumb({0, 100}, data, px), -1);  // all visible: disabled
  EXPECT_EQ(graph::HorizontalThumb({-5, 120}, data, px), -1);
  EXPECT_EQ(graph::HorizontalThumb({0.05, 20.05}, data, px), 0);  // within a pixel of the start
  EXPECT_EQ(graph::HorizontalThumb({79.95, 99.95}, data, px), graph::kScrollMax);
  EXPECT_EQ(graph::HorizontalThumb({40, 60}, data, px), graph::kScrollMax / 2);
  EXPECT_EQ(graph::HorizontalThumb({20, 40}, data, px), static_cast<int>(0.25 * graph::kScrollMax));
  // The vertical bar counts from the top.
  EXPECT_EQ(graph::VerticalThumb({80, 100}, data, px), 0);
  EXPECT_EQ(graph::VerticalThumb({60, 80}, data, px), static_cast<int>(0.25 * graph::kScrollMax));

  const Range shown{30, 60};
  EXPECT_DOUBLE_EQ(graph::ScrolledStart(shown, data, Scroll::LineForward), 31);
  EXPECT_DOUBLE_EQ(graph::ScrolledStart(shown, data, Scroll::LineBack), 29);
  EXPECT_DOUBLE_EQ(graph::ScrolledStart(shown, data, Scroll::PageForward), 60);
  EXPECT_DOUBLE_EQ(graph::ScrolledStart({50, 80}, data, Scroll::PageForward), 70);  // kept inside
  EXPECT_DOUBLE_EQ(graph::ScrolledStart({10, 40}, data, Scroll::PageBack), 0);
  EXPECT_DOUBLE_EQ(graph::ScrolledStart(shown, data, Scroll::Thumb, graph::kScrollMax), 70);
  EXPECT_DOUBLE_EQ(graph::ScrolledTop(shown, data, Scroll::LineBack), 61);  // up: larger values
  EXPECT_DOUBLE_EQ(graph::ScrolledTop(shown, data, Scroll::PageForward), 30);
  EXPECT_DOUBLE_EQ(graph::ScrolledTop({70, 100}, data, Scroll::LineBack), 100);
  EXPECT_DOUBLE_EQ(graph::ScrolledTop(shown, data, Scroll::Thumb, 0), 100);
  EXPECT_DOUBLE_EQ(graph::ScrolledTop(shown, data, Scroll::Thumb, graph::kScrollMax), 30);
}

TEST(GraphScale, HistogramBins) {
  graph::Bins b = graph::HistogramBins({-10, 10}, 100, false);
  EXPECT_DOUBLE_EQ(b.origin, -10);
  EXPECT_DOUBLE_EQ(b.width, 0.2);
  b = graph::HistogramBins({0, 47}, 10, true);  // whole-number bins centred on the range
  EXPECT_DOUBLE_EQ(b.width, 5);
  EXPECT_DOUBLE_EQ(b.origin, -1.5);  // floor(0 - (50 - 47) / 2) + 0.5
  b = graph::HistogramBins({2, 2.5}, 5, true);
  EXPECT_DOUBLE_EQ(b.width, 1);
  b = graph::HistogramBins({2, 2}, 5, true);
  EXPECT_DOUBLE_EQ(b.width, 1);  // an empty range still has bins to count in
}

}  // namespace
