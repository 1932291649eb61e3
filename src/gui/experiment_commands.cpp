#include "gui/experiment_commands.h"

#include <QAction>
#include <QMenu>

#include "acquisition/data_set.h"
#include "acquisition/run.h"
#include "display/display.h"
#include "drivers/signal_interface.h"
#include "gui/main_window.h"
#include "gui/qt_text.h"
#include "setup/setup_globals.h"
#include "shell/app_state.h"

namespace {

constexpr int kRecordCmd = 13101, kMonitorCmd = 13102, kPauseCmd = 13103, kStopCmd = 13104;
constexpr int kSamplingCmd = 13106, kConnectCmd = 13107, kLogCmd = 13108, kCalibrateCmd = 13109;
constexpr int kChangeInterfaceCmd = 13110;
constexpr int kExperimentMenu = 2;

void SetDisplayCommands(MainWindow& w, bool on) {
  for (int id = 13201; id <= 13206; ++id) w.SetCommandEnabled(id, on);
}

void ApplyMode(MainWindow& w, int16_t mode) {
  SignalInterface* box = gSignalInterface;
  QAction* pause = w.Action(kPauseCmd);
  switch (mode) {
    case kModeIdle:
    case kModeNoInterface: {
      bool usable = mode == kModeIdle;
      w.SetCommandEnabled(kRecordCmd, usable);
      w.SetCommandEnabled(kMonitorCmd, usable);
      w.SetCommandEnabled(kStopCmd, false);
      w.SetCommandEnabled(kPauseCmd, false);
      if (pause) pause->setChecked(false);
      w.SetCommandEnabled(kLogCmd, usable && box && box->SupportsLogging());
      w.SetCommandEnabled(kCalibrateCmd, usable && box && box->HasAutoCal());
      w.SetCommandEnabled(kChangeInterfaceCmd, true);
      w.SetCommandEnabled(kSamplingCmd, true);
      w.SetCommandEnabled(kConnectCmd, true);
      SetDisplayCommands(w, true);
      break;
    }
    case kModeRecordButtons:
    case kModeMonitorButtons:
      w.SetCommandEnabled(kStopCmd, true);
      w.SetCommandEnabled(kPauseCmd, true);
      for (int id : {kRecordCmd, kMonitorCmd, kChangeInterfaceCmd, kLogCmd, kCalibrateCmd, kConnectCmd})
        w.SetCommandEnabled(id, false);
      SetDisplayCommands(w, false);
      break;
    case kModePause:
      if (pause) pause->setChecked(true);
      w.SetCommandEnabled(kStopCmd, true);
      w.SetCommandEnabled(kRecordCmd, false);
      w.SetCommandEnabled(kMonitorCmd, false);
      break;
    case kModeResume:
      if (pause) pause->setChecked(false);
      break;
    default:
      break;
  }
}

// The run's item in the Experiment menu, with a separator before the first.
void AddRunItem(MainWindow& w, size_t index) {
  QMenu* menu = w.Popup(kExperimentMenu);
  if (!menu || index >= DataSetList().size()) return;
  const DataSetEntry& entry = DataSetList()[index];
  bool first = true;
  for (QAction* a : menu->actions())
    if (a->data().toInt() >= kFirstRunMenuItem && a->data().toInt() < 13200) first = false;
  if (first) menu->addSeparator();
  int id = kFirstRunMenuItem - 1 + entry.runNumber;
  QAction* a = menu->addAction(ToQString(entry.name));
  a->setObjectName(QStringLiteral("cmd%1").arg(id));
  a->setData(id);
  QObject::connect(a, &QAction::triggered, &w, [&w, id] { w.DoCommand(id); });
  w.AddAction(id, a);
  w.RegisterCommand(id, [id] { SetAllDisplayData(id - kFirstRunMenuItem); });
}

}  // namespace

void InstallExperimentCommands(MainWindow& w) {
  SetExperimentCycle(DoExperimentCycle);
  if (QAction* pause = w.Action(kPauseCmd)) pause->setCheckable(true);
  w.RegisterCommand(kRecordCmd, [&w] {
    gDocDirty = TRUE;
    StartExperiment(kRecord);
    w.SamplingChanged();
  });
  w.RegisterCommand(kMonitorCmd, [&w] {
    StartExperiment(kMonitor);
    w.SamplingChanged();
  });
  // The check mark follows the mode, however the command came.
  w.RegisterCommand(kPauseCmd, [] {
    static bool paused = false;
    paused = gSampling && !paused;
    SetExperimentMode(paused ? kModePause : kModeResume);
    gDocDirty = TRUE;
  });
  w.RegisterCommand(kStopCmd, [&w] {
    StopExperiment();
    w.SamplingChanged();
  });
  w.RegisterCommand(kConnectCmd, [&w] { ResetExperiment(&w); });
  gRunUi.setExperimentMode = [&w](int16_t mode) { ApplyMode(w, mode); };
  gRunUi.runAdded = [&w](size_t index) { AddRunItem(w, index); };
  gRunUi.runRemoved = [&w](int16_t run) {
    int id = kFirstRunMenuItem - 1 + run;
    QAction* a = w.Action(id);
    QMenu* menu = w.Popup(kExperimentMenu);
    if (!a || !menu) return;
    w.ForgetAction(id);
    menu->removeAction(a);
    a->deleteLater();
    QList<QAction*> rest = menu->actions();
    if (!rest.isEmpty() && rest.last()->isSeparator()) menu->removeAction(rest.last());
  };
  QObject::connect(&w, &QObject::destroyed, [] { RemoveExperimentCommands(); });
  ApplyMode(w, gSignalInterface && gSignalInterface->Connected() ? kModeIdle : kModeNoInterface);
}

void RemoveExperimentCommands() {
  gRunUi.setExperimentMode = nullptr;
  gRunUi.runAdded = nullptr;
  gRunUi.runRemoved = nullptr;
  SetExperimentCycle(nullptr);
}
