// The display side of a run, without any window: what a display shows
// (its inputs and their runs), how it wants live values, and the calls the
// experiment makes on it. The windowed displays add their window to this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "setup/data_source.h"
#include "setup/sample_state.h"
#include "draw/dc.h"
#include "shell/boolean.h"

struct ChSetupRec;
class DataCache;

constexpr int kRunsPerInput = 3;
constexpr int kDisplayInputs = 11;  // ten used, then the end mark

struct InputRec {
  int16_t type = kSourceNone;
  void* ownerItem = nullptr;  // the display's own record for the input
  ChSetupRec* channel = nullptr;
  char name[32] = {};
  DataCache* runs[kRunsPerInput] = {};
};

struct DisplayValue {
  int16_t raw = 0;  // analog counts over the gain; 0x4000 for a high logic line
  int32_t sampleIndex = 0;
  double value = 0.0;
  double time = 0.0;
};

enum SelectOp : int16_t { kSelectDragging = 0, kSelectDone = 1 };

struct SelectRec {
  InputRec* input = nullptr;
  int32_t first = -1;  // negative: nothing selected
  int32_t last = -1;
  SelectOp op = kSelectDragging;
};

// What a display dropped on a channel (or on the keyboard) can show: the
// inputs themselves when there is nothing to choose, else the measures of
// the channel's sensor for the user to pick from.
struct DropMeasure {
  std::string label;  // what the list shows (Windows-1252)
  std::string name;   // the input's name when it is picked
};
struct DropOffer {
  InputRec base;                    // the input every pick starts from
  std::vector<InputRec> inputs;     // no choice needed: these
  std::vector<DropMeasure> measures;  // else the choice
  // The inputs for the measures picked (by index), as many as a display takes.
  std::vector<InputRec> Chosen(const std::vector<int>& picked) const;
};
DropOffer OfferForDrop(int16_t inputType, int channelIndex);

class Display {
 public:
  // Copies `inputs` (kDisplayInputs entries) when given and joins the end of
  // the display list.
  explicit Display(const InputRec* inputs = nullptr);
  virtual ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  virtual void Prime(const SampleState* state) = 0;
  virtual void Reset(Boolean dataChanged) = 0;
  // `input` null: no value (the end of a monitor burst, or a new rate).
  virtual void Draw(InputRec* input, DisplayValue* value) = 0;
  virtual void UndoDraw(InputRec*, DisplayValue*) {}
  virtual void Cleanup() {}
  virtual void LinkedSelect(SelectRec*) {}
  virtual void Cache(InputRec*, DataCache*) {}
  virtual void RemoveCache(InputRec*, int16_t /*runIndex*/) {}
  virtual void SampleRateChanged(uint32_t /*period*/) {}
  // The display menu entry follows a new title; windowless displays have none.
  virtual void SetMenuItemText() {}

  InputRec* Inputs() { return inputs; }
  InputRec* XInput() { return &xInput; }
  Display* GetNext() const { return nextDisplay; }

  // The first channel in use (or keyboard, or stored data) as the input.
  void SetDefaultInputs();
  // An input whose calculation, cache or keyboard went away becomes a
  // valid one again; TRUE when it changed.
  Boolean InputChanged(InputRec* input);
  std::string InputLabel(const InputRec& input, bool longForm) const;  // Windows-1252
  std::string InputUnits(const InputRec& input) const;
  // The icons of an input's menu button: its kind (or channel), and with
  // derived inputs its sensor; `isX`: an empty input means time.
  int InputTypeIcon(const InputRec& input, bool isX) const;
  int InputSensorIcon(const InputRec& input) const;
  // The run list's choice (or the last run) as `count` runs of `input`.
  void RunsFor(InputRec& input, int count);

  // The inputs' document records; what a document gave that the display
  // cannot hold becomes no input.
  void SaveInputs();
  void OpenInputs(uint16_t tag, const std::string& text);
  void CheckInputs();

  Boolean UsesCache(const DataCache* cache) const;
  // Nulls every reference to `cache` and tells the display of each one.
  void RemoveCacheRefs(const DataCache* cache);
  // Hands the selection to every other display showing `cache` as the
  // newest run of one of its inputs.
  void LinkSelection(DataCache* cache, int32_t first, int32_t last, SelectOp op);

  Boolean liveReadout = FALSE;
  Boolean showsRuns = FALSE;
  Boolean multiRun = FALSE;
  Boolean rateController = FALSE;
  Boolean derivedInputs = FALSE;
  Boolean blockInput = FALSE;
  uint32_t drawInterval = 0;  // ms between live draws; 0 draws every value
  Boolean sweepDone = FALSE;
  uint32_t lastDrawTime = 0;

 protected:
  InputRec inputs[kDisplayInputs] = {};
  InputRec xInput;

 private:
  Display* nextDisplay = nullptr;
  // The document reader's place among the inputs.
  InputRec* reading_ = nullptr;
  int readingRun_ = 0;
};

// Every open display, in creation order.
extern Display* gDisplayList;

// What displays ask of the run side, which sits above them and installs
// itself: a recorded run's input replayed into a cache, and the run in
// progress letting go of a display that goes away.
class RunAccess {
 public:
  virtual ~RunAccess() = default;
  virtual DataCache* LoadRunCache(int16_t type, ChSetupRec* channel, const char* name,
                                  const char* dataSetName) = 0;
  virtual void DisplayRemoved(const Display* display) = 0;
};
void SetRunAccess(RunAccess* access);
// The cache of one input in run `dataSetName`; nullptr without a run side.
DataCache* LoadRunCache(int16_t type, ChSetupRec* channel, const char* name,
                        const char* dataSetName);

void PrimeAllDisplays(const SampleState* state);
void CleanupAllDisplays();
void ResetAllDisplays(Boolean dataChanged);
Boolean AnyRateController();
// Deletes the run caches (measured and calculated) no display uses.
void DisposeUnusedDataCaches();
// Every display lets go of the runs of `dataSetName`, whose caches are then
// deleted with the run's keyboard cache, unless `keepKeyboard`: keyboard
// values live only in their cache.
void DisposeDataSetCaches(const char* dataSetName, bool keepKeyboard = false);
// Every display lets go of `cache`, which is then deleted.
void DisposeCache(DataCache* cache);

// The colour, pen and brush live points of the run being recorded take.
extern Color gCurRunColor;
extern Pen gCurRunPen;
extern Brush gCurRunBrush;
void SetCurrentRunColor(int16_t runNumber);

// Every display that keeps runs shows line `index` of the data list as the
// only run of each of its inputs (stored data stays).
void SetAllDisplayData(int index);
