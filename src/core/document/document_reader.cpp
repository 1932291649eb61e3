#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "acquisition/run.h"
#include "calc/calculations.h"
#include "data/data_cache.h"
#include "data/data_set.h"
#include "document/document_parts.h"
#include "drivers/signal_interface.h"
#include "setup/setup_globals.h"
#include "shell/alerts.h"
#include "shell/app_state.h"
#include "resource_ids.h"

namespace doc {

namespace {

int MajorVersion(const std::string& version) { return std::atoi(version.c_str()); }

void ReadHeader() {
  std::string text;
  for (uint16_t tag; (tag = ReadDocRecord(text)) != kDocEnd;) {
    if (tag == kTagVersion) {
      int stored = MajorVersion(text), running = MajorVersion(TARNWICK_VERSION);
      if (stored > running) ErrorAlert(kDlgAlertDocument, kMsgNewerDocument);
      if (stored < running) ErrorAlert(kDlgAlertDocument, kMsgOlderDocument);
    } else if (tag == kTagScript && GetDocShort(text) != 0) {
      ErrorAlert(kDlgAlertDocument, kMsgOtherLanguage);
    }
  }
}

void ReadExperiment() {
  std::string text;
  for (uint16_t tag; (tag = ReadDocRecord(text)) != kDocEnd;) {
    std::string& kept = (tag >> 8) == 0x06 ? gKeptExperiment.calculator : gKeptExperiment.other;
    if (tag != kTagSamplePeriod && tag != kTagRunCounter) kept += LastDocLine() + '\r';
    if (tag == kTagSamplePeriod) {
      gUserSamplePeriod = std::max<uint32_t>(1, GetDocUnsigned(text));
      uint32_t fastest = gSignalInterface ? gSignalInterface->MinSamplePeriod(1) : 0;
      if (gUserSamplePeriod < fastest) {
        ErrorAlert(kDlgAlertDocument, kMsgRateTooFast);
        gUserSamplePeriod = fastest;
      }
    } else if (tag == kTagRunCounter) {
      gRunNumber = std::max<int16_t>(0, GetDocShort(text));
    } else if (tag != kTagExperimentSkipped) {
      OpenCalculationRecord(tag, text);
    }
  }
  gKeptExperiment.calculations = Calculations();
  gKeptExperiment.rpn = gCalculatorRpnMode;
  gKeptExperiment.current = gCurrentCalculation;
}

// A run read whole into a data set file of its own and the data list.
bool StoreRun(DataSet& data) {
  if (CurrentDocFile()->Failed()) return false;
  if (FindDataSetEntry(data.Name())) return true;  // a second run of that name is left out
  if (data.Write() != 0) return false;
  AddRecordedRun({data.Name(), data.RunNumber(), data.FileNumber()});
  return true;
}

// A recorded run: created on its size, filled from its raw records, then
// stored. False when that failed.
bool ReadRun() {
  std::string text, name;
  int16_t run = 0;
  std::unique_ptr<DataSet> data;
  for (uint16_t tag; (tag = ReadDocRecord(text)) != kDocEnd;) {
    switch (tag) {
      case kTagRunName: name = text; break;
      case kTagRunNumber: run = std::max<int16_t>(0, GetDocShort(text)); break;
      case kTagRunBytes: {
        long bytes = GetDocLong(text);
        data.reset(NewDataSet(name.c_str(), run, nullptr, bytes < 0 ? 0 : bytes));
        if (!data) return false;
        break;
      }
      case kTagRunDataOldest: case kTagRunDataOld: case kTagRunData: {
        if (!data || !data->ReadDocRecords(data->FreeBytes(), tag)) return false;
        return StoreRun(*data);  // its raw records ran up to the group's end
      }
      default:
        if (data) data->Open(tag, text);
        break;
    }
  }
  return data ? StoreRun(*data) : !CurrentDocFile()->Failed();
}

// Value lines into a new cache: the cache, or nullptr when it could not be
// made or a value line was damaged (the document has failed then).
DataCache* ReadCache(int16_t type, const std::string& setName, long count) {
  char name[32] = {}, set[255];
  std::snprintf(set, sizeof set, "%s", setName.c_str());
  DataCache* cache = new DataCache(type, nullptr, name, set, std::max<long>(count, 1));
  if (!cache) return nullptr;
  if (cache->Exception()) {
    delete cache;
    ErrorAlert(kDlgAlertOutOfMemory, kMsgMemoryForRun);
    return nullptr;
  }
  cache->BeginDataAccess();
  bool whole = cache->ReadDocRecords(count);
  cache->EndDataAccess();
  if (!whole) {
    // What follows a damaged line is no longer known to be a record.
    CurrentDocFile()->Fail();
    return nullptr;
  }
  return cache;
}

bool ReadCaches() {
  std::string text, name;
  DataCache* last = nullptr;
  for (uint16_t tag; (tag = ReadDocRecord(text)) != kDocEnd;) {
    if (tag == kTagCaches) {
      name = text;
    } else if (tag == kTagCacheCount) {
      last = ReadCache(kSourceStored, name, GetDocLong(text));
      if (!last) return false;
    } else if (tag == kTagCacheLongName && last) {
      last->SetLongName(text.c_str());
    } else if (tag == kTagCacheUnits && last) {
      last->SetUnits(text.c_str());
    }
  }
  return true;
}

bool ReadKeyboard() {
  gKeyboardSampling = TRUE;
  std::string text, name;
  long older = -1;
  for (uint16_t tag; (tag = ReadDocRecord(text)) != kDocEnd;) {
    switch (tag) {
      case kTagKeyboardName: GetDocValue(text, gKeyboardName, sizeof gKeyboardName); break;
      case kTagKeyboardUnits: GetDocValue(text, gKeyboardUnits, sizeof gKeyboardUnits); break;
      case kTagKeyboardCacheName: name = text; break;
      case kTagKeyboardCountOld: older = GetDocLong(text); name.clear(); break;
      case kTagKeyboardCount: {
        long count = older >= 0 ? older : GetDocLong(text);
        older = -1;
        if (!ReadCache(kSourceKeyboard, name, count)) return false;
        break;
      }
      default: break;
    }
  }
  return true;
}

struct ReadState {
  int restored = 0;  // windows placed so far: later ones go behind
  GroupPlace place;  // after the groups read so far
  std::array<int, kSectionCount> read{};
  void Read(int section) { place = {section, ++read[section]}; }
};

void ClampPlacement(WindowPlacement& p) {
  if (gScreenWidth > 0 && (p.left < 0 || p.left > gScreenWidth)) p.left = 0;
  if (gScreenHeight > 0 && (p.top < 0 || p.top > gScreenHeight)) p.top = 0;
  if (gScreenWidth > 0) p.width = std::min<int16_t>(p.width, gScreenWidth);
  if (gScreenHeight > 0) p.height = std::min<int16_t>(p.height, gScreenHeight);
}

// The window of a 0200 group, or nullptr for one this build does not have.
DocWindow* WindowOfType(int16_t type) {
  if (type == kMainWindowType) return gDocumentHost.mainWindow ? gDocumentHost.mainWindow() : nullptr;
  if (type == kSetupWindowType) return SetupWindow();
  return gDocumentHost.panelWindow ? gDocumentHost.panelWindow(type) : nullptr;
}

// `w` may be null only for the main window.
void ReadWindow(DocWindow* w, int16_t type, ReadState& state) {
  WindowPlacement p;
  std::string text;
  for (uint16_t tag; (tag = ReadDocRecord(text)) != kDocEnd;) {
    if (!ReadPlacement(kWindowPlacementTags, tag, text, p)) {
      if (w) w->Open(tag, text);
    } else if (tag == kTagWindowVisible && type == 800 && p.visible && gSignalInterface &&
               !gSignalInterface->HasAnalogOutput()) {
      ErrorAlert(kDlgAlertDocument, kMsgNoAnalogOutput);
      p.visible = FALSE;
    }
  }
  ClampPlacement(p);
  if (w) w->ApplyPlacement(p, state.restored++ > 0);
}

void ReadDisplay(int16_t type, ReadState& state) {
  DocWindow* w = gDocumentHost.newDisplay ? gDocumentHost.newDisplay(type) : nullptr;
  if (!w) {
    SkipGroup();  // the host has alerted it
    return;
  }
  WindowPlacement p;
  std::string text;
  uint16_t tag;
  while ((tag = ReadDocRecord(text)) != kDocEnd && tag != kTagDisplayCommonEnd) {
    if (tag == kTagDisplayTitle) w->SetTitle(text);
    else if (!ReadPlacement(kDisplayPlacementTags, tag, text, p)) w->OpenInputs(tag, text);
  }
  if (tag == kTagDisplayCommonEnd) {
    w->Open(tag, text);
    while ((tag = ReadDocRecord(text)) != kDocEnd) w->Open(tag, text);
  }
  w->Open(kDocEnd, "");
  ClampPlacement(p);
  w->ApplyPlacement(p, state.restored++ > 0);
}

}  // namespace

// The groups of an open document file: true when the document was whole.
bool ReadDocument() {
  ReadState state;
  std::string text;
  for (;;) {
    uint16_t tag = ReadDocRecord(text);
    if (CurrentDocFile()->Failed()) return false;
    if (tag == kDocEnd) return true;
    bool ok = true;
    int16_t type = GetDocShort(text);
    DocWindow* window = tag == kTagWindow ? WindowOfType(type) : nullptr;
    if (tag == kTagWindow && !window && type != kMainWindowType) {
      ok = KeepGroup(LastDocLine(), state.place);
    } else if (tag == kTagDisplay && !(gDocumentHost.displayBuilt && gDocumentHost.displayBuilt(type))) {
      ok = KeepGroup(LastDocLine(), state.place);
    } else {
      switch (tag) {
        case kTagHeader: ReadHeader(); state.Read(kHeaderSection); break;
        case kTagChannel: ReadChannel(); state.Read(kChannelSection); break;
        case kTagWindow: ReadWindow(window, type, state); state.Read(kWindowSection); break;
        case kTagKeyboard: ok = ReadKeyboard(); state.Read(kKeyboardSection); break;
        case kTagRun: ok = ReadRun(); state.Read(kRunSection); break;
        case kTagDisplay: ReadDisplay(type, state); state.Read(kWindowSection); break;
        case kTagExperiment: ReadExperiment(); state.Read(kExperimentSection); break;
        case kTagCaches: ok = ReadCaches(); state.Read(kCacheSection); break;
        default: ok = KeepGroup(LastDocLine(), state.place); break;
      }
    }
    if (!ok || CurrentDocFile()->Failed()) return false;
  }
}

}  // namespace doc
