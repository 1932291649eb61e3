// A run from the start to the stop: recording into a new (or replaced) data
// set, or monitoring into a scratch buffer, one cycle per idle pass of the
// main loop; and the replay of a recorded run into a cache.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "data/data_set.h"
#include "shell/boolean.h"

class Experiment;
class DataSet;
class DataCache;
struct DataSetEntry;
struct ChSetupRec;

enum ExperimentMode : int16_t {
  kModeIdle = 0,
  kModeRecordButtons = 1,
  kModeMonitorButtons = 2,
  kModeRecording = 3,
  kModeMonitoring = 4,
  kModePause = 5,
  kModeResume = 6,
  kModeNoInterface = 7,
};

extern Experiment* gExperiment;
extern DataSet* gCurDataSet;
extern int16_t gExperimentMode;  // kModeRecording or kModeMonitoring while sampling
extern int16_t gPrevRunNumber;
extern Boolean gReplacing;
extern uint32_t gLastStatusTick;
extern int16_t gNumDataSets;

// What the windows do around a run. Unset members are windows that are not
// open (or not built): nothing happens for them.
struct RunUi {
  std::function<void(int16_t mode)> setExperimentMode;
  std::function<void(int16_t kind, int16_t percent)> updateStatus;
  std::function<void(Boolean connected, Boolean allowConnect)> setInterfaceUse;
  std::function<void()> showSetupWindow;
  // A recorded run joined the data list at `index` (its Experiment menu item
  // and the list line), or replaced the run there.
  std::function<void(size_t index)> runAdded;
  std::function<void(size_t index)> runReplaced;
  // Run `runNumber` was deleted from the data list.
  std::function<void(int16_t runNumber)> runRemoved;
  std::function<Boolean()> signalGeneratorAuto;
  std::function<void()> startAnalogOutput;
  std::function<void()> stopAnalogOutput;
  std::function<Boolean()> openKeyboardDialog;
  std::function<void()> closeKeyboardDialog;
  std::function<void()> processLogExperiment;
};
extern RunUi gRunUi;

constexpr int16_t kRecord = 1, kMonitor = 2;
constexpr int16_t kFirstRunMenuItem = 13118;
constexpr int16_t kLastRunMenuItem = 13199;

void StartExperiment(int how);
void DoExperimentCycle();
void StopExperiment();
// Connects the box, retrying while the user asks: 0 connected, -1 not.
int16_t ResetExperiment(void* owner);
void ChangeClockedSampleRate(uint32_t period);
// Box commands of the pause and resume modes, then the windows.
void SetExperimentMode(int16_t mode);
// The box arrived or went: the idle or no-interface mode, then the windows.
void SetInterfaceUse(Boolean connected);

// The cache of one input in the run `dataSetName`: an existing one, or
// rebuilt by replaying the run's records (into `existing` when given).
DataCache* LoadDataCache(int16_t type, ChSetupRec* channel, const char* name,
                         const char* dataSetName, DataCache* existing = nullptr);
// Every cache of input (type, channel, name) rebuilt in place from its run,
// after the formula it shows changed; the displays are reset if any was.
void ReloadCalcCaches(int16_t type, ChSetupRec* channel, const char* name);

// A recorded run leaves the experiment: its file, its caches (displays let
// go of them), its data list line and its menu item.
void DeleteRun(const char* dataSetName);
// A run written to its file joins the end of the data list.
void AddRecordedRun(const DataSetEntry& entry);

// The experiment's end (quitting, a new document): the run stops, every
// display closes, the recorded runs' files and all caches go.
void CloseExperiment();
// Back to no run and no recorded runs; the windows' hooks stay.
void ResetRunState();
