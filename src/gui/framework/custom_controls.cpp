#include "gui/framework/custom_controls.h"

#include <QPainter>
#include <algorithm>

#include "draw/draw_util.h"
#include "gui/drawing/qt_dc.h"
#include "draw/drawing_objects.h"

namespace {
int gDialogIcons[2] = {0, 0};

Rect WidgetRect(const QWidget* w) {
  return {0, 0, static_cast<int16_t>(w->width() - 1), static_cast<int16_t>(w->height() - 1)};
}
}  // namespace

void DrawProgressBar(Dc& dc, const Rect& r, int percent) {
  ChiselRect(r, kChiselSunken, dc);
  Rect inner{static_cast<int16_t>(r.left + 1), static_cast<int16_t>(r.top + 1),
             static_cast<int16_t>(r.right - 1), static_cast<int16_t>(r.bottom - 1)};
  FrameRectangle(inner, dc, SolidPen(kBlack));
  Rect bar{static_cast<int16_t>(inner.left + 1), static_cast<int16_t>(inner.top + 1),
           static_cast<int16_t>(inner.right - 1), static_cast<int16_t>(inner.bottom - 1)};
  int width = WidthOfRectangle(bar);
  dc.FillRect(bar, SolidBrush(kWhite));
  int filled = percent <= 0 ? 0 : std::min(width, width * percent / 100 + 2);
  if (filled > 0) {
    Rect done = bar;
    done.right = static_cast<int16_t>(bar.left + filled - 1);
    dc.FillRect(done, gRunBrush[1]);
  }
}

DialogPicture::DialogPicture(QWidget* parent) : QWidget(parent) {}

void DialogPicture::SetPercent(int percent) {
  percent_ = std::clamp(percent, 0, 100);
  update();
}

void DialogPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QtDc dc(p);
  DrawProgressBar(dc, WidgetRect(this), percent_);
}

void DialogLine::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QtDc dc(p);
  dc.SetPen(SolidPen(kBlack));
  if (width() > height()) {
    dc.MoveTo(0, static_cast<int16_t>(height() / 2));
    dc.LineTo(static_cast<int16_t>(width()), static_cast<int16_t>(height() / 2));
  } else {
    dc.MoveTo(static_cast<int16_t>(width() / 2), 0);
    dc.LineTo(static_cast<int16_t>(width() / 2), static_cast<int16_t>(height()));
  }
}

DialogIcon::DialogIcon(int id, QWidget* parent) : QWidget(parent), id_(id) {}

void DialogIcon::SetDialogIcons(int first, int second) {
  gDialogIcons[0] = first;
  gDialogIcons[1] = second;
}

void DialogIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QtDc dc(p);
  dc.FillRect(WidgetRect(this), gPanelLightBrush);
  int which = id_ % 100;
  int icon = which <= 1 ? gDialogIcons[which] : which > 10 ? id_ : 0;
  if (icon) dc.DrawIcon(static_cast<int16_t>((width() - 32) / 2),
                        static_cast<int16_t>((height() - 32) / 2), icon);
}
