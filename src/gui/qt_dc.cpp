/*
 * Carries out Dc drawing calls on a borrowed QPainter. The pen, brush and font setters translate
 * their argument and load it into the painter at once, while the current point, text colours and
 * transparency stay in the object until a drawing call needs them. Text is measured with the
 * painter's current font, so SetFont has to come before measuring or writing. Lines and outlines
 * are shifted by half a pixel so that integer coordinates name whole pixels.
 */
#include "gui/qt_dc.h"

#include <QBitmap>
#include <QFontMetrics>

#include "gui/bitmaps.h"
#include "gui/icons.h"
#include "gui/qt_text.h"

QColor ToQColor(Color c) { return QColor(c.r, c.g, c.b); }

// Heights of zero or less become 12 pixels, since Qt accepts only positive pixel sizes. Weights
// collapse to two steps: 600 gives Normal, 700 gives Bold.
QFont ToQFont(const Font& f) {
  QFont q(QString::fromStdString(f.face));
  q.setPixelSize(f.height > 0 ? f.height : 12);
  q.setWeight(f.weight >= 700 ? QFont::Bold : QFont::Normal);
  q.setItalic(f.italic);
  q.setStyleStrategy(QFont::PreferAntialias);
  return q;
}

QtDc::QtDc(QPainter& painter) : p_(painter) {
  SetPen(Pen{});
  SetBrush(Brush{});
  SetFont(Font{});
}

void QtDc::SetPen(const Pen& pen) {
  pen_ = pen;
  if (pen.style == PenStyle::Null) {
    p_.setPen(Qt::NoPen);
    return;
  }
  QPen q(ToQColor(pen.color));
  q.setWidth(pen.width <= 1 ? 0 : pen.width);  // 0: a cosmetic one-pixel line
  // Indexed by the enum's value, so the order here has to follow PenStyle.
  static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine,
                                        Qt::DashDotLine, Qt::NoPen};
  q.setStyle(styles[static_cast<int>(pen.style)]);
  q.setCapStyle(Qt::FlatCap);
  p_.setPen(q);
}

QBrush QtDc::ToQBrush(const Brush& b) const {
  switch (b.style) {
    case BrushStyle::Null:
      return Qt::NoBrush;
    case BrushStyle::Pattern: {
      QImage img(8, 8, QImage::Format_ARGB32);
      // Bit 7 of a pattern byte is the leftmost pixel: 0x80 sets only x = 0. Clear bits get alpha
      // 0, so whatever lies beneath shows through.
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          img.setPixel(x, y, (b.pattern[y] >> (7 - x)) & 1 ? ToQColor(b.color).rgb() : 0);
      return QBrush(img);
    }
    default:
      return QBrush(ToQColor(b.color));
  }
}

void QtDc::SetBrush(const Brush& brush) { p_.setBrush(ToQBrush(brush)); }

void QtDc::SetFont(const Font& font) {
  font_ = font;
  p_.setFont(ToQFont(font));
}

void QtDc::SetTextColor(Color c) { textColor_ = ToQColor(c); }
void QtDc::SetBackColor(Color c) { backColor_ = ToQColor(c); }
void QtDc::SetTransparentText(bool on) { transparent_ = on; }

void QtDc::MoveTo(int16_t x, int16_t y) { pos_ = QPoint(x, y); }

void QtDc::LineTo(int16_t x, int16_t y) {
  // The classic line leaves out its end point; one-pixel lines are drawn
  // between pixel centres so they land on whole pixels.
  QPoint to(x, y);
  if (pen_.style != PenStyle::Null) {
    QPointF a(pos_.x() + 0.5, pos_.y() + 0.5), b(to.x() + 0.5, to.y() + 0.5);
    QPointF d = b - a;
    // From (0,0) to (3,0) the length is 3 and the end is pulled back by one unit, from 3.5 to 2.5,
    // which covers pixels 0 to 2. A zero-length line draws nothing and so never divides by zero.
    double len = std::hypot(d.x(), d.y());
    if (len >= 1.0) p_.drawLine(a, b - d / len);
  }
  pos_ = to;
}

void QtDc::Rectangle(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  // Right and bottom are outside the shape, as with the classic primitive.
  if (right - left < 1 || bottom - top < 1) return;
  QBrush old = p_.brush();
  p_.fillRect(QRect(left, top, right - left, bottom - top), old);
  if (pen_.style != PenStyle::Null) {
    p_.setBrush(Qt::NoBrush);
    // The outline runs through the centres of the edge pixels: left 0 and right 10 give a stroke
    // from 0.5 to 9.5, inside the filled columns 0 to 9.
    p_.drawRect(QRectF(left + 0.5, top + 0.5, right - left - 1, bottom - top - 1));
    p_.setBrush(old);
  }
}

void QtDc::FillRect(const Rect& r, const Brush& brush) {
  p_.fillRect(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)), ToQBrush(brush));
}

void QtDc::InvertRect(const Rect& r) {
  p_.save();
  // XOR with white flips every colour bit, so inverting the same area twice brings back the
  // original.
  p_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p_.fillRect(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)), Qt::white);
  p_.restore();
}

void QtDc::SetPixel(int16_t x, int16_t y, Color c) { p_.fillRect(x, y, 1, 1, ToQColor(c)); }

void QtDc::TextOut(int16_t x, int16_t y, std::string_view text) {
  QString s = ToQString(text);
  QFontMetrics fm(p_.font());
  if (!transparent_) p_.fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), backColor_);
  p_.save();
  p_.setPen(textColor_);
  // The caller's y is the top of the text, but Qt draws from the baseline, hence the added ascent.
  p_.drawText(QPoint(x, y + fm.ascent()), s);
  p_.restore();
}

void QtDc::TextAtCurrent(std::string_view text) {
  QString s = ToQString(text);
  QFontMetrics fm(p_.font());
  p_.save();
  p_.setPen(textColor_);
  p_.translate(pos_);
  // Escapement counts tenths of a degree counter-clockwise, while Qt turns clockwise: 900 becomes
  // -90, and the text runs upwards.
  p_.rotate(-font_.escapement / 10.0);
  p_.drawText(QPoint(0, fm.ascent()), s);
  p_.restore();
}

void QtDc::DrawIcon(int16_t x, int16_t y, int iconId) {
  QPixmap pm = IconPixmap(iconId, 32);
  if (!pm.isNull()) p_.drawPixmap(x, y, pm);
}

void QtDc::DrawPicture(int16_t x, int16_t y, int bitmapId) {
  QPixmap pm = LoadResourceBitmap(bitmapId);
  if (!pm.isNull()) p_.drawPixmap(x, y, pm);
}

int16_t QtDc::TextWidth(std::string_view text) {
  return static_cast<int16_t>(QFontMetrics(p_.font()).horizontalAdvance(ToQString(text)));
}

int16_t QtDc::TextHeight(std::string_view) {
  return static_cast<int16_t>(QFontMetrics(p_.font()).height());
}

TextMetrics QtDc::Metrics() {
  QFontMetrics fm(p_.font());
  return {static_cast<int16_t>(fm.ascent()), static_cast<int16_t>(fm.descent())};
}

void QtDc::Save() { p_.save(); }
void QtDc::Restore() { p_.restore(); }
// Replaces the current clip instead of narrowing it; bracket it with Save and Restore to get the
// earlier one back.
void QtDc::ClipTo(const Rect& r) {
  p_.setClipRect(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)));
}
