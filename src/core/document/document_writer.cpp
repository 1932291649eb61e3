#include <cstdio>
#include <filesystem>

#include "calc/calculations.h"
#include "data/data_cache.h"
#include "data/data_set.h"
#include "document/document_parts.h"
#include "platform/temp_files.h"
#include "setup/ch_setup.h"
#include "setup/sensor_catalogue.h"
#include "setup/setup_globals.h"
#include "shell/alerts.h"
#include "shell/strings.h"
#include "shell/text_encoding.h"
#include "resource_ids.h"

namespace fs = std::filesystem;

namespace doc {

namespace {

void WriteHeader(const std::string& path) {
  WriteDocRecord(kTagHeader);
  WriteDocRecord(kTagVersion, TARNWICK_VERSION);
  WriteDocRecord(kTagSavedPath, Cp(path));
  WriteDocRecord(kTagScript, int16_t{0});
  WriteDocRecord(kDocEnd);
}

void WriteChannels(KeptGroupWriter& kept) {
  kept.Begin(kChannelSection);
  for (int i = 0; i < kNumChannelRecords; ++i) {
    const ChSetupRec& r = gChSetup[i];
    if (!r.plugIconID) continue;
    WriteDocRecord(kTagChannel);
    WriteDocRecord(kTagChannelIndex, static_cast<int16_t>(i));
    WriteDocRecord(kTagPlugIcon, r.plugIconID);
    if (r.sensorID && i <= 6) {
      char english[kSetupText] = {};
      if (r.channelKind == kDigitalChannel) {
        GetResourceName("SnsD", r.sensorID, english);
        WriteDocRecord(kTagDigitalSensor, english);
        for (int16_t j = 0; j < r.numParams && j < kMaxParams; ++j) {
          WriteDocRecord(kTagSensorParamIndex, j);
          WriteDocRecord(kTagSensorParamValue, r.params[j].value);
        }
      } else {
        GetResourceName("SnsA", r.sensorID, english);
        WriteDocRecord(kTagAnalogSensor, english);
        WriteDocRecord(kTagLowVolts, r.lowVolts);
        WriteDocRecord(kTagLowValue, r.lowValue);
        WriteDocRecord(kTagHighVolts, r.highVolts);
        WriteDocRecord(kTagHighValue, r.highValue);
        WriteDocRecord(kTagUnits, r.units);
        WriteDocRecord(kTagMeasurementName, r.measurementName);
        if (i != 6) WriteDocRecord(kTagSensitivity, r.sensitivity);
      }
    }
    WriteDocRecord(kDocEnd);
    kept.Wrote(kChannelSection);
  }
}

void WriteExperiment() {
  WriteDocRecord(kTagExperiment);
  WriteDocRecord(kTagSamplePeriod, gUserSamplePeriod);
  WriteDocRecord(kTagRunCounter, gRunNumber);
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

void WriteWindow(DocWindow& w) {
  WindowPlacement p = w.Placement();
  if (w.IsDisplay()) {
    WriteDocRecord(kTagDisplay, w.DocType());
    WriteDocRecord(kTagDisplayTitle, w.Title());
    WritePlacement(kDisplayPlacementTags, p);
    w.SaveInputs();
    WriteDocRecord(kTagDisplayCommonEnd);
  } else {
    WriteDocRecord(kTagWindow, w.DocType());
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
    WriteDocRecord(kTagCaches);
    WriteDataCaches();
    WriteDocRecord(kDocEnd);
    kept.Wrote(kCacheSection);
  }
  kept.Begin(kKeyboardSection);
  if (gKeyboardSampling) {
    WriteDocRecord(kTagKeyboard);
    WriteDocRecord(kTagKeyboardName, gKeyboardName);
    WriteDocRecord(kTagKeyboardUnits, gKeyboardUnits);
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

}  // namespace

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
    FileErrorAlert(kMsgCreateDocumentFailed, static_cast<int16_t>(error));
    return false;
  }
  return WriteDocumentFile(file, path);
}

// Saves the experiment to `target` through "TWTemp.TWX" beside it: 0, 1
// (not written; the old file untouched) or 20604 (not replaced).
int16_t SaveTo(const std::string& target) {
  fs::path dir = fs::path(target).parent_path();
  if (dir.empty()) dir = ".";
  fs::path temp = dir / Cp1252ToUtf8(LoadResourceString(kMsgTemporaryDocument));  // "TWTemp.TWX"
  int error = 0;
  DocFile* file = DocFile::OpenForWriting(temp.string(), error);
  if (!file) {
    FileErrorAlert(kMsgCreateDocumentFailed, static_cast<int16_t>(error));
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
    FileErrorAlert(kMsgTempRenameFailed, FileErrorCode(ec.value()));
    return 20604;
  }
  return 0;
}

}  // namespace doc
