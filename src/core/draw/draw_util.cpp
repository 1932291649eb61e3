#include "draw/draw_util.h"

#include <algorithm>
#include <cstring>

#include "draw/drawing_objects.h"

int16_t WidthOfRectangle(const Rect& r) { return static_cast<int16_t>(r.right - r.left + 1); }
int16_t HeightOfRectangle(const Rect& r) { return static_cast<int16_t>(r.bottom - r.top + 1); }

Point CenterOfRectangle(const Rect& r) {
  return {static_cast<int16_t>((r.right - r.left) / 2 + r.left),
          static_cast<int16_t>((r.bottom - r.top) / 2 + r.top)};
}

Point PinRect(const Rect& r, Point p) {
  if (p.x < r.left) p.x = r.left;
  else if (p.x > r.right) p.x = r.right;
  if (p.y > r.bottom) p.y = r.bottom;
  else if (p.y < r.top) p.y = r.top;
  return p;
}

Boolean EqualPt(Point a, Point b) { return a == b ? TRUE : FALSE; }

void FrameRectangle(const Rect& r, Dc& dc, const Pen& pen) {
  dc.SetPen(pen);
  dc.MoveTo(r.left, r.top);
  dc.LineTo(r.right, r.top);
  dc.LineTo(r.right, r.bottom);
  dc.LineTo(r.left, r.bottom);
  dc.LineTo(r.left, r.top);
}

void EraseRectangle(const Rect& r, Dc& dc, Color color) { dc.FillRect(r, SolidBrush(color)); }

void HiliteRectangle(const Rect& r, Dc& dc) { dc.InvertRect(r); }

namespace {
// Top and left edges in one pen, bottom and right in the other.
void Bevel(const Rect& r, Dc& dc, const Pen& topLeft, const Pen& bottomRight) {
  dc.SetPen(topLeft);
  dc.MoveTo(r.left, r.bottom);
  dc.LineTo(r.left, r.top);
  dc.LineTo(r.right, r.top);
  dc.SetPen(bottomRight);
  dc.MoveTo(r.right, r.top);
  dc.LineTo(r.right, r.bottom);
  dc.LineTo(r.left, r.bottom);
}
}  // namespace

void ChiselRect(const Rect& r, int16_t kind, Dc& dc) {
  switch (kind) {
    case kChiselRaised:
      Bevel(r, dc, gPanelLightPen, gPanelDarkPen);
      break;
    case kChiselSunken:
      Bevel(r, dc, gPanelDarkPen, gPanelLightPen);
      break;
    case kChiselEtched: {
      Rect dark = {r.left, r.top, static_cast<int16_t>(r.right - 1),
                   static_cast<int16_t>(r.bottom - 1)};
      Rect light = {static_cast<int16_t>(r.left + 1), static_cast<int16_t>(r.top + 1), r.right,
                    r.bottom};
      FrameRectangle(dark, dc, gPanelDarkPen);
      FrameRectangle(light, dc, gPanelLightPen);
      break;
    }
    default:
      break;
  }
}

void DrawColorLegend(const Rect& r, Dc& dc, const Brush& brush, const Pen& pen) {
  ChiselRect(r, kChiselRaised, dc);
  Rect frame = {static_cast<int16_t>(r.left + 1), static_cast<int16_t>(r.top + 1),
                static_cast<int16_t>(r.right - 1), static_cast<int16_t>(r.bottom - 1)};
  FrameRectangle(frame, dc, SolidPen(kBlack));
  dc.SetPen(pen);
  dc.SetBrush(brush);
  // The primitive leaves out right and bottom: +1 keeps the fill inclusive.
  dc.Rectangle(frame.left + 1, frame.top + 1, frame.right, frame.bottom);
}

void DrawVerticalString(const char* text, Dc& dc) {
  dc.SetFont(gGraphSmallRotateFont);
  dc.TextAtCurrent(text);
}

void PlotIcon(const Rect& r, int icon, Dc& dc, const Brush& brush, const Pen& pen) {
  dc.SetPen(pen);
  dc.SetBrush(brush);
  dc.Rectangle(r.left, r.top, r.right + 1, r.bottom + 1);
  dc.DrawIcon(r.left, r.top, icon);
}

namespace {
void IconAndText(int icon, const char* text, int16_t length, bool selected, const Rect& r,
                 Dc& dc, Color color) {
  dc.FillRect(r, SolidBrush(selected ? gHiliteColor : color));
  int16_t h = HeightOfRectangle(r);
  dc.DrawIcon(r.left + 2, static_cast<int16_t>(r.top + (h - 32) / 2), icon);
  std::string s(text, std::min<size_t>(std::strlen(text), std::max<int16_t>(length, 0)));
  dc.SetTransparentText(true);
  dc.SetTextColor(selected ? kWhite : kBlack);
  int16_t th = dc.TextHeight(s);
  dc.TextOut(r.left + 2 + 32 + 5, static_cast<int16_t>(r.top + (h - th) / 2), s);
}
}  // namespace

void DrawIconAndText(int icon, const char* text, int16_t length, int16_t state, const Rect& r,
                     Dc& dc, Color color) {
  IconAndText(icon, text, length, (state & 1) != 0, r, dc, color);
}

void DrawIconAndTextForMenu(int icon, const char* text, int16_t length, const Rect& r, Dc& dc,
                            Color color) {
  IconAndText(icon, text, length, false, r, dc, color);
}

int16_t StringWidth(const char* text, Dc& dc) { return std::max<int16_t>(1, dc.TextWidth(text)); }
int16_t StringHeight(const char* text, Dc& dc) {
  return std::max<int16_t>(1, dc.TextHeight(text));
}
int16_t StringAscentHeight(const char*, Dc& dc) { return dc.Metrics().ascent; }
int16_t StringDescentHeight(const char*, Dc& dc) { return dc.Metrics().descent; }

void FitStringToWidth(char* text, int16_t width, Dc& dc) {
  if (width <= 0) return;
  size_t n = std::strlen(text);
  while (n > 0 && dc.TextWidth(std::string_view(text, n)) > width) --n;
  text[n] = '\0';
}

void DrawWrappedText(Dc& dc, const Rect& r, const std::string& text) {
  int16_t width = WidthOfRectangle(r);
  int16_t y = r.top;
  size_t pos = 0;
  while (pos < text.size() && y <= r.bottom) {
    // The longest run of words that fits; a single long word is cut.
    size_t end = pos, lastFit = pos;
    while (end < text.size() && text[end] != '\n') {
      size_t next = text.find_first_of(" \n", end + 1);
      if (next == std::string::npos) next = text.size();
      if (dc.TextWidth(std::string_view(text).substr(pos, next - pos)) > width) break;
      lastFit = end = next;
    }
    if (lastFit == pos) {
      lastFit = pos + 1;
      while (lastFit < text.size() && text[lastFit] != '\n' &&
             dc.TextWidth(std::string_view(text).substr(pos, lastFit - pos + 1)) <= width)
        ++lastFit;
    }
    dc.TextOut(r.left, y, std::string_view(text).substr(pos, lastFit - pos));
    y = static_cast<int16_t>(y + dc.TextHeight("X"));
    pos = lastFit;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\n')) ++pos;
  }
}
