// The edit behaviours of fields inside panels: what reaches the window's
// Type and Click instead of the control.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

#include "gui/framework/panel_window.h"

namespace {

enum class EditKind { kNumeric, kText, kLocked, kListBox };

class EditSubclass : public QObject {
 public:
  EditSubclass(PanelWindow* owner, uint32_t ref, EditKind kind, QObject* parent)
      : QObject(parent), owner_(owner), ref_(ref), kind_(kind) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* w = static_cast<QWidget*>(o);
    PanelMessage msg;
    msg.item = ref_;
    msg.source = w;
    if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      msg.kind = PanelMessage::kKeyDown;
      msg.key = k->key();
      msg.text = k->text();
      msg.modifiers = static_cast<int>(k->modifiers());
      bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
      bool swallowed = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab || k->text() == "=";
      switch (kind_) {
        case EditKind::kNumeric:
          if (enter) {
            w->clearFocus();  // Enter leaves the field, which commits it
            return true;
          }
          return swallowed;
        case EditKind::kText:
        case EditKind::kLocked:
          if (swallowed || enter) return true;
          owner_->Type(msg);
          return false;
        case EditKind::kListBox:
          if (k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete) {
            owner_->Type(msg);
            return true;
          }
          return false;
      }
    }
    if (e->type() == QEvent::FocusOut &&
        (kind_ == EditKind::kNumeric || kind_ == EditKind::kLocked)) {
      msg.kind = PanelMessage::kLeaveField;
      owner_->Type(msg);
    }
    if (e->type() == QEvent::MouseButtonPress &&
        (kind_ == EditKind::kText || kind_ == EditKind::kLocked) && owner_->IsTop()) {
      auto* m = static_cast<QMouseEvent*>(e);
      msg.kind = PanelMessage::kMouseDown;
      QPoint p = m->position().toPoint();
      msg.point = {static_cast<int16_t>(p.x()), static_cast<int16_t>(p.y())};
      msg.button = m->button() == Qt::LeftButton ? 1 : m->button() == Qt::RightButton ? 2 : 3;
      owner_->SetClickTime();
      owner_->Click(msg);
    }
    return false;
  }

 private:
  PanelWindow* owner_;
  uint32_t ref_;
  EditKind kind_;
};

void Install(PanelWindow* owner, uint32_t ref, EditKind kind) {
  QWidget* w = owner->GetPanelItemWindowHandle(ref);
  if (!w) return;
  w->installEventFilter(new EditSubclass(owner, ref, kind, w));
}

}  // namespace

void PanelWindow::SubclassNumericEdit(uint32_t ref) { Install(this, ref, EditKind::kNumeric); }
void PanelWindow::SubclassEditText(uint32_t ref) { Install(this, ref, EditKind::kText); }
void PanelWindow::SubclassLockText(uint32_t ref) { Install(this, ref, EditKind::kLocked); }
void PanelWindow::SubclassListBox(uint32_t ref) { Install(this, ref, EditKind::kListBox); }
