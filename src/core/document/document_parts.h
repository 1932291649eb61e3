// What the document's writer, readers and open session share: the session
// over one document file, the groups kept as read, window placements and
// the setup window's records. Private to src/core/document.
#pragma once

#include <array>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "records/doc_records.h"
#include "setup/calc_rec.h"

namespace doc {

constexpr int16_t kMainWindowType = 777, kSetupWindowType = 850;

// The setup window's records (the sampling options) while no setup window
// is built to keep them.
class SetupRecords : public DocWindow {
 public:
  int16_t DocType() const override { return kSetupWindowType; }
  WindowPlacement Placement() const override { return placement_; }
  void ApplyPlacement(const WindowPlacement& p, bool) override { placement_ = p; }
  void Save() override;
  void Open(uint16_t tag, const std::string& text) override;

 private:
  WindowPlacement placement_;
};
extern SetupRecords gSetupRecords;
DocWindow* SetupWindow();

std::string DefaultName();  // "sntítulo.TWX", UTF-8
std::string Cp(const std::string& utf8);
// The window side hears of the document's new name.
void Named();

// Opens `f` as the document file for the primitives.
struct DocSession {
  std::unique_ptr<DocFile> file;
  explicit DocSession(DocFile* f);
  ~DocSession();
  bool Failed() const { return file->Failed(); }
};

// Reads and forgets the records up to the group's end.
void SkipGroup();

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
extern std::vector<KeptGroup> gKeptGroups;
// The group whose opener `line` was just read, kept.
bool KeepGroup(const std::string& line, const GroupPlace& place);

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
extern KeptExperiment gKeptExperiment;
bool CalculatorAsRead();

// Writes the kept groups in their places as the writer goes along.
class KeptGroupWriter {
 public:
  // Before the first group of `section`: what stood in the parts before it.
  void Begin(int section) { Emit({section - 1, INT_MAX}); }
  // After a group of `section`: what stood after that many of them.
  void Wrote(int section) { Emit({section, ++written_[section]}); }
  void Finish() { Emit({kSectionCount, INT_MAX}); }

 private:
  void Emit(const GroupPlace& upTo);
  std::vector<bool> done_ = std::vector<bool>(gKeptGroups.size(), false);
  std::array<int, kSectionCount> written_{};
};

// The tags a window group and a display group give a placement's fields.
using PlacementTags = std::array<uint16_t, 11>;
extern const PlacementTags kWindowPlacementTags, kDisplayPlacementTags;
void WritePlacement(const PlacementTags& tags, const WindowPlacement& p);
// False when `tag` is not one of the placement's.
bool ReadPlacement(const PlacementTags& tags, uint16_t tag, const std::string& text, WindowPlacement& p);

// The writer: the experiment into `file` (open for writing, taken over),
// with `target` as its path in the header; true when all of it was written.
bool WriteDocumentFile(DocFile* file, const std::string& target);
// The experiment into `path`, a private file made already: written in place.
bool WriteBackup(const std::string& path);
// Saves to `target` through "TWTemp.TWX" beside it: 0, 1 (not written; the
// old file untouched) or 20604 (not replaced).
int16_t SaveTo(const std::string& target);

// The readers: the groups of an open document file, true when it was whole;
// a channel group.
bool ReadDocument();
void ReadChannel();

}  // namespace doc
