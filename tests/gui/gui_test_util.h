// Shared by the GUI tests: screenshots for people to look at.
#pragma once

#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <memory>

class MainWindow;

// Closes every modal dialog that opens while it runs, noting each one's
// object name: a test that expects no question at all checks `seen`.
class ModalCloser {
 public:
  explicit ModalCloser(int intervalMs = 50);
  void Stop() { timer_.stop(); }
  QStringList seen;

 private:
  QTimer timer_;
};

// The program's own start-up with a simulated Heron box (the simulator at
// `boxsimExe`) first in the port search, as `make run` starts it.
std::unique_ptr<MainWindow> StartWithSimulatedHeron(const char* boxsimExe);

// The text of a dialog's control `id` (a label or an edit field).
QString ItemText(QWidget* dialog, int id);

// Saves `w` as build/screens/NAME.png (folder from TARNWICK_SCREENS_DIR).
// Returns the path written, or an empty string.
QString SaveScreenshot(QWidget* w, const QString& name);

#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

// Answers modal dialogs in the order they open, each by its object name.
// Steps run outside the polling timer's own call, since a step's click may
// open a nested dialog and a timer does not fire again inside itself.
class DialogScript {
 public:
  using Step = std::function<void(QWidget*)>;
  std::vector<std::pair<QString, Step>> steps;  // dialog name, what to do with it
  void Start(int intervalMs = 20);

 private:
  QTimer timer_;
  size_t next_ = 0;
  QWidget* last_ = nullptr;
};
