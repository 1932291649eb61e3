// The Qt side of core's seams: alerts, the progress window and cursor, and
// the keyboard and message queue.
#pragma once

#include <QObject>
#include <QPointer>
#include <deque>
#include <set>

#include "shell/alerts.h"
#include "gui/framework/template_dialog.h"
#include "shell/ui_seams.h"

class QWidget;

// The window alerts centre on; none: the screen.
void SetAlertOwner(QWidget* owner);
QWidget* AlertOwner();

class QtAlertSink : public AlertSink {
 public:
  int ShowAlert(int templateId, const DialogTemplate& tpl, const AlertParams& params) override;
  void Beep() override;
};

class QtProgressSink : public ProgressSink {
 public:
  bool OpenProgressWindow(const std::string& text) override;
  void SetProgressPercent(int percent) override;
  void CloseProgressWindow() override;
  void ShowWaitCursor(bool on) override;
  void SetCursor(int id) override;
  void RestoreCursor() override;
  TemplateDialog* Window() const { return window_; }

 private:
  QPointer<TemplateDialog> window_;
  int overrides_ = 0;
};

// Watches the application's events to answer what the keyboard and mouse
// are doing, as the classic key-state and queue calls did.
class QtInputSink : public QObject, public InputSink {
 public:
  QtInputSink();
  ~QtInputSink() override;
  bool ControlDown() override;
  bool AltDown() override;
  bool ShiftDown() override;
  bool AnyKeyDown() override;
  bool InputWaiting() override;
  void ClearKeyDownStates() override;
  void PumpMessages() override;
  PendingMouse TakeMouseMessage() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::set<int> keysDown_;
  std::deque<PendingMouse> mouse_;
  bool inputSeen_ = false;
};

// Installs all three; called once at start-up (and by GUI tests).
void InstallQtSeams();

// The interface search progress (dialog 133), modeless over the owner.
class QtConnectProgressSink : public ConnectProgressSink {
 public:
  bool IsOpen() override { return window_ != nullptr; }
  void Open() override;
  void Close() override;
  void SetText(const std::string& text) override;
  void SetIcons(int first, int second) override;
  TemplateDialog* Window() const { return window_; }

 private:
  QPointer<TemplateDialog> window_;
};

// The interface chooser (dialog 143).
class QtInterfaceChooserSink : public InterfaceChooserSink {
 public:
  int Choose(int16_t& selected, bool cancelEnabled) override;
};
