// What core needs from the window system besides alerts: the progress
// window, the cursor, the keyboard state and message pumping. The Qt side
// installs real ones; without any, core runs headless.
#pragma once

#include <cstdint>
#include <string>

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  // Opens the progress window (dialog 152) with `text` without activating
  // it; false when it cannot be opened.
  virtual bool OpenProgressWindow(const std::string& text) { return false; }
  virtual void SetProgressPercent(int percent) {}
  virtual void CloseProgressWindow() {}
  virtual void ShowWaitCursor(bool on) {}
  // Shows cursor resource `id`; RestoreCursor undoes every SetCursor.
  virtual void SetCursor(int id) {}
  virtual void RestoreCursor() {}
};

enum class PendingMouse { kNone, kButtonUp, kOther, kAppActivate };

class InputSink {
 public:
  virtual ~InputSink() = default;
  virtual bool ControlDown() { return false; }
  virtual bool AltDown() { return false; }
  virtual bool ShiftDown() { return false; }
  virtual bool AnyKeyDown() { return false; }
  virtual bool InputWaiting() { return false; }  // a key or mouse-button event
  virtual void ClearKeyDownStates() {}
  // Runs every pending window message.
  virtual void PumpMessages() {}
  // Looks at the queue without handling anything (waits must not repaint).
  virtual void PeekMessages() {}
  // Takes the next pending mouse message out of the queue.
  virtual PendingMouse TakeMouseMessage() { return PendingMouse::kNone; }
};

void SetProgressSink(ProgressSink* sink);
ProgressSink& Progress();
void SetInputSink(InputSink* sink);
InputSink& Input();

// The connection progress dialog (133): a text and two icons.
class ConnectProgressSink {
 public:
  virtual ~ConnectProgressSink() = default;
  virtual bool IsOpen() { return open_; }
  virtual void Open() { open_ = true; }
  virtual void Close() { open_ = false; }
  virtual void SetText(const std::string& text) { text_ = text; }
  virtual void SetIcons(int first, int second) {}
  const std::string& Text() const { return text_; }

 private:
  bool open_ = false;
  std::string text_;
};

void SetConnectProgressSink(ConnectProgressSink* sink);
ConnectProgressSink& ConnectProgress();

// The interface chooser (dialog 143). Returns the closing button (1
// "Aceptar", 2 "Cancelar") or 0 when the dialog could not be shown;
// `selected` holds the preselected model type on entry and the chosen one
// on return.
class InterfaceChooserSink {
 public:
  virtual ~InterfaceChooserSink() = default;
  virtual int Choose(int16_t& selected, bool cancelEnabled) { return 0; }
};

void SetInterfaceChooserSink(InterfaceChooserSink* sink);
InterfaceChooserSink& InterfaceChooser();
