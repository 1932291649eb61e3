#include "draw/recording_dc.h"

#include <cstdio>

namespace {
std::string Hex(Color c) {
  char b[8];
  std::snprintf(b, sizeof b, "#%02X%02X%02X", c.r, c.g, c.b);
  return b;
}
std::string Nums(std::initializer_list<int> v) {
  std::string s;
  for (int n : v) s += " " + std::to_string(n);
  return s;
}
}  // namespace

void RecordingDc::SetPen(const Pen& p) {
  pen = p;
  ops.push_back("Pen " + Hex(p.color) + Nums({p.width}));
}
void RecordingDc::SetBrush(const Brush& b) {
  brush = b;
  ops.push_back("Brush " + Hex(b.color));
}
void RecordingDc::SetFont(const Font& f) {
  font = f;
  ops.push_back("Font " + f.face + Nums({f.height, f.weight, f.escapement}));
}
void RecordingDc::SetTextColor(Color c) { ops.push_back("TextColor " + Hex(c)); }
void RecordingDc::SetBackColor(Color c) { ops.push_back("BackColor " + Hex(c)); }
void RecordingDc::SetTransparentText(bool on) { ops.push_back(on ? "Transparent" : "Opaque"); }
void RecordingDc::MoveTo(int16_t x, int16_t y) { ops.push_back("MoveTo" + Nums({x, y})); }
void RecordingDc::LineTo(int16_t x, int16_t y) { ops.push_back("LineTo" + Nums({x, y})); }
void RecordingDc::Rectangle(int16_t l, int16_t t, int16_t r, int16_t b) {
  ops.push_back("Rectangle" + Nums({l, t, r, b}));
}
void RecordingDc::FillRect(const Rect& r, const Brush& b) {
  ops.push_back("FillRect" + Nums({r.left, r.top, r.right, r.bottom}) + " " + Hex(b.color));
}
void RecordingDc::InvertRect(const Rect& r) {
  ops.push_back("InvertRect" + Nums({r.left, r.top, r.right, r.bottom}));
}
void RecordingDc::SetPixel(int16_t x, int16_t y, Color c) {
  ops.push_back("SetPixel" + Nums({x, y}) + " " + Hex(c));
}
void RecordingDc::TextOut(int16_t x, int16_t y, std::string_view text) {
  ops.push_back("TextOut" + Nums({x, y}) + " " + std::string(text));
}
void RecordingDc::TextAtCurrent(std::string_view text) {
  ops.push_back("TextAtCurrent " + std::string(text));
}
void RecordingDc::DrawIcon(int16_t x, int16_t y, int iconId) {
  ops.push_back("DrawIcon" + Nums({x, y, iconId}));
}
void RecordingDc::DrawPicture(int16_t x, int16_t y, int bitmapId) {
  ops.push_back("DrawPicture" + Nums({x, y, bitmapId}));
}
int16_t RecordingDc::TextWidth(std::string_view text) {
  return static_cast<int16_t>(text.size() * charWidth_);
}
int16_t RecordingDc::TextHeight(std::string_view) { return font.height; }
TextMetrics RecordingDc::Metrics() {
  return {static_cast<int16_t>(font.height * 4 / 5),
          static_cast<int16_t>(font.height - font.height * 4 / 5)};
}
void RecordingDc::Save() { ops.push_back("Save"); }
void RecordingDc::Restore() { ops.push_back("Restore"); }
void RecordingDc::ClipTo(const Rect& r) {
  ops.push_back("ClipTo" + Nums({r.left, r.top, r.right, r.bottom}));
}
