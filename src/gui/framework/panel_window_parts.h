// What the panel window framework's files share: the panel and item
// widgets that draw through their window, and small helpers. Private to
// the framework (panel_window, panel_items, panel_drawing).
#pragma once

#include <QPainter>
#include <QWidget>

#include "draw/dc.h"
#include "gui/framework/panel_window.h"
#include "gui/drawing/qt_dc.h"
#include "shell/dialog_template.h"

namespace panel {

inline constexpr char kOwnerProperty[] = "tarnwickPanelWindow";
inline constexpr char kRefProperty[] = "tarnwickItemRef";

inline Rect WidgetRect(const QWidget* w) {
  return {0, 0, static_cast<int16_t>(w->width() - 1), static_cast<int16_t>(w->height() - 1)};
}

// The item kind of a template item: its class code or its class name.
int16_t KindOf(const DialogItemTemplate& t);

inline bool IsButtonKind(int16_t k) {
  return k == kItemIconMomentary || k == kItemIconBiState || k == kItemTextMomentary ||
         k == kItemTextBiState;
}

// Background: the panel colour, chiselled two pixels.
void DrawPanelBackground(const Rect& r, Dc& dc);

// The panel ("Generic Panel") and custom item windows draw through their
// PanelWindow; everything they receive goes to its router.
class FrameworkWidget : public QWidget {
 public:
  FrameworkWidget(QWidget* parent, PanelWindow* owner, uint32_t ref, bool isPanel)
      : QWidget(parent), owner_(owner), ref_(ref), isPanel_(isPanel) {
    setProperty(kRefProperty, ref);
    setFocusPolicy(Qt::ClickFocus);
  }
  bool isPanel() const { return isPanel_; }
  uint32_t ref() const { return ref_; }
  void setRef(uint32_t r) {
    ref_ = r;
    setProperty(kRefProperty, r);
  }
  bool pushedLook = false;  // a momentary button held down

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QtDc dc(p);
    PanelMessage msg;
    msg.kind = PanelMessage::kPaint;
    msg.item = ref_;
    msg.source = this;
    if (isPanel_) {
      DrawPanelBackground(WidgetRect(this), dc);
      owner_->UpdatePanel(msg, dc);
    } else {
      owner_->UpdateControl(msg, dc);
    }
  }

 private:
  PanelWindow* owner_;
  uint32_t ref_;
  bool isPanel_;
};

}  // namespace panel
