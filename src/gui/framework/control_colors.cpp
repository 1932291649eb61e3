#include "gui/framework/control_colors.h"

#include <QPalette>
#include <QWidget>

#include "gui/drawing/qt_dc.h"
#include "draw/drawing_objects.h"

namespace {

// Black text for live controls only: a dimmed control keeps a grey text,
// or a dimmed "Aceptar" would look like a live one.
void SetLiveText(QPalette& pal, QPalette::ColorRole role) {
  pal.setColor(QPalette::Active, role, Qt::black);
  pal.setColor(QPalette::Inactive, role, Qt::black);
  pal.setColor(QPalette::Disabled, role, ToQColor(gPanelDarkColor));
}

}  // namespace

void ProcessWM_CTLCOLOR(QWidget* w, ControlColorKind kind) {
  QPalette pal = w->palette();
  QColor panel = ToQColor(gPanelBackColor), light = ToQColor(gPanelLightColor);
  switch (kind) {
    case ControlColorKind::kEdit:
      pal.setColor(QPalette::Base, light);
      SetLiveText(pal, QPalette::Text);
      break;
    case ControlColorKind::kListBox:
    case ControlColorKind::kScrollBar:
      pal.setColor(QPalette::Base, light);
      pal.setColor(QPalette::Window, light);
      break;
    case ControlColorKind::kButton:
    case ControlColorKind::kStatic:
      pal.setColor(QPalette::Window, panel);
      SetLiveText(pal, QPalette::WindowText);
      SetLiveText(pal, QPalette::ButtonText);
      break;
    case ControlColorKind::kMessageBox:
    case ControlColorKind::kDialog:
      pal.setColor(QPalette::Window, panel);
      break;
  }
  w->setPalette(pal);
}
