// Dc on a QPainter: the screen, images, and printers.
#pragma once

#include <QFont>
#include <QPainter>
#include <vector>

#include "draw/dc.h"

QColor ToQColor(Color c);
QFont ToQFont(const Font& f);

class QtDc : public Dc {
 public:
  explicit QtDc(QPainter& painter);

  void SetPen(const Pen& pen) override;
  void SetBrush(const Brush& brush) override;
  void SetFont(const Font& font) override;
  void SetTextColor(Color c) override;
  void SetBackColor(Color c) override;
  void SetTransparentText(bool on) override;
  void MoveTo(int16_t x, int16_t y) override;
  void LineTo(int16_t x, int16_t y) override;
  void Rectangle(int16_t left, int16_t top, int16_t right, int16_t bottom) override;
  void FillRect(const Rect& r, const Brush& brush) override;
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

  QPainter& painter() { return p_; }

 private:
  QBrush ToQBrush(const Brush& b) const;
  // Borrowed, so the painter has to outlive this object.
  QPainter& p_;
  // Where LineTo starts and TextAtCurrent writes. MoveTo and LineTo change it; writing text does
  // not.
  QPoint pos_;
  // Kept so that LineTo and Rectangle can skip the stroke for a Null pen.
  Pen pen_;
  // Kept for its escapement, which ToQFont does not pass on to the QFont.
  Font font_;
  // Replaces the pen's colour only while text is drawn; lines keep their own.
  QColor textColor_ = Qt::black;
  QColor backColor_ = Qt::white;
  // While false, TextOut first fills the text's box with backColor_. TextAtCurrent leaves the
  // background alone either way.
  bool transparent_ = false;
};
