// A Dc that records what is drawn, as text lines, and measures text with a
// fixed cell: for tests and for headless layout.
#pragma once

#include <string>
#include <vector>

#include "draw/dc.h"

class RecordingDc : public Dc {
 public:
  explicit RecordingDc(int16_t charWidth = 6) : charWidth_(charWidth) {}

  std::vector<std::string> ops;  // e.g. "LineTo 10 20", "TextOut 3 4 INF"
  Pen pen;
  Brush brush;
  Font font;

  void SetPen(const Pen& p) override;
  void SetBrush(const Brush& b) override;
  void SetFont(const Font& f) override;
  void SetTextColor(Color c) override;
  void SetBackColor(Color c) override;
  void SetTransparentText(bool on) override;
  void MoveTo(int16_t x, int16_t y) override;
  void LineTo(int16_t x, int16_t y) override;
  void Rectangle(int16_t l, int16_t t, int16_t r, int16_t b) override;
  void FillRect(const Rect& r, const Brush& b) override;
  void InvertRect(const Rect& r) override;
  void SetPixel(int16_t x, int16_t y, Color c) override;
  void TextOut(int16_t x, int16_t y, std::string_view text) override;
  void TextAtCurrent(std::string_view text) override;
  void DrawIcon(int16_t x, int16_t y, int iconId) override;
  void DrawPicture(int16_t x, int16_t y, int bitmapId) override;
  int16_t TextWidth(std::string_view text) override;
  int16_t TextHeight(std::string_view text) override;
  TextMetrics Metrics() override;
  void Save() override;
  void Restore() override;
  void ClipTo(const Rect& r) override;

 private:
  int16_t charWidth_;
};
