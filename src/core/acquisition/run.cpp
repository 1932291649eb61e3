/*
 * Drives one run at a time through shared globals. StartExperiment builds gExperiment and
 * gCurDataSet from the current setup and starts the box; DoExperimentCycle then reads bytes into
 * the data set and walks their records out to the displays; StopExperiment writes a recording to
 * its file and tears both objects down. gSampling is raised only once the box has accepted the
 * start, and cycle and stop do nothing without it. LoadDataCache takes a separate path, replaying
 * a stored data set through a private Experiment into a cache. The remaining functions keep the
 * run list, its count and the window hooks in step.
 */
#include "acquisition/run.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "data/data_cache.h"
#include "data/data_set.h"
#include "acquisition/experiment.h"
#include "display/display.h"
#include "drivers/interface_search.h"
#include "drivers/signal_interface.h"
#include "platform/clock.h"
#include "setup/ch_setup.h"
#include "setup/sampling.h"
#include "setup/sensor_catalogue.h"
#include "setup/setup_globals.h"
#include "shell/alerts.h"
#include "shell/app_state.h"
#include "shell/progress.h"
#include "shell/strings.h"
#include "shell/util.h"
#include "resource_ids.h"

Experiment* gExperiment = nullptr;
DataSet* gCurDataSet = nullptr;
int16_t gExperimentMode = kModeIdle;
int16_t gPrevRunNumber = 0;
Boolean gReplacing = FALSE;
uint32_t gLastStatusTick = 0;
int16_t gNumDataSets = 0;
RunUi gRunUi;

namespace {
// The displays reach the runs through this: it installs itself.
class TheRunAccess : public RunAccess {
 public:
  DataCache* LoadRunCache(int16_t type, ChSetupRec* channel, const char* name,
                          const char* dataSetName) override {
    return LoadDataCache(type, channel, name, dataSetName);
  }
  void DisplayRemoved(const Display* display) override {
    if (gExperiment) gExperiment->Unlink(display);
  }
};
TheRunAccess gTheRunAccess;
// The comma expression makes the registration run as part of static initialisation. gTheRunAccess
// must stay defined above it, because objects in one source file are initialised in order.
const bool gRunAccessInstalled = (SetRunAccess(&gTheRunAccess), true);
}  // namespace

namespace {

constexpr uint32_t kStatusInterval = 501;  // ms
constexpr int16_t kNoChannel = 42;         // a trigger channel that matches none
constexpr long kMonitorBuffer = 66093;

// A byte offset from FirstData(). In a recording, bytes the walk did not take are offered again on
// the next cycle; monitoring sets it to 0 whenever it empties the buffer.
size_t gReadPos = 0;  // how far the cycle has walked the data set
bool gInCycle = false;

// Invoking an empty std::function throws, so hooks that may be unset go through here.
template <typename F, typename... A>
void Call(const F& f, A... a) {
  if (f) f(a...);
}

// Alert 200 with the box message `id`; TRUE when the user asks to retry.
bool InterfaceAlertRetry(int16_t id) {
  std::string message = GetIndString(200, id);
  return ErrorAlert(kDlgAlertNoInterface, message.c_str(), gAdapterName.c_str()) == 1;
}

bool SignalGeneratorAuto() { return gRunUi.signalGeneratorAuto && gRunUi.signalGeneratorAuto(); }

// Raises a sensitivity below 1 to 1, so a stored 0 reaches the box as 1.
void Sensitivities(uint8_t out[3]) {
  for (int i = 0; i < 3; ++i)
    out[i] = static_cast<uint8_t>(std::max<int16_t>(gChSetup[kFirstAnalogRecord + i].sensitivity, 1));
}

// A recording that ends without its run gives its number back.
void GiveBackRunNumber() {
  // Reads gExperimentMode, so it has to run before AbandonRun or the end of StopExperiment sets
  // the mode to idle.
  if (gExperimentMode == kModeRecording) gRunNumber = gPrevRunNumber;
}

bool RunOwnsCache(const DataCache* cache) {
  if (!gExperiment) return false;
  for (const ExpInput& in : gExperiment->Inputs())
    if (in.cache == cache) return true;
  return false;
}

// The caches the run made for itself, which hold nothing worth keeping.
void DisposeRunCaches() {
  if (!gExperiment) return;
  for (ExpInput& in : gExperiment->Inputs()) {
    DisposeCache(in.cache);
    // Cleared so that the input does not keep a pointer to a disposed cache. Both callers have
    // cleaned up the displays before this.
    in.cache = nullptr;
  }
}

// The run ends without its data: a start that failed half-way.
void AbandonRun() {
  gExperimentMode = kModeIdle;
  CleanupAllDisplays();
  DisposeRunCaches();
  delete gCurDataSet;
  gCurDataSet = nullptr;
  delete gExperiment;
  gExperiment = nullptr;
}

// The box is gone or refuses: the run ends and the interface is unusable
// until it is connected again.
void InterfaceLost(int16_t message) {
  Call(gRunUi.stopAnalogOutput);
  SetInterfaceUse(FALSE);
  if (InterfaceAlertRetry(message)) ResetExperiment(nullptr);
}

}  // namespace

void AddRecordedRun(const DataSetEntry& entry) {
  std::vector<DataSetEntry>& list = DataSetList();
  list.push_back(entry);
  ++gNumDataSets;
  // Stored data follows the runs in the data list: chosen lines of it move down.
  std::vector<int> rows = gDataListSelected;
  // The new run sits at size - 1, the row the first stored line had until now. With two runs and
  // row 2 selected, the push makes the size 3, and 2 >= 2 moves the selection to row 3.
  for (int& row : rows)
    if (row >= static_cast<int>(list.size()) - 1) ++row;
  SetDataListSelection(std::move(rows));
  Call(gRunUi.runAdded, list.size() - 1);
}

namespace {

void RegisterRecordedRun() {
  std::vector<DataSetEntry>& list = DataSetList();
  DataSetEntry entry{gCurDataSet->Name(), gCurDataSet->RunNumber(), gCurDataSet->FileNumber()};
  if (gReplacing) {
    // While a run is being replaced, gRunNumber holds that run's number. Replacing run 2 when the
    // counter stood at 5 takes it from 5 to 2 and back to 5 here, so the next new run is 6.
    gRunNumber = gPrevRunNumber;
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].name == entry.name) {
        // Only now that the new run is on disk does the old one go, with
        // the keyboard values it kept.
        DeleteDataSetFile(entry.name.c_str());
        for (DataCache* c = FirstDataCache(); c;) {
          // The successor is read first because c may be disposed on the next line. RunOwnsCache
          // spares the new run's own keyboard caches, which carry the same data set name.
          DataCache* next = c->Next();
          if (c->Type() == kSourceKeyboard && c->Match(entry.name.c_str()) && !RunOwnsCache(c)) DisposeCache(c);
          c = next;
        }
        // The entry is overwritten in its slot, so gNumDataSets and the rows of the other runs
        // stay as they are. If no name matches, the run is appended like a new one.
        list[i] = entry;
        Call(gRunUi.runReplaced, i);
        return;
      }
  }
  AddRecordedRun(entry);
}

void ClearSweeps() {
  for (Display* d = gDisplayList; d; d = d->GetNext()) d->sweepDone = FALSE;
}

void RestartSweep(SignalInterface& box) {
  gExperiment->DefaultAll();
  gExperiment->RestartTime();
  box.RestartData(0, 0);
  // FeedDisplays skips finished sweeps while monitoring, so without this the displays would stay
  // frozen after the restart.
  ClearSweeps();
}

bool AllSweepsDone() {
  // With no displays the loop would find nothing unfinished and report success, which would ask
  // for a restart during the walk.
  if (!gDisplayList) return false;
  for (Display* d = gDisplayList; d; d = d->GetNext())
    if (!d->sweepDone) return false;
  return true;
}

// Passes the current value of each input to its linked displays, with a series of tests that
// decide which of them draw. A display that is skipped keeps its lastDrawTime, so its interval
// goes on counting from the last real draw.
void FeedDisplays(Experiment& run, uint8_t kind, uint32_t now, bool monitoring, bool keyboard) {
  int32_t stamp = static_cast<int32_t>(run.CurTime());
  for (ExpInput& in : run.Inputs()) {
    if (!in.displays[0].display) continue;
    DisplayValue value{in.raw, stamp, in.value, in.time};
    for (const ExpInput::Link& l : in.displays) {
      Display* d = l.display;
      // Links are packed from the front of the array, so the first empty one ends the list.
      if (!d) break;
      if (keyboard && !d->liveReadout) continue;
      if (monitoring && d->sweepDone) continue;
      // An interval of 0 means no limit. With an interval of 250 and a last draw at 1000, a value
      // at 1200 is skipped and one at 1250 is drawn.
      if (d->drawInterval && now - d->lastDrawTime < d->drawInterval) continue;
      if (d->showsRuns && !in.fresh) continue;
      if (d->liveReadout && kind != kRecSample) continue;
      d->Draw(l.input, &value);
      d->lastDrawTime = now;
    }
  }
}

}  // namespace

// Does not store the mode: gExperimentMode keeps saying whether the run records or monitors while
// the windows are told something else. StopExperiment relies on that.
void SetExperimentMode(int16_t mode) {
  if (gSignalInterface) {
    if (mode == kModePause) gSignalInterface->PauseData();
    if (mode == kModeResume) gSignalInterface->ResumeData();
  }
  Call(gRunUi.setExperimentMode, mode);
}

void StartExperiment(int how) {
  if (gSampling) return;
  SignalInterface* box = gSignalInterface;
  if (!box || !box->Connected()) {
    SetInterfaceUse(FALSE);
    if (InterfaceAlertRetry(box ? kMsgCannotStartInterface : kMsgCannotFindInterface)) ResetExperiment(nullptr);
    return;
  }
  SampleState state;
  GetSampleState(state, *box);
  if (!state.analogMask && !state.digitalMask) {
    ErrorAlert(kDlgAlertCannotStart, kMsgNoChannelsToSample);
    Call(gRunUi.showSetupWindow);
    return;
  }
  // From here on a failed or cancelled start has to go through AbandonRun, or the half-built run
  // would stay in the globals.
  gExperiment = new (std::nothrow) Experiment(state);
  if (!gExperiment) {
    ErrorAlert(kDlgAlertOutOfMemory, kMsgMemoryForExperiment);
    return;
  }
  PrimeAllDisplays(&state);

  if (how == kRecord) {
    std::vector<DataSetEntry>& list = DataSetList();
    // 30403 leads to the new-run branch and is the default, so with no run selected the question
    // is skipped. 30401 replaces the selected run.
    int16_t answer = 30403;
    std::string name;
    if (gDataListSelection >= 0 && static_cast<size_t>(gDataListSelection) < list.size()) {
      name = list[gDataListSelection].name;
      answer = ErrorAlert(kDlgAlertReplaceRun, name.c_str());
    }
    gPrevRunNumber = gRunNumber;
    if (answer == 30401) {
      gRunNumber = GetDataSetRunNumber(name.c_str());
      // Its file and its keyboard values stay until the new run is written:
      // a run that fails to start or to be written leaves the old one whole.
      DisposeDataSetCaches(name.c_str(), true);
      ResetAllDisplays(FALSE);
      gReplacing = TRUE;
    } else if (answer == 30403) {
      // Counts on from the last number, not from the length of the list: with the counter at 3 and
      // two runs left after a deletion, the next is 4. An empty list starts again at 1.
      gRunNumber = gNumDataSets ? static_cast<int16_t>(gRunNumber + 1) : int16_t{1};
      name = RunName(gRunNumber);
      gReplacing = FALSE;
    } else {  // "Cancelar", or the question could not be asked
      AbandonRun();
      return;
    }
    gCurDataSet = NewDataSet(name.c_str(), gRunNumber, &state, -1);
    if (!gCurDataSet || !gExperiment->SetupInputs(gCurDataSet->Name(), gKeyboardSampling ? TRUE : FALSE)) {
      // The number is restored by hand because the mode is not yet kModeRecording, and
      // GiveBackRunNumber would do nothing.
      gRunNumber = gPrevRunNumber;
      AbandonRun();
      return;
    }
    gExperimentMode = kModeRecording;
    gLastStatusTick = 0;
  } else {
    if (!gNumDataSets) gRunNumber = 0;
    // The scratch set is numbered one past the counter, but gRunNumber itself does not advance, so
    // monitoring uses up no run number.
    gCurDataSet = NewDataSet(nullptr, static_cast<int16_t>(gRunNumber + 1), &state, kMonitorBuffer);
    if (!gCurDataSet) {
      AbandonRun();
      return;
    }
    gExperimentMode = kModeMonitoring;
    gExperiment->SetupInputs(nullptr, gKeyboardSampling ? TRUE : FALSE);
  }
  gReadPos = 0;

  SetCurrentRunColor(gCurDataSet->RunNumber());
  for (int i = 0; i < kFirstAnalogRecord; ++i) {
    const ChSetupRec& ch = gChSetup[i];
    // The first test keeps an empty channel, whose sensorID is 0, from matching when
    // gRotationSensorID is 0 as well. The resolution code is 1 up to and including 1000.0 and 2
    // above it.
    if (ch.sensorID && ch.sensorID == gRotationSensorID)
      box->SetRotationResolution(ch.channelMask ? ch.channelMask : ch.channelBit,
                                 static_cast<uint8_t>(ch.params[0].value > 1000.0 ? 2 : 1));
  }
  // kRecord and kMonitor have the same values, 1 and 2, as kModeRecordButtons and
  // kModeMonitorButtons, which is what makes this cast valid. Changing either set breaks it.
  SetExperimentMode(static_cast<int16_t>(how));
  Call(gRunUi.updateStatus, gExperimentMode, int16_t{0});

  // Without its dialog a keyboard run would record nothing.
  if (gKeyboardSampling && (!gRunUi.openKeyboardDialog || !gRunUi.openKeyboardDialog())) {
    GiveBackRunNumber();
    Call(gRunUi.stopAnalogOutput);
    AbandonRun();
    SetExperimentMode(kModeIdle);
    ErrorAlert(kDlgAlertWindows, kMsgCannotCreateWindows);
    return;
  }
  box->SetupDigitalPinger(state.motionMask, state.motionRate);
  if (SignalGeneratorAuto()) {
    // With any other start condition the output is held stopped until the cycle receives
    // kStartConditionMet from the box.
    if (gStartCondition == kCondNone || gStartCondChan == 7) Call(gRunUi.startAnalogOutput);
    else Call(gRunUi.stopAnalogOutput);
  }
  // Rate control is passed to the box for monitoring only; a recording gets FALSE even when a rate
  // controller exists.
  Boolean rateControlled = how == kMonitor && AnyRateController() ? TRUE : FALSE;
  uint8_t sens[3];
  Sensitivities(sens);
  box->SetStartCondition(state.basePeriod, state.periodMultiplier, gStartCondition, gStartCondChan,
                         gStartCondValue, gStartCondSlope, state.analogMask, sens);
  box->SetStopCondition(state.basePeriod, state.periodMultiplier, gEndCondition, gEndCondChan,
                        gEndCondValue, gEndCondSlope, state.analogMask, sens);
  int16_t started = box->StartData(state.basePeriod, state.periodMultiplier,
                                   state.analogMask, state.digitalMask, state.motionMask,
                                   state.timingMask, state.countMask, sens, rateControlled);
  if (started != 0) {
    // Nothing was sampled: the run is dropped, not saved.
    GiveBackRunNumber();
    if (gKeyboardSampling) Call(gRunUi.closeKeyboardDialog);
    AbandonRun();
    ResetAllDisplays(TRUE);
    // Comes last because a retry goes straight into ResetExperiment, and by then the failed run
    // has left the globals.
    InterfaceLost(20003);
    return;
  }
  gSampling = TRUE;
}

void StopExperiment() {
  if (!gSampling) return;
  // Cleared before anything else, so a second call made from a hook or an alert returns at once
  // and cannot tear the run down twice.
  gSampling = FALSE;
  if (SignalInterface* box = gSignalInterface) {
    box->StopData();
    if (SignalGeneratorAuto()) Call(gRunUi.stopAnalogOutput);
    box->SetTrigger(kNoChannel, 0, 0, 0, 0);
    box->SetRotationResolution(uint8_t{0}, uint8_t{0});
  }
  SetExperimentMode(kModeIdle);
  // gExperimentMode still holds the run's kind here, since the call above only informed the
  // windows. It becomes idle at the very end.
  if (gExperimentMode == kModeRecording && gCurDataSet && gExperiment) {
    // Write returns 0 on success. Registration needs both objects alive: it takes the entry from
    // gCurDataSet and asks gExperiment which caches belong to the new run.
    if (gCurDataSet->Write() == 0) {
      RegisterRecordedRun();
      // However the run ended, the document now holds one it has not saved.
      gDocDirty = TRUE;
      gExperiment->ProcessCaches();
    } else {
      // No run: nothing may show caches of a run the list does not hold.
      GiveBackRunNumber();
      CleanupAllDisplays();
      DisposeRunCaches();
    }
  }
  if (gKeyboardSampling) Call(gRunUi.closeKeyboardDialog);
  CleanupAllDisplays();
  ResetAllDisplays(TRUE);
  delete gCurDataSet;
  gCurDataSet = nullptr;
  delete gExperiment;
  gExperiment = nullptr;
  gExperimentMode = kModeIdle;
}

// One idle pass: read what the box has, walk the new records, then deal with whatever the box
// reported. Errors wait until after the walk so that data which arrived with them is still
// processed.
void DoExperimentCycle() {
  if (!gSampling || !gExperiment || !gCurDataSet || !gSignalInterface || gInCycle) return;
  // Alerts run a nested message loop; its idle passes must not cycle again.
  struct Guard {
    Guard() { gInCycle = true; }
    ~Guard() { gInCycle = false; }
  } guard;
  SignalInterface& box = *gSignalInterface;
  // StopExperiment deletes what run and data refer to, so each call to it below is followed by a
  // return without touching them again.
  Experiment& run = *gExperiment;
  DataSet& data = *gCurDataSet;
  uint32_t now = TickCount();
  bool monitoring = gExperimentMode == kModeMonitoring;
  bool keyboard = gKeyboardSampling;
  if (monitoring) {
    // Monitoring keeps nothing between cycles, so the scratch buffer is free again for each read.
    data.Empty();
    gReadPos = 0;
  }
  int32_t size = static_cast<int32_t>(data.FreeBytes());
  int16_t result = box.GetData(data.Position(), size);
  // size went in as the free room and is used here as the number of bytes that arrived. Advancing
  // before the result is examined keeps those bytes even when the read reported an error.
  data.Advance(size);

  int16_t warning = 0, lost = 0;
  switch (result) {
    case 0:
      break;
    case 20701:
    case 20703:
      // Monitoring recovers from these two codes by starting the sweep again; a recording goes on
      // to the warning branch below, which ends and saves it.
      if (monitoring) RestartSweep(box);
      warning = result;
      break;
    case 20702:
      if (monitoring) {
        StopExperiment();
        ErrorAlert(kDlgAlertRun, kMsgLogMemoryFull);
        return;
      }
      warning = result;
      break;
    case kStartConditionMet:
      if (SignalGeneratorAuto()) Call(gRunUi.startAnalogOutput);
      break;
    default:
      lost = result;  // what arrived before the failure is still walked and kept
      break;
  }

  const uint8_t* base = data.FirstData();
  size_t used = static_cast<size_t>(data.UsedBytes());
  size_t pos = gReadPos;
  // Sweeps restart by themselves only when neither a start nor an end condition is set.
  bool conditions = gStartCondition != kCondNone || gEndCondition != kCondNone;
  bool restart = false;
  size_t walked = 0;
  Experiment::Outcome outcome = run.Walk(base + pos, used - pos, walked, keyboard, false, [&] {
    FeedDisplays(run, run.LastKind(), now, monitoring, keyboard);
    // Set afresh on each call, so the value from the last call is the one acted on after the walk.
    restart = monitoring && !conditions && AllSweepsDone();
    return restart;
  });
  pos += walked;
  if (outcome == Experiment::kEndReached) {
    gReadPos = pos;
    StopExperiment();
    if (lost) InterfaceLost(lost);
    return;
  }
  if (outcome == Experiment::kMalformedRecord) {
    // The run keeps what came before the bad record, not the bad bytes.
    data.Truncate(pos);
    StopExperiment();
    ErrorAlert(kDlgAlertGeneral, kMsgBadInterfaceData);
    return;
  }
  if (restart) RestartSweep(box);
  gReadPos = pos;
  // The unsigned difference survives the tick counter wrapping: from 4294967000 to 300 it gives
  // 596, which is past the 501 ms interval.
  if (now - gLastStatusTick >= kStatusInterval) {
    Call(gRunUi.updateStatus, gExperimentMode, data.PercentFull());
    gLastStatusTick = now;
  }

  if (lost) {
    // Stopping first writes the recording to its file before the user is asked about the
    // interface.
    StopExperiment();
    InterfaceLost(lost);
    return;
  }
  if (!warning) return;
  if (!monitoring) {
    StopExperiment();
    ErrorAlert(kDlgAlertRun, warning);
    return;
  }
  // Reached only while monitoring, after 20701 or 20703 restarted the sweep. Each display gets a
  // draw without an input, and its throttle time goes back to 0.
  for (Display* d = gDisplayList; d; d = d->GetNext()) {
    DisplayValue none;
    d->Draw(nullptr, &none);
    d->lastDrawTime = 0;
  }
}

void SetInterfaceUse(Boolean connected) {
  SetExperimentMode(connected ? kModeIdle : kModeNoInterface);
  // Connecting is offered only while there is no box.
  Call(gRunUi.setInterfaceUse, connected, connected ? FALSE : TRUE);
}

int16_t ResetExperiment(void*) {
  SignalInterface* box = gSignalInterface;
  if (!box) {
    SetInterfaceUse(FALSE);
    return -1;
  }
  for (;;) {
    int16_t r = box->ConnectWithProgress();
    if (box->Connected()) break;
    // If the box gives no error code but is still not connected, message 20001 stands in. The loop
    // also ends when the user declines, hence the second Connected() test below.
    if (!InterfaceAlertRetry(r ? r : 20001)) break;
  }
  if (!box->Connected()) {
    SetInterfaceUse(FALSE);
    return -1;
  }
  SetInterfaceUse(TRUE);
  Call(gRunUi.processLogExperiment);
  return 0;
}

void ChangeClockedSampleRate(uint32_t period) {
  // Stored before GetSampleState is called, since the new period is not passed to it as an
  // argument.
  gUserSamplePeriod = period;
  SampleState state;
  if (gSignalInterface) GetSampleState(state, *gSignalInterface);
  for (Display* d = gDisplayList; d; d = d->GetNext()) {
    d->SampleRateChanged(period);
    d->lastDrawTime = 0;
  }
  // Without a run the displays have been told and nothing more is needed; the box is restarted
  // only while sampling.
  if (!gSampling || !gExperiment || !gSignalInterface) return;
  gExperiment->SetState(state);
  gExperiment->RestartTime();
  gSignalInterface->RestartData(state.basePeriod, state.periodMultiplier);
  for (Display* d = gDisplayList; d; d = d->GetNext()) {
    d->Draw(nullptr, nullptr);
    d->sweepDone = FALSE;
  }
}

DataCache* LoadDataCache(int16_t type, ChSetupRec* channel, const char* name,
                         const char* dataSetName, DataCache* existing) {
  if (type == kSourceStored) return FindCache(dataSetName);
  if (type == kSourceChannel && (!channel || !channel->plugIconID)) return nullptr;
  // With a cache to refill the search is skipped, because it could find that same cache and return
  // it with its old contents.
  if (!existing) {
    for (DataCache* c = FirstDataCache(); c; c = c->Next())
      if (c->Match(type, channel, name, dataSetName)) return c;
    // Keyboard values are not rebuilt by replay, so a keyboard input without a cache yields
    // nothing.
    if (type == kSourceKeyboard) return nullptr;
  }
  DataSet* data = LoadDataSet(dataSetName);
  if (!data) return nullptr;
  Experiment* replay = new (std::nothrow) Experiment(data->State());
  if (!replay) {
    ErrorAlert(kDlgAlertOutOfMemory, kMsgMemoryForExperiment);
    delete data;
    return nullptr;
  }
  ExpInput* input = replay->AddInput(type, channel, name, nullptr, nullptr, nullptr);
  DataCache* cache = existing;
  if (input) {
    if (cache) {
      // Sized to the available memory because the number of values is unknown before the replay;
      // Compact at the end follows once it is known.
      cache->Resize(static_cast<long>(AvailableBlockBytes() / sizeof(DataValue)));
      cache->Empty();
    } else {
      char cacheName[32], setName[255];
      CopyCString(cacheName, name);
      CopyCString(setName, dataSetName);
      cache = new DataCache(type, channel, cacheName, setName, -1);
      if (cache && cache->Exception()) {
        delete cache;
        cache = nullptr;
      }
    }
  }
  // No new cache is made without an input, so none can leak here. If AddInput failed, an existing
  // cache has not been emptied and remains with its caller.
  if (!input || !cache) {
    delete replay;
    delete data;
    return nullptr;
  }
  ProgressCursor(kProgressBegin, 207);
  cache->BeginDataAccess();
  input->cache = cache;
  size_t consumed = 0;
  Experiment::Outcome outcome =
      replay->ProcessRecords(data->FirstData(), static_cast<size_t>(data->UsedBytes()), consumed,
                             false, true);
  // A full cache is reported but not discarded: the caller still receives the values that fitted.
  if (outcome == Experiment::kCacheFull) ErrorAlert(kDlgAlertOutOfMemory, kMsgMemoryForCache);
  ProgressCursor(kProgressEnd, 207);
  delete replay;
  delete data;
  cache->EndDataAccess();
  cache->Compact();
  return cache;
}

void DeleteRun(const char* name) {
  const DataSetEntry* e = FindDataSetEntry(name);
  if (!e) return;
  int16_t run = e->runNumber;
  // The number and name are copied because the erase below removes the entry, while the hook at
  // the end still needs the number.
  std::string key = e->name;
  DeleteDataSetFile(key.c_str());
  DisposeDataSetCaches(key.c_str());
  std::vector<DataSetEntry>& list = DataSetList();
  list.erase(std::remove_if(list.begin(), list.end(), [&](const DataSetEntry& x) { return x.name == key; }),
             list.end());
  if (gNumDataSets > 0) --gNumDataSets;
  Call(gRunUi.runRemoved, run);
}

void CloseExperiment() {
  // Stopping may add a finished recording to the list, so it has to come before the files are
  // deleted for that run's file to go too.
  StopExperiment();
  // Files first: deleting a display may dispose caches that name them.
  for (const DataSetEntry& e : std::vector<DataSetEntry>(DataSetList()))
    DeleteDataSetFile(e.name.c_str());
  while (gDisplayList) delete gDisplayList;
  DisposeAllDataCaches();
  ResetRunState();
}

// Sends nothing to the box and writes no file, so a live run must be stopped first. gRunNumber is
// left alone: with gNumDataSets at 0, StartExperiment restarts the numbering itself.
void ResetRunState() {
  gSampling = FALSE;
  delete gExperiment;
  gExperiment = nullptr;
  delete gCurDataSet;
  gCurDataSet = nullptr;
  gExperimentMode = kModeIdle;
  gPrevRunNumber = 0;
  gReplacing = FALSE;
  gLastStatusTick = 0;
  gNumDataSets = 0;
  SetDataListSelection({});
  gReadPos = 0;
  gInCycle = false;
  DataSetList().clear();
}

void ReloadCalcCaches(int16_t type, ChSetupRec* channel, const char* name) {
  bool rebuilt = false;
  for (DataCache* c = FirstDataCache(); c; c = c->Next()) {
    if (!c->Match(type, channel, name)) continue;
    std::string run = c->DataSetName();
    // Passing c as the existing cache refills it in place, so it stays valid for c->Next().
    // rebuilt records that a match was found, even if its reload failed.
    LoadDataCache(type, channel, name, run.c_str(), c);
    rebuilt = true;
  }
  if (rebuilt) ResetAllDisplays(TRUE);
}
