// The Experiment menu's run commands, the menu states of each experiment
// mode, and the Experiment menu item of every recorded run.
#pragma once

class MainWindow;

void InstallExperimentCommands(MainWindow& window);
void RemoveExperimentCommands();
// The Experiment menu's run items: none, or one per run of the data list.
void RemoveRunItems(MainWindow& window);
void SyncRunItems(MainWindow& window);
