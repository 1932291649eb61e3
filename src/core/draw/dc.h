// The drawing interface. Every window draws through a Dc, so the same code
// paints the screen, prints, and records pictures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Point {
  int16_t x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// Inclusive on all four sides, as the drawing routines use it.
struct Rect {
  int16_t left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Color {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Color&, const Color&) = default;
};

// A logical palette: its colour entries in order.
using LogPalette = std::vector<Color>;

constexpr Color kBlack{0, 0, 0};
constexpr Color kWhite{255, 255, 255};

enum class PenStyle : uint8_t { Solid, Dash, Dot, DashDot, Null };
struct Pen {
  PenStyle style = PenStyle::Solid;
  int16_t width = 1;
  Color color;
  bool insideFrame = false;  // drawn inside a shape's bounds
  friend bool operator==(const Pen&, const Pen&) = default;
};

enum class BrushStyle : uint8_t { Solid, Null, Pattern };
struct Brush {
  BrushStyle style = BrushStyle::Solid;
  Color color;
  uint8_t pattern[8] = {};   // 8 x 8 bits, 1 = colour, 0 = left alone
  friend bool operator==(const Brush&, const Brush&) = default;
};

struct Font {
  std::string face = "Arial";
  int16_t height = 12;       // pixels, cell height
  int16_t weight = 400;      // 700 bold
  bool italic = false;
  int16_t escapement = 0;    // tenths of a degree, counter-clockwise
  friend bool operator==(const Font&, const Font&) = default;
};

struct TextMetrics {
  int16_t ascent = 0, descent = 0;
};

class Dc {
 public:
  virtual ~Dc() = default;

  virtual void SetPen(const Pen& pen) = 0;
  virtual void SetBrush(const Brush& brush) = 0;
  virtual void SetFont(const Font& font) = 0;
  virtual void SetTextColor(Color c) = 0;
  virtual void SetBackColor(Color c) = 0;
  virtual void SetTransparentText(bool on) = 0;

  virtual void MoveTo(int16_t x, int16_t y) = 0;
  virtual void LineTo(int16_t x, int16_t y) = 0;
  // Outline with the pen, inside with the brush; right and bottom excluded
  // as the classic primitive does.
  virtual void Rectangle(int16_t left, int16_t top, int16_t right, int16_t bottom) = 0;
  // Fills [left, right] x [top, bottom] inclusive, no outline.
  virtual void FillRect(const Rect& r, const Brush& brush) = 0;
  virtual void InvertRect(const Rect& r) = 0;
  virtual void SetPixel(int16_t x, int16_t y, Color c) = 0;
  // Text with its top-left at (x, y) in the current font.
  virtual void TextOut(int16_t x, int16_t y, std::string_view text) = 0;
  // Text at the current position (MoveTo), for rotated labels.
  virtual void TextAtCurrent(std::string_view text) = 0;
  virtual void DrawIcon(int16_t x, int16_t y, int iconId) = 0;
  // A bitmap resource at its own size, top-left at (x, y).
  virtual void DrawPicture(int16_t x, int16_t y, int bitmapId) = 0;

  // Text measuring in the current font, in pixels (Windows-1252 texts).
  virtual int16_t TextWidth(std::string_view text) = 0;
  virtual int16_t TextHeight(std::string_view text) = 0;
  virtual TextMetrics Metrics() = 0;

  virtual void Save() = 0;
  virtual void Restore() = 0;
  virtual void ClipTo(const Rect& r) = 0;
};
