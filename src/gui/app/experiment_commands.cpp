/*
 * Keeps the Experiment menu in step with the experiment: which commands are enabled in each mode,
 * and one item per recorded run. InstallExperimentCommands registers the command handlers and
 * fills gRunUi with callbacks; a mode reported there goes through ApplyMode, while a run added,
 * replaced or removed rebuilds the run items from the data list. Handlers that start or stop
 * sampling then call SamplingChanged, so the window's cycle follows gSampling. Those callbacks
 * hold a reference to the window and must be cleared when it goes.
 */
#include "gui/app/experiment_commands.h"

#include <QAction>
#include <QMenu>

#include "data/data_set.h"
#include "acquisition/run.h"
#include "display/display.h"
#include "document/document.h"
#include "drivers/interface_search.h"
#include "drivers/signal_interface.h"
#include "gui/app/main_window.h"
#include "gui/drawing/qt_text.h"
#include "setup/setup_globals.h"
#include "shell/app_state.h"
#include "resource_ids.h"

namespace {

constexpr int kExperimentMenu = 2;

// What the pause item's check mark shows; set only by the mode, because Qt
// toggles a checkable item itself before its command runs.
bool gPauseChecked = false;

// Both ends count, so six commands switch together: on in the idle modes, off while a run starts,
// untouched by pause and resume.
void SetDisplayCommands(MainWindow& w, bool on) {
  for (int id = 13201; id <= 13206; ++id) w.SetCommandEnabled(id, on);
}

// A mode sets just the commands it lists and inherits the rest. Pause, for example, relies on the
// record or monitor mode before it having greyed the interface commands.
void ApplyMode(MainWindow& w, int16_t mode) {
  SignalInterface* box = gSignalInterface;
  QAction* pause = w.Action(kCmdPause);
  switch (mode) {
    case kModeIdle:
    case kModeNoInterface: {
      bool usable = mode == kModeIdle;
      w.SetCommandEnabled(kCmdRecord, usable);
      w.SetCommandEnabled(kCmdMonitor, usable);
      w.SetCommandEnabled(kCmdStop, false);
      w.SetCommandEnabled(kCmdPause, false);
      gPauseChecked = false;
      if (pause) pause->setChecked(false);
      w.SetCommandEnabled(kCmdDisconnectToLog, usable && box && box->SupportsLogging());
      w.SetCommandEnabled(kCmdCalibrate, usable && box && box->HasAutoCal());
      w.SetCommandEnabled(kCmdChangeInterface, true);
      w.SetCommandEnabled(kCmdSamplingOptions, true);
      // With a box, connecting stays as the box's arrival set it.
      if (!usable) w.SetCommandEnabled(kCmdConnect, true);
      SetDisplayCommands(w, true);
      break;
    }
    case kModeRecordButtons:
    case kModeMonitorButtons:
      gPauseChecked = false;
      if (pause) pause->setChecked(false);
      w.SetCommandEnabled(kCmdStop, true);
      w.SetCommandEnabled(kCmdPause, true);
      for (int id : {kCmdRecord, kCmdMonitor, kCmdChangeInterface, kCmdDisconnectToLog, kCmdCalibrate, kCmdConnect})
        w.SetCommandEnabled(id, false);
      SetDisplayCommands(w, false);
      break;
    case kModePause:
      gPauseChecked = true;
      if (pause) pause->setChecked(true);
      w.SetCommandEnabled(kCmdStop, true);
      w.SetCommandEnabled(kCmdRecord, false);
      w.SetCommandEnabled(kCmdMonitor, false);
      break;
    case kModeResume:
      gPauseChecked = false;
      if (pause) pause->setChecked(false);
      break;
    default:
      break;
  }
}

}  // namespace

void RemoveRunItems(MainWindow& w) {
  QMenu* menu = w.Popup(kExperimentMenu);
  if (!menu) return;
  bool removed = false;
  // actions() returns a copy of the list, so removing items from the menu does not disturb the
  // loop.
  for (QAction* a : menu->actions()) {
    int id = a->data().toInt();
    if (id >= kFirstRunMenuItem && id <= kLastRunMenuItem) {
      // The window must drop its pointer first, because UpdateCommandStates walks all stored
      // actions and would reach a deleted one.
      w.ForgetAction(id);
      menu->removeAction(a);
      a->deleteLater();
      removed = true;
    }
  }
  // The separator before the first run item.
  QList<QAction*> rest = menu->actions();
  // Without the removed flag, a call that found no runs could take away a separator belonging to
  // other items.
  if (removed && !rest.isEmpty() && rest.last()->isSeparator()) {
    QAction* separator = rest.last();
    menu->removeAction(separator);
    separator->deleteLater();
  }
}

// One item per run in list order, so an item's id always gives its run's
// place in the list, also after a run was deleted.
void SyncRunItems(MainWindow& w) {
  RemoveRunItems(w);
  QMenu* menu = w.Popup(kExperimentMenu);
  const std::vector<DataSetEntry>& list = DataSetList();
  if (!menu || list.empty()) return;
  menu->addSeparator();
  // Runs beyond the last reserved id get no item. The third run has i = 2 and id kFirstRunMenuItem
  // + 2; its handler subtracts the base again to get index 2.
  for (size_t i = 0; i < list.size() && kFirstRunMenuItem + static_cast<int>(i) <= kLastRunMenuItem; ++i) {
    int id = kFirstRunMenuItem + static_cast<int>(i);
    QAction* a = menu->addAction(ToQString(list[i].name));
    a->setObjectName(QStringLiteral("cmd%1").arg(id));
    a->setData(id);
    QObject::connect(a, &QAction::triggered, &w, [&w, id] { w.DoCommand(id); });
    // AddAction alone leaves the item greyed, as no handler exists yet; RegisterCommand then
    // refreshes the states and enables it.
    w.AddAction(id, a);
    w.RegisterCommand(id, [id] { SetAllDisplayData(id - kFirstRunMenuItem); });
  }
}

void InstallExperimentCommands(MainWindow& w) {
  SetExperimentCycle(DoExperimentCycle);
  if (QAction* pause = w.Action(kCmdPause)) pause->setCheckable(true);
  w.RegisterCommand(kCmdRecord, [&w] {
    gDocDirty = TRUE;
    StartExperiment(kRecord);
    w.SamplingChanged();
  });
  w.RegisterCommand(kCmdMonitor, [&w] {
    StartExperiment(kMonitor);
    w.SamplingChanged();
  });
  // The check mark follows the mode, however the command came.
  w.RegisterCommand(kCmdPause, [] {
    if (!gSampling) return;
    // A menu click has already flipped the action's check mark but an accelerator has not, so the
    // choice reads gPauseChecked, which neither of them touches.
    SetExperimentMode(gPauseChecked ? kModeResume : kModePause);
    gDocDirty = TRUE;
  });
  w.RegisterCommand(kCmdStop, [&w] {
    StopExperiment();
    w.SamplingChanged();
  });
  w.RegisterCommand(kCmdConnect, [&w] { ResetExperiment(&w); });
  // Another model (or the same one again) for a new experiment.
  w.RegisterCommand(kCmdChangeInterface, [&w] {
    if (NewDocument(TRUE) == 2) return;
    Boolean unchanged = TRUE;
    SignalInterface* chosen = ChooseInterface(gSignalInterface, &unchanged);
    // Left unchanged (or the chooser could not open), the interface stays.
    if (unchanged) return;
    gSignalInterface = chosen;
    ResetExperiment(&w);
  });
  gRunUi.setExperimentMode = [&w](int16_t mode) { ApplyMode(w, mode); };
  // The index is ignored in all three callbacks, since a full rebuild renumbers the items anyway.
  gRunUi.runAdded = [&w](size_t) { SyncRunItems(w); };
  gRunUi.runReplaced = [&w](size_t) { SyncRunItems(w); };
  gRunUi.runRemoved = [&w](int16_t) { SyncRunItems(w); };
  // destroyed is emitted from the QObject destructor, when the MainWindow part is already gone, so
  // this handler must not use the window.
  QObject::connect(&w, &QObject::destroyed, [] { RemoveExperimentCommands(); });
  ApplyMode(w, gSignalInterface && gSignalInterface->Connected() ? kModeIdle : kModeNoInterface);
}

void RemoveExperimentCommands() {
  gRunUi.setExperimentMode = nullptr;
  gRunUi.runAdded = nullptr;
  gRunUi.runReplaced = nullptr;
  gRunUi.runRemoved = nullptr;
  SetExperimentCycle(nullptr);
}
