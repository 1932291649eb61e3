#include "document/document.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "data/data_cache.h"
#include "data/data_set.h"
#include "acquisition/run.h"
#include "calc/calculations.h"
#include "records/doc_records.h"
#include "drivers/signal_interface.h"
#include "platform/temp_files.h"
#include "setup/ch_setup.h"
#include "setup/channel_rules.h"
#include "setup/sensor_catalogue.h"
#include "setup/setup_globals.h"
#include "shell/alerts.h"
#include "shell/app_state.h"
#include "shell/progress.h"
#include "shell/strings.h"
#include "shell/text_encoding.h"

DocumentHost gDocumentHost;
char gDocName[256] = {};
Boolean gCanRevert = FALSE;

namespace {

namespace fs = std::filesystem;

constexpr int16_t kMainWindowType = 777, kSetupWindowType = 850;

// The setup window's records (the sampling options) while no setup window
// is built to keep them.
class SetupRecords : public DocWindow {
 public:
  int16_t DocType() const override { return kSetupWindowType; }
  WindowPlacement Placement() const override { return placement_; }
  void ApplyPlacement(const WindowPlacement& p, bool) override { placement_ = p; }
  void Save() override { SaveSamplingOptions(); }
  void Open(uint16_t tag, const std::string& text) override {
    OpenSamplingOption(tag, text, gSignalInterface);
  }

 private:
  WindowPlacement placement_;
};
SetupRecords gSetupRecords;

DocWindow* SetupWindow() {
  DocWindow* w = gDocumentHost.panelWindow ? gDocumentHost.panelWindow(kSetupWindowType) : nullptr;
  return w ? w : &gSetupRecords;
}

std::string DefaultName() { return Cp1252ToUtf8(LoadResourceString(12814)); }  // "sntítulo.TWX"
std::string Cp(const std::string& utf8) { return Utf8ToCp1252(utf8).value_or(utf8); }

void Named() {
  if (gDocumentHost.documentNamed) gDocumentHost.documentNamed();
}

void OnReadFailure() { FileErrorAlert(20603, 13104); }
void OnWriteFailure() { FileErrorAlert(20604, 13105); }

// Opens `path` as the document file for the primitives.
struct DocSession {
  std::unique_ptr<DocFile> file;
  DocSession(DocFile* f) : file(f) {
    SetDocFailureHandler(OnReadFailure, OnWriteFailure);
    SetDocFile(f);
  }
  ~DocSession() { SetDocFile(nullptr); }
  bool Failed() const { return file->Failed(); }
};

// Reads and forgets the records up to the group's end.
void SkipGroup() {
  std::string text;
  while (ReadDocRecord(text) != kDocEnd) {
  }
}

// Groups this build does not read (windows and displays not built yet,
// groups of later versions) travel on as the file had them: each is
// written back where it stood, after the same number of groups of the
// same part of the document (the parts in the order the writer keeps).
enum Section { kStartSection, kHeaderSection, kChannelSection, kExperimentSection, kRunSection,
               kCacheSection, kKeyboardSection, kWindowSection, kSectionCount };
struct GroupPlace {
  int section = kStartSection, after = 0;
  bool operator<=(const GroupPlace& o) const {
    return section < o.section || (section == o.section && after <= o.after);
  }
};
struct KeptGroup {
  GroupPlace place;
  std::string bytes;  // opener to closing line, CR ends
};
std::vector<KeptGroup> gKeptGroups;

// The notes' text and picture are blocks inside their records.
constexpr DocBlockRule kBlockRules[] = {{0x0501, 0x0502, false}, {0x0509, 0x050A, true}};
// A kept group larger than this is no document's.
constexpr size_t kKeptGroupLimit = size_t{64} << 20;

// The group whose opener `line` was just read, kept.
bool KeepGroup(const std::string& line, const GroupPlace& place) {
  KeptGroup kept{place, line + '\r'};
  if (!ReadDocGroupBytes(kept.bytes, kBlockRules, std::size(kBlockRules), kKeptGroupLimit)) return false;
  gKeptGroups.push_back(std::move(kept));
  return true;
}

// The calculator's records and the experiment group's unread ones as the
// file had them, with the calculations as they were read: while those are
// unchanged the records go back as they came (postfix texts, names longer
// than the fields, records of later versions).
struct KeptExperiment {
  std::string calculator, other;
  std::vector<CalcRec> calculations;
  Boolean rpn = FALSE;
  std::string current;
};
KeptExperiment gKeptExperiment;

bool SameCalculations(const std::vector<CalcRec>& a, const std::vector<CalcRec>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const CalcRec& x, const CalcRec& y) {
    return !std::strcmp(x.shortName, y.shortName) && !std::strcmp(x.longName, y.longName) &&
           !std::strcmp(x.units, y.units) && !std::strcmp(x.expression, y.expression);
  });
}

bool CalculatorAsRead() {
  const KeptExperiment& k = gKeptExperiment;
  return !k.calculator.empty() && SameCalculations(Calculations(), k.calculations) &&
         gCalculatorRpnMode == k.rpn && gCurrentCalculation == k.current;
}

// Writes the kept groups in their places as the writer goes along.
class KeptGroupWriter {
 public:
  // Before the first group of `section`: what stood in the parts before it.
  void Begin(int section) { Emit({section - 1, INT_MAX}); }
  // After a group of `section`: what stood after that many of them.
  void Wrote(int section) { Emit({section, ++written_[section]}); }
  void Finish() { Emit({kSectionCount, INT_MAX}); }

 private:
  void Emit(const GroupPlace& upTo) {
    for (size_t i = 0; i < gKeptGroups.size(); ++i)
      if (!done_[i] && gKeptGroups[i].place <= upTo) {
        done_[i] = true;
        WriteDocBytes(gKeptGroups[i].bytes);
      }
  }
  std::vector<bool> done_ = std::vector<bool>(gKeptGroups.size(), false);
  std::array<int, kSectionCount> written_{};
};

// Writing ----------------------------------------------------------------------

void WriteHeader(const std::string& path) {
  WriteDocRecord(0x0000);
  WriteDocRecord(0x0001, TARNWICK_VERSION);
  WriteDocRecord(0x0003, Cp(path));
  WriteDocRecord(0x0002, int16_t{0});
  WriteDocRecord(kDocEnd);
}

void WriteChannels(KeptGroupWriter& kept) {
  kept.Begin(kChannelSection);
  for (int i = 0; i < kNumChannelRecords; ++i) {
    const ChSetupRec& r = gChSetup[i];
    if (!r.plugIconID) continue;
    WriteDocRecord(0x0100);
    WriteDocRecord(0x0101, static_cast<int16_t>(i));
    WriteDocRecord(0x0102, r.plugIconID);
    if (r.sensorID && i <= 6) {
      char english[kSetupText] = {};
      if (r.channelKind == kDigitalChannel) {
        GetResourceName("SnsD", r.sensorID, english);
        WriteDocRecord(0x0121, english);
        for (int16_t j = 0; j < r.numParams && j < kMaxParams; ++j) {
          WriteDocRecord(0x0122, j);
          WriteDocRecord(0x0123, r.params[j].value);
        }
      } else {
        GetResourceName("SnsA", r.sensorID, english);
        WriteDocRecord(0x0141, english);
        WriteDocRecord(0x0143, r.lowVolts);
        WriteDocRecord(0x0144, r.lowValue);
        WriteDocRecord(0x0145, r.highVolts);
        WriteDocRecord(0x0146, r.highValue);
        WriteDocRecord(0x0147, r.units);
        WriteDocRecord(0x0148, r.measurementName);
        if (i != 6) WriteDocRecord(0x0142, r.sensitivity);
      }
    }
    WriteDocRecord(kDocEnd);
    kept.Wrote(kChannelSection);
  }
}

void WriteExperiment() {
  WriteDocRecord(0x1000);
  WriteDocRecord(0x1002, gUserSamplePeriod);
  WriteDocRecord(0x1003, gRunNumber);
  if (CalculatorAsRead()) WriteDocBytes(gKeptExperiment.calculator);
  else SaveCalculations();
  WriteDocBytes(gKeptExperiment.other);
  WriteDocRecord(kDocEnd);
}

void WriteRuns(KeptGroupWriter& kept) {
  kept.Begin(kRunSection);
  for (const DataSetEntry& e : DataSetList()) {
    std::unique_ptr<DataSet> run(LoadDataSet(e.name.c_str()));
    if (!run) continue;
    run->Save();
    kept.Wrote(kRunSection);
  }
}

// The placement's fields in their written order: the eight positions, then
// the three flags; and the tags a window group and a display group give them.
constexpr int16_t WindowPlacement::*kPlacementPositions[] = {
    &WindowPlacement::left, &WindowPlacement::top,  &WindowPlacement::width, &WindowPlacement::height,
    &WindowPlacement::minX, &WindowPlacement::minY, &WindowPlacement::maxX,  &WindowPlacement::maxY};
constexpr Boolean WindowPlacement::*kPlacementFlags[] = {
    &WindowPlacement::visible, &WindowPlacement::minimized, &WindowPlacement::maximized};
using PlacementTags = std::array<uint16_t, std::size(kPlacementPositions) + std::size(kPlacementFlags)>;
constexpr PlacementTags kWindowPlacementTags = {0x0201, 0x0202, 0x0203, 0x0204, 0x0209, 0x020A,
                                                0x020B, 0x020C, 0x0205, 0x0206, 0x0208};
constexpr PlacementTags kDisplayPlacementTags = {0x0902, 0x0903, 0x0904, 0x0905, 0x0915, 0x0916,
                                                 0x0917, 0x0918, 0x0906, 0x0913, 0x0914};
constexpr size_t kFirstFlag = std::size(kPlacementPositions);

void WritePlacement(const PlacementTags& tags, const WindowPlacement& p) {
  for (size_t i = 0; i < tags.size(); ++i) {
    if (i < kFirstFlag) WriteDocRecord(tags[i], p.*kPlacementPositions[i]);
    else WriteDocRecord(tags[i], p.*kPlacementFlags[i - kFirstFlag]);
  }
}

// False when `tag` is not one of the placement's.
bool ReadPlacement(const PlacementTags& tags, uint16_t tag, const std::string& text, WindowPlacement& p) {
  auto at = std::find(tags.begin(), tags.end(), tag);
  if (at == tags.end()) return false;
  size_t i = static_cast<size_t>(at - tags.begin());
  if (i < kFirstFlag) p.*kPlacementPositions[i] = GetDocShort(text);
  else p.*kPlacementFlags[i - kFirstFlag] = GetDocBoolean(text);
  return true;
}

void WriteWindow(DocWindow& w) {
  WindowPlacement p = w.Placement();
  if (w.IsDisplay()) {
    WriteDocRecord(0x0900, w.DocType());
    WriteDocRecord(0x0901, w.Title());
    WritePlacement(kDisplayPlacementTags, p);
    w.SaveInputs();
    WriteDocRecord(0x09FF);
  } else {
    WriteDocRecord(0x0200, w.DocType());
    WritePlacement(kWindowPlacementTags, p);
  }
  w.Save();
  WriteDocRecord(kDocEnd);
}

class PlainMainWindow : public DocWindow {
 public:
  int16_t DocType() const override { return kMainWindowType; }
};

void WriteDocument(const std::string& target) {
  KeptGroupWriter kept;
  kept.Begin(kHeaderSection);
  WriteHeader(target);
  kept.Wrote(kHeaderSection);
  WriteChannels(kept);
  kept.Begin(kExperimentSection);
  WriteExperiment();
  kept.Wrote(kExperimentSection);
  WriteRuns(kept);
  kept.Begin(kCacheSection);
  if (AnyStoredCache()) {
    WriteDocRecord(0x2000);
    WriteDataCaches();
    WriteDocRecord(kDocEnd);
    kept.Wrote(kCacheSection);
  }
  kept.Begin(kKeyboardSection);
  if (gKeyboardSampling) {
    WriteDocRecord(0x0700);
    WriteDocRecord(0x0701, gKeyboardName);
    WriteDocRecord(0x0702, gKeyboardUnits);
    WriteKeyboardCaches();
    WriteDocRecord(kDocEnd);
    kept.Wrote(kKeyboardSection);
  }
  kept.Begin(kWindowSection);
  PlainMainWindow plain;
  DocWindow* main = gDocumentHost.mainWindow ? gDocumentHost.mainWindow() : nullptr;
  WriteWindow(main ? *main : plain);
  kept.Wrote(kWindowSection);
  std::vector<DocWindow*> children;
  if (gDocumentHost.childWindows) children = gDocumentHost.childWindows();
  // The document always holds the setup window, with the sampling options.
  bool setup = false;
  for (DocWindow* w : children) setup |= w && w->DocType() == kSetupWindowType;
  if (!setup) children.push_back(SetupWindow());
  for (DocWindow* w : children) {
    if (!w) continue;
    WriteWindow(*w);
    kept.Wrote(kWindowSection);
  }
  kept.Finish();
  WriteDocRecord(kDocEnd);
}

// Writes the experiment into `file` (open for writing, taken over), with
// `target` as its path in the header: true when all of it was written.
bool WriteDocumentFile(DocFile* file, const std::string& target) {
  DocSession session(file);
  WriteDocument(target);
  return session.file->Close();
}

// The experiment into `path`, a file made private already by its creator:
// written where it is, never through a second name.
bool WriteBackup(const std::string& path) {
  int error = 0;
  DocFile* file = DocFile::OpenExistingForWriting(path, error);
  if (!file) {
    FileErrorAlert(20602, static_cast<int16_t>(error));
    return false;
  }
  return WriteDocumentFile(file, path);
}

// Saves the experiment to `target` through "TWTemp.TWX" beside it: 0, 1
// (not written; the old file untouched) or 20604 (not replaced).
int16_t SaveTo(const std::string& target) {
  fs::path dir = fs::path(target).parent_path();
  if (dir.empty()) dir = ".";
  fs::path temp = dir / Cp1252ToUtf8(LoadResourceString(12837));  // "TWTemp.TWX"
  int error = 0;
  DocFile* file = DocFile::OpenForWriting(temp.string(), error);
  if (!file) {
    FileErrorAlert(20602, static_cast<int16_t>(error));
    return 1;
  }
  if (!WriteDocumentFile(file, target)) {
    std::remove(temp.c_str());
    return 1;
  }
  // rename() replaces the old document in one step: a crash leaves the
  // old or the new one, never neither.
  std::error_code ec;
  fs::rename(temp, target, ec);
  if (ec) {
    FileErrorAlert(20614, FileErrorCode(ec.value()));
    return 20604;
  }
  return 0;
}

// Reading ----------------------------------------------------------------------

int MajorVersion(const std::string& version) { return std::atoi(version.c_str()); }

void ReadHeader() {
  std::string text;
  for (uint16_t tag; (tag = ReadDocRecord(text)) != kDocEnd;) {
    if (tag == 0x0001) {
      int stored = MajorVersion(text), running = MajorVersion(TARNWICK_VERSION);
      if (stored > running) ErrorAlert(214, 21405);
      if (stored < running) ErrorAlert(214, 21404);
    } else if (tag == 0x0002 && GetDocShort(text) != 0) {
      ErrorAlert(214, 21406);
    }
  }
}

// A sensor the catalogue lacks: alert 305, then the chooser on the channel.
void UnknownSensor(int index, const std::string& name) {
  ErrorAlert(305, name.c_str());
  RemoveSensor(index);
  if (gDocumentHost.chooseSensor) gDocumentHost.chooseSensor(index);
}

void PlugDigital(int index, const std::string& name) {
  ChSetupRec& r = gChSetup[index];
  r.ClearSensor();
  int16_t found = GetDigitalSensorResource(name.c_str(), r);
  if (!found) {
    UnknownSensor(index, name);
    return;
  }
  if (!r.plugIconID) r.plugIconID = found == gMotionSensorID ? kMotionPlugIcon : kStandardPlugIcon;
  for (int k = 1; k < r.numChannels; ++k) {
    if (index + k >= kFirstAnalogRecord) {  // the sensor does not fit here
      RemoveSensor(index);
      return;
    }
    gChSetup[index + k].plugIconID = r.extraPlugIcons[std::min(k - 1, 2)];
  }
}

void ReadChannel() {
  std::string text;
  ChSetupRec* r = nullptr;
  int index = -1;
  int16_t param = 0;
  for (uint16_t tag; (tag = ReadDocRecord(text)) != kDocEnd;) {
    if (tag == 0x0101) {
      int16_t i = GetDocShort(text);
      r = i >= 0 && i < kNumChannelRecords ? &gChSetup[i] : nullptr;
      index = r ? i : -1;
      continue;
    }
    if (!r) continue;
    bool digital = r->channelKind == kDigitalChannel, analog = !digital && index <= 6;
    switch (tag) {
      case 0x0102: {
        int16_t icon = GetDocShort(text);
        if (icon == kStandardPlugIcon || icon == kMotionPlugIcon) r->plugIconID = icon;
        break;
      }
      case 0x0121:
        if (digital) PlugDigital(index, text);
        break;
      case 0x0122:
        param = GetDocShort(text);
        break;
      case 0x0123:
        if (param >= 0 && param < r->numParams && param < kMaxParams) r->params[param].value = GetDocDouble(text);
        break;
      case 0x0141:
        if (!analog) break;
        r->ClearSensor();
        if (GetAnalogSensorResource(text.c_str(), *r)) {
          if (index == 6) r->sensitivity = 1;
          if (!r->plugIconID) r->plugIconID = kStandardPlugIcon;
        } else {
          UnknownSensor(index, text);
        }
        break;
      case 0x0142: {
        if (!analog || !r->sensorID) break;
        int16_t stored = GetDocShort(text);
        int16_t s = stored == 3 || stored == 100 ? 100 : stored == 2 || stored == 10 ? 10 : 1;
        int16_t most = gSignalInterface ? gSignalInterface->MaxGain(static_cast<uint8_t>(index)) : s;
        if (s > most) {
          ErrorAlert(214, 21408);
          s = std::max<int16_t>(most, 1);
        }
        r->sensitivity = s;
        break;
      }
      case 0x0143: r->lowVolts = GetDocDouble(text); break;
      case 0x0144: r->lowValue = GetDocDouble(text); break;
      case 0x0145: r->highVolts = GetDocDouble(text); break;
      case 0x0146:
        r->highValue = GetDocDouble(text);
        r->slope = CalibrationSlope(r->lowVolts, r->lowValue, r->highVolts, r->highValue);
        break;
      case 0x0147: GetDocValue(text, r->units, sizeof r->units); break;
      case 0x0148: {
        std::string name;
        for (char c : text)
          if (c != ' ') name += c;
        GetDocValue(name, r->measurementName, sizeof r->measurementName);
        break;
      }
      default:
        break;
    }
  }
  if (!r || !gSignalInterface) return;
  SignalInterface& box = *gSignalInterface;
  if (r->channelKind == kDigitalChannel && r->plugIconID && box.GetIconID(static_cast<uint8_t>(index)) == 0) {
    ErrorAlert(214, 21407);
    RemoveSensor(index);
  } else if (index == 7 && r->plugIconID && !box.HasAnalogOutput()) {
    ErrorAlert(214, 21410);
    RemoveSensor(index);
  } else if (index == 8 && r->plugIconID && !box.HasCurrentMeasure()) {
    ErrorAlert(214, 21412);
    RemoveSensor(index);
  }
}

void ReadExperiment() {
  std::string text;
  for (uint16_t tag; (tag = ReadDocRecord(text)) != kDocEnd;) {
    std::string& kept = (tag >> 8) == 0x06 ? gKeptExperiment.calculator : gKeptExperiment.other;
    if (tag != 0x1002 && tag != 0x1003) kept += LastDocLine() + '\r';
    if (tag == 0x1002) {
      gUserSamplePeriod = std::max<uint32_t>(1, GetDocUnsigned(text));
      uint32_t fastest = gSignalInterface ? gSignalInterface->MinSamplePeriod(1) : 0;
      if (gUserSamplePeriod < fastest) {
        ErrorAlert(214, 21409);
        gUserSamplePeriod = fastest;
      }
    } else if (tag == 0x1003) {
      gRunNumber = std::max<int16_t>(0, GetDocShort(text));
    } else if (tag != 0x1001) {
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
      case 0x0801: name = text; break;
      case 0x0804: run = std::max<int16_t>(0, GetDocShort(text)); break;
      case 0x0802: {
        long bytes = GetDocLong(text);
        data.reset(NewDataSet(name.c_str(), run, nullptr, bytes < 0 ? 0 : bytes));
        if (!data) return false;
        break;
      }
      case 0x0803: case 0x0805: case 0x0810: {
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
    ErrorAlert(203, 20302);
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
    if (tag == 0x2000) {
      name = text;
    } else if (tag == 0x2001) {
      last = ReadCache(kCacheStored, name, GetDocLong(text));
      if (!last) return false;
    } else if (tag == 0x2002 && last) {
      last->SetLongName(text.c_str());
    } else if (tag == 0x2003 && last) {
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
      case 0x0701: GetDocValue(text, gKeyboardName, sizeof gKeyboardName); break;
      case 0x0702: GetDocValue(text, gKeyboardUnits, sizeof gKeyboardUnits); break;
      case 0x0705: name = text; break;
      case 0x0703: older = GetDocLong(text); name.clear(); break;
      case 0x0704: {
        long count = older >= 0 ? older : GetDocLong(text);
        older = -1;
        if (!ReadCache(kCacheKeyboard, name, count)) return false;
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
    } else if (tag == 0x0205 && type == 800 && p.visible && gSignalInterface &&
               !gSignalInterface->HasAnalogOutput()) {
      ErrorAlert(214, 21410);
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
  while ((tag = ReadDocRecord(text)) != kDocEnd && tag != 0x09FF) {
    if (tag == 0x0901) w->SetTitle(text);
    else if (!ReadPlacement(kDisplayPlacementTags, tag, text, p)) w->OpenInputs(tag, text);
  }
  if (tag == 0x09FF) {
    w->Open(tag, text);
    while ((tag = ReadDocRecord(text)) != kDocEnd) w->Open(tag, text);
  }
  w->Open(kDocEnd, "");
  ClampPlacement(p);
  w->ApplyPlacement(p, state.restored++ > 0);
}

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
    DocWindow* window = tag == 0x0200 ? WindowOfType(type) : nullptr;
    if (tag == 0x0200 && !window && type != kMainWindowType) {
      ok = KeepGroup(LastDocLine(), state.place);
    } else if (tag == 0x0900 && !(gDocumentHost.displayBuilt && gDocumentHost.displayBuilt(type))) {
      ok = KeepGroup(LastDocLine(), state.place);
    } else {
      switch (tag) {
        case 0x0000: ReadHeader(); state.Read(kHeaderSection); break;
        case 0x0100: ReadChannel(); state.Read(kChannelSection); break;
        case 0x0200: ReadWindow(window, type, state); state.Read(kWindowSection); break;
        case 0x0700: ok = ReadKeyboard(); state.Read(kKeyboardSection); break;
        case 0x0800: ok = ReadRun(); state.Read(kRunSection); break;
        case 0x0900: ReadDisplay(type, state); state.Read(kWindowSection); break;
        case 0x1000: ReadExperiment(); state.Read(kExperimentSection); break;
        case 0x2000: ok = ReadCaches(); state.Read(kCacheSection); break;
        default: ok = KeepGroup(LastDocLine(), state.place); break;
      }
    }
    if (!ok || CurrentDocFile()->Failed()) return false;
  }
}

// The experiment back to nothing, the name kept.
void ClearExperiment() {
  CloseExperiment();
  if (gDocumentHost.resetWindows) gDocumentHost.resetWindows();
  ResetChannelSetup();
  Calculations().clear();
  gCalculatorRpnMode = FALSE;
  gCurrentCalculation.clear();
  gSetupRecords = SetupRecords{};
  gKeptGroups.clear();
  gKeptExperiment = KeptExperiment{};
}

// Reads `path` into a cleared experiment; 0, the open error, or 1.
// `path` opened for reading, or nullptr (alerted) with the error to return.
DocFile* OpenSource(const std::string& path, int16_t& result) {
  int error = 0;
  DocFile* file = DocFile::OpenForReading(path, error);
  if (!file) {
    FileErrorAlert(20601, static_cast<int16_t>(error));
    result = static_cast<int16_t>(error ? error : 1);
  }
  return file;
}

// The experiment becomes what `file` (taken over) holds: 0 when all of it was read.
int16_t ReadFrom(DocFile* file, const std::string& path) {
  ClearExperiment();
  DocSession session(file);
  std::string title = LoadResourceString(13401) + Cp(fs::path(path).filename().string());
  ProgressDisplay(kProgressBegin, file->Remaining(), title.c_str());
  bool whole = ReadDocument();
  ProgressDisplay(kProgressEnd, 0, nullptr);
  return whole ? 0 : 1;
}

// No file behind the document: the default name, nothing to revert to.
void BecomeUntitled(Boolean dirty) {
  std::snprintf(gDocName, sizeof gDocName, "%s", DefaultName().c_str());
  gDocDirty = dirty;
  gCanRevert = FALSE;
  Named();
}

// The document is the file at `path`, as just saved or opened. A directory
// or name too long for gDocPath or gDocName leaves it untitled instead: a
// cut one would name another file for the next save or revert.
void BecomeFile(const std::string& path) {
  fs::path p(path);
  std::string dir = p.parent_path().string(), name = p.filename().string();
  if (dir.size() >= sizeof gDocPath || name.size() >= sizeof gDocName) {
    BecomeUntitled(FALSE);
    return;
  }
  std::snprintf(gDocPath, sizeof gDocPath, "%s", dir.c_str());
  std::snprintf(gDocName, sizeof gDocName, "%s", name.c_str());
  gDocDirty = FALSE;
  gCanRevert = TRUE;
  Named();
}

// Alerts while an experiment is put back as it was are not the user's news.
struct QuietAlerts {
  AlertSink* saved = GetAlertSink();
  QuietAlerts() { SetAlertSink(nullptr); }
  ~QuietAlerts() { SetAlertSink(saved); }
};

}  // namespace

std::string DocumentPath() { return (fs::path(gDocPath) / gDocName).string(); }

bool DocumentIsUntitled() { return gDocName == DefaultName(); }

// Asks about unsaved changes: true once they are saved or the user drops
// them, false when the user cancels or the save fails.
static bool ChangesSavedOrDropped() {
  if (!gDocDirty) return true;
  std::string name = Cp(gDocName);
  switch (ErrorAlert(301, name.c_str())) {
    case 1:
      return SaveDocument(FALSE, nullptr) == 0;
    case 3:
      return true;
    default:
      return false;
  }
}

int16_t NewDocument(Boolean ask) {
  if (ask && !ChangesSavedOrDropped()) return 2;
  ClearExperiment();
  BecomeUntitled(FALSE);
  return 0;
}

int16_t SaveDocument(Boolean saveAs, const char* path) {
  std::string target;
  if (path) {
    target = path;
  } else {
    bool readOnly = access(DocumentPath().c_str(), F_OK) == 0 && access(DocumentPath().c_str(), W_OK) != 0;
    if (saveAs || DocumentIsUntitled() || readOnly) {
      target = gDocumentHost.chooseFile ? gDocumentHost.chooseFile(true) : std::string();
      if (target.empty()) return 1;
    } else {
      target = DocumentPath();
    }
  }
  int16_t result = SaveTo(target);
  if (result != 0 || path) return result;
  BecomeFile(target);
  return 0;
}

int16_t OpenDocument(Boolean ask, const char* path) {
  std::string source;
  if (ask) {
    if (!ChangesSavedOrDropped()) return 0;
    source = gDocumentHost.chooseFile ? gDocumentHost.chooseFile(false) : std::string();
    if (source.empty()) return 0;
  } else {
    if (!path) return 0;
    source = path;
  }
  // A file that cannot be opened leaves the experiment as it is.
  int16_t result = 0;
  DocFile* file = OpenSource(source, result);
  if (!file) return result;
  // The experiment as it is, to come back to if the document is damaged.
  int error = 0;
  uint16_t number = CreateTempFile("TWB", error);
  std::string backup = number ? TempFileName("TWB", number) : std::string();
  bool saved;
  {
    QuietAlerts quiet;
    saved = !backup.empty() && WriteBackup(backup);
  }
  Boolean wasDirty = gDocDirty;
  result = ReadFrom(file, source);
  if (result != 0) {
    bool restored = false;
    if (saved) {
      QuietAlerts quiet;
      int16_t failed = 0;
      if (DocFile* back = OpenSource(backup, failed)) restored = ReadFrom(back, backup) == 0;
    }
    if (restored) {
      gDocDirty = wasDirty;
      Named();
    } else {
      // The old experiment is gone and what was read is partial: it must
      // not pass for the old file, or a save would overwrite that file.
      BecomeUntitled(TRUE);
    }
  } else {
    BecomeFile(source);
  }
  if (!backup.empty()) std::remove(backup.c_str());
  return result;
}

int16_t RevertDocument() {
  if (gDocDirty) {
    std::string name = Cp(gDocName);
    if (ErrorAlert(306, name.c_str()) == 2) return 0;
  }
  std::string path = DocumentPath();
  return OpenDocument(FALSE, path.c_str());
}

void ResetDocumentState() {
  gDocumentHost = DocumentHost{};
  std::snprintf(gDocName, sizeof gDocName, "%s", DefaultName().c_str());
  gCanRevert = FALSE;
  gSetupRecords = SetupRecords{};
  gKeptGroups.clear();
  gKeptExperiment = KeptExperiment{};
}
