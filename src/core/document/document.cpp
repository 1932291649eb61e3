#include "document/document.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "acquisition/run.h"
#include "calc/calculations.h"
#include "document/document_parts.h"
#include "platform/temp_files.h"
#include "setup/channel_rules.h"
#include "setup/setup_globals.h"
#include "shell/alerts.h"
#include "shell/app_state.h"
#include "shell/progress.h"
#include "shell/strings.h"
#include "resource_ids.h"

DocumentHost gDocumentHost;
char gDocName[256] = {};
Boolean gCanRevert = FALSE;

using namespace doc;
namespace fs = std::filesystem;

namespace {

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
    FileErrorAlert(kMsgOpenDocumentFailed, static_cast<int16_t>(error));
    result = static_cast<int16_t>(error ? error : 1);
  }
  return file;
}

// The experiment becomes what `file` (taken over) holds: 0 when all of it was read.
int16_t ReadFrom(DocFile* file, const std::string& path) {
  ClearExperiment();
  DocSession session(file);
  std::string title = LoadResourceString(kMsgOpeningPrefix) + Cp(fs::path(path).filename().string());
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
int16_t AskAboutChanges() {
  std::string name = gDocName[0] ? Cp(gDocName) : LoadResourceString(kMsgUntitledDocument);
  return ErrorAlert(kDlgAlertSaveChanges, name.c_str());
}

static bool ChangesSavedOrDropped() {
  if (!gDocDirty) return true;
  switch (AskAboutChanges()) {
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
    if (ErrorAlert(kDlgAlertDiscardChanges, name.c_str()) == 2) return 0;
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
