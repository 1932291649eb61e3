// The experiment document: new, save (through a temporary file and an
// atomic replace), open (all or nothing: a document that fails half-way
// leaves the experiment as it was) and revert, with the groups in their
// file order. Windows and data classes write and read their own records
// through the document primitives (records/doc_records.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shell/boolean.h"

// Where a window stands: its client area in its normal position, and its
// state. Unset positions are -1.
struct WindowPlacement {
  int16_t left = -1, top = -1, width = -1, height = -1;
  int16_t minX = -1, minY = -1, maxX = -1, maxY = -1;
  Boolean visible = FALSE, minimized = FALSE, maximized = FALSE;
};

// A window that travels in the document: the main window (777), the panel
// windows (800 signal generator, 820 notes, 850 setup, 900 calculator) and
// the displays (500 digits, 510 meter, 520 scope, 540 table, 570 graph,
// 590 spectrum).
class DocWindow {
 public:
  virtual ~DocWindow() = default;
  virtual int16_t DocType() const = 0;
  bool IsDisplay() const { return DocType() >= 500 && DocType() < 700; }
  virtual std::string Title() const { return {}; }  // Windows-1252
  virtual void SetTitle(const std::string&) {}
  virtual WindowPlacement Placement() const { return {}; }
  // `behind`: a window restored after the first goes behind the others.
  virtual void ApplyPlacement(const WindowPlacement&, bool behind) {}
  // The window's own records, inside its group.
  virtual void Save() {}
  virtual void Open(uint16_t tag, const std::string& text) {}
  // A display's input selection (0907 to 0912, 0C0D), read before 09FF.
  virtual void SaveInputs() {}
  virtual void OpenInputs(uint16_t tag, const std::string& text) {}
};

// What the window side does for the document.
struct DocumentHost {
  std::function<DocWindow*()> mainWindow;
  // The panel windows and displays, the top of the Z order first.
  std::function<std::vector<DocWindow*>()> childWindows;
  // One of the fixed panel windows, or nullptr when it is not built (its
  // group is then kept as read and written back in its place).
  std::function<DocWindow*(int16_t type)> panelWindow;
  // The display kinds this build makes: the groups of the others are kept
  // as they were read and written back in their place.
  std::function<bool(int16_t type)> displayBuilt;
  // A new display of a kind built; nullptr when making it failed (the host
  // alerts that, and the group is passed over).
  std::function<DocWindow*(int16_t type)> newDisplay;
  // A new experiment: every window back to its defaults, displays closed.
  std::function<void()> resetWindows;
  // The document's name or state changed (titles, "Revertir").
  std::function<void()> documentNamed;
  // The file dialogs: the chosen path (UTF-8), or "" when cancelled.
  std::function<std::string(bool forSaving)> chooseFile;
  // A document names a sensor the catalogue lacks: the chooser on channel
  // `index`, which plugs what the user picks.
  std::function<void(int index)> chooseSensor;
};
extern DocumentHost gDocumentHost;

// The current document's file name (UTF-8, as the file system has it);
// gDocPath holds its directory.
extern char gDocName[256];
extern Boolean gCanRevert;
std::string DocumentPath();
// Alert 301 about the unsaved changes of the document open now, named by
// its file: 1 save, 3 drop them, anything else cancel.
int16_t AskAboutChanges();
bool DocumentIsUntitled();

// 0, or 2 when the user cancelled at the save question.
int16_t NewDocument(Boolean ask);
// `path` given: saved there, the current name unchanged. 0 on success, 1
// when cancelled or failed, 20604 when the old document could not be
// replaced.
int16_t SaveDocument(Boolean saveAs, const char* path);
// 0 on success or cancel; the system's error code when the file cannot be
// opened; 1 when it failed part-way (the experiment is then as before).
int16_t OpenDocument(Boolean ask, const char* path);
// "Revertir": the document again from its file, after the user agreed.
int16_t RevertDocument();

// Tests: the default name, no host.
void ResetDocumentState();
