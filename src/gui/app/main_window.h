// The program's main window: the workspace that holds every panel window,
// the menu bar with its accelerators, command dispatch, the idle-time
// acquisition cycle and the close flow.
#pragma once

#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <map>

#include "gui/framework/panel_host.h"
#include "shell/menu_resource.h"

class QAction;
class QMdiArea;
class QMenu;
class QSocketNotifier;

class MainWindow;
class QKeyEvent;

class AcceleratorFilter : public QObject {
 public:
  AcceleratorFilter(MainWindow* owner, std::vector<AcceleratorRes> table);
  int CommandFor(const QKeyEvent* key) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  MainWindow* owner_;
  std::vector<AcceleratorRes> table_;
};

class MainWindow : public QMainWindow, public PanelHost {
  Q_OBJECT
 public:
  MainWindow();
  ~MainWindow() override;

  QMdiArea* Workspace() const override { return workspace_; }

  // A command becomes available once something handles it; until then its
  // menu item stays disabled and its accelerator does nothing.
  void RegisterCommand(int id, std::function<void()> handler);
  bool DoCommand(int id);
  QAction* Action(int id) const;
  // An item added at run time (a recorded run) that carries command `id`.
  void AddAction(int id, QAction* action);
  void ForgetAction(int id);
  QMenu* Popup(int index) const;
  // Greyed items (Edit commands, displays) are enabled by the windows.
  void SetCommandEnabled(int id, bool enabled) override;

  // The File menu's ids: each ends a run in progress before it acts.
  static constexpr int kFirstFileCommand = 12900, kLastFileCommand = 12999;
  void EndRunForFileCommand();
  // The desktop session ends: offer to save, but never hold the end up.
  void SessionEnding();

  // Starts or stops the idle-time cycle after gSampling changed.
  void SamplingChanged();

  // Saving the document, once documents can be saved: 0 on success.
  std::function<int()> saveDocument;
  // Run first when the window goes: the panel windows inside it go first.
  std::vector<std::function<void()>> beforeDestroy;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildMenus(const MenuResource& menus);
  void UpdateCommandStates();
  void IdleCycle();

  QMdiArea* workspace_;
  std::vector<QMenu*> popups_;
  std::map<int, QAction*> actions_;
  std::map<int, std::function<void()>> handlers_;
  std::map<int, bool> enabled_;
  MenuResource menus_;
  AcceleratorFilter* accelerators_ = nullptr;
  QTimer idle_;
  QSocketNotifier* boxData_ = nullptr;  // wakes the cycle when the box has sent bytes
};

// Turns the items of `menu` whose text begins with an icon number into
// icon items (the icon, then the rest of the text), while fewer than
// kMaxMenuBitmaps are in use; returns how many it made.
constexpr int kMaxMenuBitmaps = 20;
extern int gIndexBM;
int MakeIconMenuItems(QMenu* menu);

// The About box (dialog 151), modal over the main window.
void ShowHelp(QWidget* owner);

// The main window, once it exists.
MainWindow* Patriarch();
