#include "gui/control_colors.h"

#include <QPalette>
#include <QWidget>

#include "gui/qt_dc.h"
#include "draw/drawing_objects.h"

void ProcessWM_CTLCOLOR(QWidget* w, ControlColorKind kind) {
  QPalette pal = w->palette();
  QColor panel = ToQColor(gPanelBackColor), light = ToQColor(gPanelLightColor);
  switch (kind) {
    case ControlColorKind::kEdit:
      pal.setColor(QPalette::Base, light);
      pal.setColor(QPalette::Text, Qt::black);
      break;
    case ControlColorKind::kListBox:
    case ControlColorKind::kScrollBar:
      pal.setColor(QPalette::Base, light);
      pal.setColor(QPalette::Window, light);
      break;
    case ControlColorKind::kButton:
    case ControlColorKind::kStatic:
      pal.setColor(QPalette::Window, panel);
      pal.setColor(QPalette::WindowText, Qt::black);
      pal.setColor(QPalette::ButtonText, Qt::black);
      break;
    case ControlColorKind::kMessageBox:
    case ControlColorKind::kDialog:
      pal.setColor(QPalette::Window, panel);
      break;
  }
  w->setPalette(pal);
}
