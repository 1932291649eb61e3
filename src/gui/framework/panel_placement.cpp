#include "gui/framework/panel_placement.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "gui/framework/panel_window.h"

WindowPlacement PanelPlacement(const PanelWindow& w) {
  WindowPlacement p;
  QMdiSubWindow* f = w.Frame();
  if (!f || !w.Client()) return p;
  p.left = static_cast<int16_t>(f->x());
  p.top = static_cast<int16_t>(f->y());
  p.width = static_cast<int16_t>(w.Client()->width());
  p.height = static_cast<int16_t>(w.Client()->height());
  p.visible = f->isVisible() ? TRUE : FALSE;
  p.minimized = f->isMinimized() ? TRUE : FALSE;
  p.maximized = f->isMaximized() ? TRUE : FALSE;
  return p;
}

void ApplyPanelPlacement(PanelWindow& w, const WindowPlacement& p, bool behind, bool mayHide) {
  QMdiSubWindow* f = w.Frame();
  if (!f) return;
  if (p.left >= 0 && p.top >= 0) f->move(p.left, p.top);
  if (!p.visible && mayHide && p.left >= 0) {
    f->hide();
    return;
  }
  if (p.maximized) {
    f->showMaximized();
  } else if (p.minimized) {
    f->showMinimized();
  } else {
    f->show();
    // A window the user can size comes back at its size, the others keep
    // theirs; the frame's borders are known once it is shown.
    const PanelWindowClass* cls = FindPanelWindowClass(w.WindowType());
    if (cls && cls->sizable && w.Client() && p.width > 0 && p.height > 0) {
      QSize borders = f->size() - w.Client()->size();
      f->resize(p.width + borders.width(), p.height + borders.height());
    }
  }
  if (behind) {
    f->lower();
    // Showing made it the active window; the one on top must stay active,
    // or the user's first click there would only activate it.
    if (QMdiArea* area = f->mdiArea()) {
      QList<QMdiSubWindow*> order = area->subWindowList(QMdiArea::StackingOrder);
      for (auto it = order.rbegin(); it != order.rend(); ++it)
        if ((*it)->isVisible()) {
          if (*it != f) area->setActiveSubWindow(*it);
          break;
        }
    }
  }
}
