#include "display/graph_scale.h"

#include <algorithm>
#include <cmath>

namespace graph {

Range PlotDataRange(const Extent& values) {
  if (values.Empty()) return {0, 0};
  double margin = (values.max - values.min) * 0.05;
  return {values.min - margin, values.max + margin};
}

Range TimeDataRange(const Extent& times) {
  if (times.Empty()) return {0, 1.0};
  Range r{std::max(0.0, times.min), times.max};
  r.max += r.Width() * 0.05;
  return r;
}

double ZoomFactor(bool ctrl, bool alt, bool shift) {
  if (shift) return 1.0;
  if (ctrl && alt) return 0.1;
  if (alt) return 0.2;
  if (ctrl) return 0.35;
  return 0.5;
}

Range ZoomIn(const Range& r, double factor) {
  double d = r.Width() * factor * 0.25;
  return {r.min + d, r.max - d};
}

Range ZoomOut(const Range& r, double factor, bool timeAxis) {
  double d = r.Width() * factor * 0.5;
  Range out{r.min - d, r.max + d};
  if (timeAxis && out.min < 0) out.min = 0;
  return out;
}

Range EnteredRange(double min, double max) { return {min, min < max ? max : min + 1.0}; }

namespace {

// Where `start` sits in the room the data range leaves, as a thumb.
int Thumb(double fromDataEdge, double room, double toOtherEdge, double pixel) {
  if (room <= 0) return -1;
  if (fromDataEdge <= pixel) return 0;
  if (toOtherEdge <= pixel) return kScrollMax;
  double f = std::clamp(fromDataEdge / room, 0.0, 1.0);
  return static_cast<int>(f * kScrollMax);
}

double Pixel(double pixelsPerUnit) { return pixelsPerUnit > 0 ? 1.0 / pixelsPerUnit : 0.0; }

double Step(const Range& shown, Scroll how) {
  switch (how) {
    case Scroll::LineBack: return -shown.Width() / 30.0;
    case Scroll::LineForward: return shown.Width() / 30.0;
    case Scroll::PageBack: return -shown.Width();
    case Scroll::PageForward: return shown.Width();
    case Scroll::Thumb: break;
  }
  return 0;
}

}  // namespace

int HorizontalThumb(const Range& shown, const Range& data, double pixelsPerUnit) {
  if (shown.min <= data.min && shown.max >= data.max) return -1;
  double px = Pixel(pixelsPerUnit);
  return Thumb(shown.min - data.min, data.Width() - shown.Width(), data.max - shown.max, px);
}

int VerticalThumb(const Range& shown, const Range& data, double pixelsPerUnit) {
  if (shown.min <= data.min && shown.max >= data.max) return -1;
  double px = Pixel(pixelsPerUnit);
  return Thumb(data.max - shown.max, data.Width() - shown.Width(), shown.min - data.min, px);
}

double ScrolledStart(const Range& shown, const Range& data, Scroll how, int thumb) {
  double room = std::max(0.0, data.Width() - shown.Width());
  double start = how == Scroll::Thumb ? data.min + room * thumb / kScrollMax : shown.min + Step(shown, how);
  return std::clamp(start, data.min, data.min + room);
}

double ScrolledTop(const Range& shown, const Range& data, Scroll how, int thumb) {
  double room = std::max(0.0, data.Width() - shown.Width());
  // Up on the bar is towards larger values.
  double top = how == Scroll::Thumb ? data.max - room * thumb / kScrollMax : shown.max - Step(shown, how);
  return std::clamp(top, data.max - room, data.max);
}

Bins HistogramBins(const Range& shown, int divisions, bool integral) {
  divisions = std::max(divisions, 1);
  double range = std::fabs(shown.Width());
  if (!integral) return {shown.min, range / divisions};
  double width = std::max(1.0, std::ceil(range / divisions));
  return {std::floor(shown.min - (divisions * width - range) * 0.5) + 0.5, width};
}

}  // namespace graph
