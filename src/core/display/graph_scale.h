// The graph's scale arithmetic without a window: visible ranges, data
// extents with their margins, zooming, the scroll bars' thumbs and steps,
// and the entered ranges. The graph window keeps these numbers and draws
// with them.
#pragma once

#include <cstdint>

namespace graph {

// A visible or data range on one axis.
struct Range {
  double min = 0, max = 0;
  double Width() const { return max - min; }
  friend bool operator==(const Range&, const Range&) = default;
};

// A new graph's time axis, and a band's y range for a raw signal.
constexpr Range kDefaultTime{0.0, 60.0};
constexpr Range kDefaultRaw{-10.0, 10.0};

// The extent of values not yet seen: any value widens it.
constexpr double kEmptyLow = 3.4028235e37, kEmptyHigh = -3.4028235e37;
struct Extent {
  double min = kEmptyLow, max = kEmptyHigh;
  void Add(double v) {
    if (v < min) min = v;
    if (v > max) max = v;
  }
  bool Empty() const { return min > max; }
};

// A band's data range: the values' extent widened by 5 % of its width at
// each end; an empty extent is 0 to 0.
Range PlotDataRange(const Extent& values);
// The graph's time range: the extent of every band's x values, never
// below 0, its end 5 % further; 0 to 1 when there are none.
Range TimeDataRange(const Extent& times);

// The zoom factor a button press takes: 0.5, with Ctrl 0.35, with Alt 0.2,
// with both 0.1, with Shift 1.0.
double ZoomFactor(bool ctrl, bool alt, bool shift);
// Zoom in takes a quarter of `factor` of the width off each end; zoom out
// adds half of it to each end. With `timeAxis` a negative start becomes 0.
Range ZoomIn(const Range& r, double factor);
Range ZoomOut(const Range& r, double factor, bool timeAxis);

// An entered range: a minimum not below the maximum makes the maximum the
// minimum plus one.
Range EnteredRange(double min, double max);

// Scroll bars run 0 to 32767. The horizontal thumb for the visible range
// `shown` within the data range `data`, or -1 when the whole data range is
// visible (the bar is disabled); `pixelsPerUnit` decides "within a pixel"
// of either end. The vertical bar counts from the top: the data maximum.
constexpr int kScrollMax = 32767;
int HorizontalThumb(const Range& shown, const Range& data, double pixelsPerUnit);
int VerticalThumb(const Range& shown, const Range& data, double pixelsPerUnit);

// Scroll steps: a line is a thirtieth of the visible width, a page all of it.
enum class Scroll { LineBack, LineForward, PageBack, PageForward, Thumb };
// The new visible start on x (kept within the data range); `thumb` for Thumb.
double ScrolledStart(const Range& shown, const Range& data, Scroll how, int thumb = 0);
// The new visible top on a band (kept within the data range); "back" is up.
double ScrolledTop(const Range& shown, const Range& data, Scroll how, int thumb = 0);

// The histogram's bins over the visible y range: `divisions` bins, either
// of integral width with the origin centred on the range, or of equal parts.
struct Bins {
  double origin = 0, width = 1;
};
Bins HistogramBins(const Range& shown, int divisions, bool integral);

}  // namespace graph
