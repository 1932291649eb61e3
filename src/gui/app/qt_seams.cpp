/*
 * Answers the core's requests for alerts, progress, cursors, input state and an interface choice
 * with Qt dialogs and events. InstallQtSeams registers one long-lived sink for each kind; the
 * dialogs are built from resource templates and centred on a shared owner. Alerts and the chooser
 * block in exec, while the two progress windows are modeless and delete themselves on closing, so
 * QPointers track them. QtInputSink filters application events into a set of held keys, a
 * seen-input flag and a bounded mouse queue, which its query methods read or drain.
 */
#include "gui/app/qt_seams.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

#include "drivers/interface_search.h"
#include "drivers/model_table.h"
#include "gui/framework/custom_controls.h"
#include "gui/drawing/qt_dc.h"
#include "gui/drawing/qt_text.h"
#include "gui/framework/template_dialog.h"
#include "resource_ids.h"

namespace {
// Becomes null by itself when the owner is destroyed, and dialogs then centre on the screen.
QPointer<QWidget> gAlertOwner;

void CenterOn(QWidget* dialog, QWidget* owner) {
  QRect area = owner && owner->isVisible()
                   ? owner->frameGeometry()
                   : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                       : QRect(0, 0, 1024, 768));
  QSize size = dialog->frameGeometry().size().expandedTo(dialog->size());
  // With the 1024 by 768 fallback the centre is (511, 383), so a 400 by 200 dialog moves to (311,
  // 283).
  dialog->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}
}  // namespace

void SetAlertOwner(QWidget* owner) { gAlertOwner = owner; }
QWidget* AlertOwner() { return gAlertOwner; }

int QtAlertSink::ShowAlert(int templateId, const DialogTemplate& tpl, const AlertParams& params) {
  // No widget can exist without the application object, so the answer is 2, the same as for a
  // dialog result of 0 or less.
  if (!qApp) return 2;
  // alertFilter: every control's placeholders are filled when it opens.
  TemplateDialog dialog(tpl, gAlertOwner, [&params](const std::string& text) {
    std::string out;
    // Text the filter does not handle is shown as it stands. Capturing params by reference holds
    // because the dialog lives and ends within this call.
    return stringSubstitutionFilter(text, params, out) ? out : text;
  });
  dialog.setObjectName(QStringLiteral("alert%1").arg(templateId));
  CenterOn(&dialog, gAlertOwner);
  int result = dialog.exec();
  return result > 0 ? result : 2;
}

void QtAlertSink::Beep() { QApplication::beep(); }

bool QtProgressSink::OpenProgressWindow(const std::string& text) {
  DialogTemplate tpl;
  if (!LoadDialogTemplate(kDlgProgress, tpl)) return false;
  window_ = new TemplateDialog(tpl, gAlertOwner);
  window_->setModal(false);
  // Keeps the keyboard focus where it was when the progress window appears.
  window_->setAttribute(Qt::WA_ShowWithoutActivating);
  window_->setAttribute(Qt::WA_DeleteOnClose);
  if (auto* label = qobject_cast<QLabel*>(window_->Item(kCtlProgressText))) label->setText(ToQString(text));
  CenterOn(window_, gAlertOwner);
  window_->show();
  return true;
}

void QtProgressSink::SetProgressPercent(int percent) {
  if (!window_) return;
  if (auto* bar = dynamic_cast<DialogPicture*>(window_->Item(kCtlProgressBar))) bar->SetPercent(percent);
}

void QtProgressSink::CloseProgressWindow() {
  if (window_) window_->close();
}

// Qt stacks override cursors, and overrides_ counts the ones pushed here. After on, on, off the
// count is 1 and the cursor stays busy; a surplus off pops nothing that other code pushed.
void QtProgressSink::ShowWaitCursor(bool on) {
  if (on) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++overrides_;
  } else if (overrides_ > 0) {
    QApplication::restoreOverrideCursor();
    --overrides_;
  }
}

// The animated frames are all the busy cursor: the cursor artwork is ours
// to choose, and the platform's busy cursor animates by itself.
void QtProgressSink::SetCursor(int) {
  // Just the first frame pushes a cursor; later frames leave the stack alone.
  if (overrides_ == 0) ShowWaitCursor(true);
}

void QtProgressSink::RestoreCursor() {
  while (overrides_ > 0) ShowWaitCursor(false);
}

// The application object must exist by now, or no filter is installed and the key and mouse state
// stays empty.
QtInputSink::QtInputSink() {
  if (qApp) qApp->installEventFilter(this);
}

QtInputSink::~QtInputSink() {
  if (qApp) qApp->removeEventFilter(this);
}

// Asks the platform for the modifiers at this moment, unlike AnyKeyDown, which knows only the key
// events already delivered.
bool QtInputSink::ControlDown() {
  return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
}
bool QtInputSink::AltDown() { return QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier; }
bool QtInputSink::ShiftDown() {
  return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}
bool QtInputSink::AnyKeyDown() { return !keysDown_.empty(); }

// Reading clears the flag, so a second call gives false until another key or mouse press arrives.
bool QtInputSink::InputWaiting() {
  bool seen = inputSeen_;
  inputSeen_ = false;
  return seen;
}

// Queued mouse messages are kept; TakeMouseMessage still returns them.
void QtInputSink::ClearKeyDownStates() {
  keysDown_.clear();
  inputSeen_ = false;
}

void QtInputSink::PumpMessages() { QCoreApplication::processEvents(); }

PendingMouse QtInputSink::TakeMouseMessage() {
  // The queue is filled by eventFilter while events are processed, so they must be delivered
  // before it is examined.
  QCoreApplication::processEvents();
  if (mouse_.empty()) return PendingMouse::kNone;
  PendingMouse m = mouse_.front();
  mouse_.pop_front();
  return m;
}

bool QtInputSink::eventFilter(QObject* watched, QEvent* event) {
  // Only top-level window events count, or every press would be seen once
  // per widget it passes through.
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::ApplicationStateChange:
    case QEvent::WindowActivate:
      break;
    default:
      return false;  // the common case, before any look at the receiver
  }
  // isWindowType is true for a QWindow, not for a QWidget, so the copies passed on to widgets are
  // dropped. Application state changes arrive at qApp itself.
  if (watched != qApp && !watched->isWindowType()) return false;
  switch (event->type()) {
    case QEvent::KeyPress:
      // Some platforms report a held key as repeated release and press pairs; counting them would
      // make the key seem to come up while it is still down.
      if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
        keysDown_.insert(static_cast<QKeyEvent*>(event)->key());
      inputSeen_ = true;
      break;
    case QEvent::KeyRelease:
      if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
        keysDown_.erase(static_cast<QKeyEvent*>(event)->key());
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      inputSeen_ = true;
      mouse_.push_back(PendingMouse::kOther);
      break;
    case QEvent::MouseButtonRelease:
      mouse_.push_back(PendingMouse::kButtonUp);
      break;
    case QEvent::ApplicationStateChange:
    case QEvent::WindowActivate:
      mouse_.push_back(PendingMouse::kAppActivate);
      break;
    default:
      break;
  }
  // Each event adds at most one entry, so dropping one is enough: the 65th pushes out the oldest
  // when nobody reads the queue.
  if (mouse_.size() > 64) mouse_.pop_front();
  // The filter merely observes; returning true would keep the event from its receiver.
  return false;
}

void QtConnectProgressSink::Open() {
  if (window_) return;
  DialogTemplate tpl;
  if (!LoadDialogTemplate(kDlgInterfaceSearch, tpl)) return;
  window_ = new TemplateDialog(tpl, gAlertOwner);
  window_->setObjectName("progress133");
  window_->setModal(false);
  window_->setAttribute(Qt::WA_DeleteOnClose);
  CenterOn(window_, gAlertOwner);
  window_->show();
  // The window is modeless with no loop of its own, so this pass lets it paint before the caller
  // goes on.
  QCoreApplication::processEvents();
}

void QtConnectProgressSink::Close() {
  if (window_) window_->close();
  // Deletion on close is deferred, so the pointer is cleared here to make IsOpen false at once and
  // let Open build a new window.
  window_ = nullptr;
}

void QtConnectProgressSink::SetText(const std::string& text) {
  ConnectProgressSink::SetText(text);
  if (!window_) return;
  if (auto* label = qobject_cast<QLabel*>(window_->Item(kCtlSearchText))) label->setText(ToQString(text));
  QCoreApplication::processEvents();
}

void QtConnectProgressSink::SetIcons(int first, int second) {
  // The pair is set on the class, so it is kept even with no window open; an open one must be
  // repainted to show it.
  DialogIcon::SetDialogIcons(first, second);
  if (window_) window_->update();
  for (QWidget* w : window_ ? window_->findChildren<QWidget*>() : QList<QWidget*>()) w->update();
}

// Returns 0 with selected unchanged when the dialog cannot be shown.
int QtInterfaceChooserSink::Choose(int16_t& selected, bool cancelEnabled) {
  DialogTemplate tpl;
  if (!qApp || !LoadDialogTemplate(kDlgChooseInterface, tpl)) return 0;
  TemplateDialog dialog(tpl, gAlertOwner);
  dialog.setObjectName("chooser143");
  // A model this program cannot make is shown but cannot be chosen.
  for (const BoxModel& m : BoxModels()) {
    auto* b = qobject_cast<QAbstractButton*>(dialog.Item(m.chooserButton));
    if (!b) continue;
    b->setEnabled(InterfaceModelBuilt(m.type));
    if (m.type == selected) b->setChecked(true);
  }
  if (auto* cancel = dialog.Item(2)) cancel->setEnabled(cancelEnabled);
  CenterOn(&dialog, gAlertOwner);
  int result = dialog.exec();
  // The checked button is copied to selected even after a cancel, so callers must go by the
  // result.
  for (const BoxModel& m : BoxModels())
    if (auto* b = qobject_cast<QAbstractButton*>(dialog.Item(m.chooserButton)); b && b->isChecked())
      selected = m.type;
  // Escape cannot cancel when "Cancelar" is off: a model is always chosen.
  if (result == 2 && !cancelEnabled) result = 1;
  return result;
}

void InstallQtSeams() {
  static QtAlertSink alerts;
  static QtProgressSink progress;
  // Held by pointer and never deleted, so no destructor runs for this event filter at static
  // teardown.
  static QtInputSink* input = new QtInputSink;
  static QtConnectProgressSink connect;
  static QtInterfaceChooserSink chooser;
  SetAlertSink(&alerts);
  SetProgressSink(&progress);
  SetInputSink(input);
  SetConnectProgressSink(&connect);
  SetInterfaceChooserSink(&chooser);
  InstallQtArtworkSource();
}
