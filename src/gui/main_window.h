// The program's main window: the workspace that holds every panel window.
#pragma once

#include <QMainWindow>

class QMdiArea;

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  MainWindow();
  QMdiArea* Workspace() const { return workspace_; }

 private:
  QMdiArea* workspace_;
};
