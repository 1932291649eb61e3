#include "display/display.h"

#include <cstring>

#include "data/data_cache.h"
#include "data/data_set.h"
#include "shell/app_state.h"
#include "draw/drawing_objects.h"

Display* gDisplayList = nullptr;

namespace {
RunAccess* gRunAccess = nullptr;
}

void SetRunAccess(RunAccess* access) { gRunAccess = access; }

DataCache* LoadRunCache(int16_t type, ChSetupRec* channel, const char* name,
                        const char* dataSetName) {
  return gRunAccess ? gRunAccess->LoadRunCache(type, channel, name, dataSetName) : nullptr;
}
Color gCurRunColor;
Pen gCurRunPen;
Brush gCurRunBrush;

Display::Display(const InputRec* given) {
  if (given)
    for (int i = 0; i < kDisplayInputs; ++i) inputs[i] = given[i];
  inputs[kDisplayInputs - 1].type = kSourceNone;
  Display** link = &gDisplayList;
  while (*link) link = &(*link)->nextDisplay;
  *link = this;
}

Display::~Display() {
  for (Display** link = &gDisplayList; *link; link = &(*link)->nextDisplay)
    if (*link == this) {
      *link = nextDisplay;
      break;
    }
  if (gRunAccess) gRunAccess->DisplayRemoved(this);
  DisposeUnusedDataCaches();
}

Boolean Display::UsesCache(const DataCache* cache) const {
  if (!cache) return FALSE;
  for (const InputRec* in = inputs; in->type != kSourceNone; ++in)
    for (const DataCache* run : in->runs)
      if (run == cache) return TRUE;
  if (xInput.type != kSourceNone)
    for (const DataCache* run : xInput.runs)
      if (run == cache) return TRUE;
  return FALSE;
}

void Display::RemoveCacheRefs(const DataCache* cache) {
  auto drop = [&](InputRec& in) {
    for (int16_t i = 0; i < kRunsPerInput; ++i)
      if (in.runs[i] == cache) {
        in.runs[i] = nullptr;
        RemoveCache(&in, i);
      }
  };
  for (InputRec* in = inputs; in->type != kSourceNone; ++in) drop(*in);
  if (xInput.type != kSourceNone) drop(xInput);
}

void Display::LinkSelection(DataCache* cache, int32_t first, int32_t last, SelectOp op) {
  for (Display* d = gDisplayList; d; d = d->nextDisplay) {
    if (d == this || !d->showsRuns) continue;
    for (InputRec* in = d->inputs; in->type != kSourceNone; ++in) {
      DataCache* newest = nullptr;
      for (DataCache* run : in->runs)
        if (run) newest = run;
      if (newest && newest == cache) {
        SelectRec rec{in, first, last, op};
        d->LinkedSelect(&rec);
      }
    }
  }
}

void PrimeAllDisplays(const SampleState* state) {
  for (Display* d = gDisplayList; d; d = d->GetNext()) {
    d->Prime(state);
    d->sweepDone = FALSE;
  }
}

void CleanupAllDisplays() {
  for (Display* d = gDisplayList; d; d = d->GetNext()) d->Cleanup();
}

void ResetAllDisplays(Boolean dataChanged) {
  for (Display* d = gDisplayList; d; d = d->GetNext()) {
    d->Reset(dataChanged);
    d->SetMenuItemText();
  }
}

Boolean AnyRateController() {
  for (Display* d = gDisplayList; d; d = d->GetNext())
    if (d->rateController) return TRUE;
  return FALSE;
}

void DisposeUnusedDataCaches() {
  // The caches of a run being recorded belong to the run until its stop.
  if (gSampling) return;
  DataCache* c = FirstDataCache();
  while (c) {
    DataCache* next = c->Next();
    if (c->Type() == kSourceChannel || c->Type() == kSourceCalculation) {
      bool used = false;
      for (Display* d = gDisplayList; d && !used; d = d->GetNext()) used = d->UsesCache(c);
      if (!used) delete c;
    }
    c = next;
  }
}

void DisposeCache(DataCache* cache) {
  if (!cache) return;
  for (Display* d = gDisplayList; d; d = d->GetNext()) d->RemoveCacheRefs(cache);
  delete cache;
}

void DisposeDataSetCaches(const char* dataSetName, bool keepKeyboard) {
  for (DataCache* c = FirstDataCache(); c; c = c->Next()) {
    if (!c->Match(dataSetName) || c->Type() == kSourceStored) continue;
    for (Display* d = gDisplayList; d; d = d->GetNext()) d->RemoveCacheRefs(c);
  }
  DisposeUnusedDataCaches();
  if (keepKeyboard) return;
  DataCache* c = FirstDataCache();
  while (c) {
    DataCache* next = c->Next();
    if (c->Type() == kSourceKeyboard && c->Match(dataSetName)) delete c;
    c = next;
  }
}

void SetCurrentRunColor(int16_t runNumber) {
  int16_t i = ComputeColorIndex(runNumber);
  if (i == 0) {
    gCurRunColor = gBlackColor;
    gCurRunPen = Pen{PenStyle::Solid, 1, gBlackColor};
    gCurRunBrush = Brush{BrushStyle::Solid, gBlackColor};
    return;
  }
  gCurRunColor = gTheRunColors[i];
  gCurRunPen = gRunColor[i];
  gCurRunBrush = gRunBrush[i];
}

void SetAllDisplayData(int index) {
  const std::vector<DataSetEntry>& list = DataSetList();
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return;
  const char* name = list[index].name.c_str();
  auto show = [name](InputRec& in) {
    for (DataCache*& run : in.runs) run = nullptr;
    if (in.type == kSourceNone || in.type == kSourceStored) return;
    in.runs[0] = LoadRunCache(in.type, in.channel, in.name, name);
  };
  for (Display* d = gDisplayList; d; d = d->GetNext()) {
    if (!d->showsRuns) continue;
    for (InputRec* in = d->Inputs(); in->type != kSourceNone; ++in)
      if (in->type != kSourceStored) show(*in);
    if (d->XInput()->type != kSourceNone && d->XInput()->type != kSourceStored) show(*d->XInput());
    d->Reset(TRUE);
  }
  DisposeUnusedDataCaches();
}
