#include "document/document_parts.h"

#include <algorithm>
#include <cstring>

#include "calc/calculations.h"
#include "drivers/signal_interface.h"
#include "setup/setup_globals.h"
#include "shell/alerts.h"
#include "shell/strings.h"
#include "shell/text_encoding.h"
#include "resource_ids.h"

namespace doc {

namespace {
void OnReadFailure() { FileErrorAlert(kMsgReadDocumentFailed, kMsgReadCountMismatch); }
void OnWriteFailure() { FileErrorAlert(kMsgWriteDocumentFailed, kMsgWriteCountMismatch); }

// The notes' text and picture are blocks inside their records.
constexpr DocBlockRule kBlockRules[] = {{0x0501, 0x0502, false}, {0x0509, 0x050A, true}};
// A kept group larger than this is no document's.
constexpr size_t kKeptGroupLimit = size_t{64} << 20;

bool SameCalculations(const std::vector<CalcRec>& a, const std::vector<CalcRec>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const CalcRec& x, const CalcRec& y) {
    return !std::strcmp(x.shortName, y.shortName) && !std::strcmp(x.longName, y.longName) &&
           !std::strcmp(x.units, y.units) && !std::strcmp(x.expression, y.expression);
  });
}

// The placement's fields in their written order: the eight positions, then
// the three flags.
constexpr int16_t WindowPlacement::*kPlacementPositions[] = {
    &WindowPlacement::left, &WindowPlacement::top,  &WindowPlacement::width, &WindowPlacement::height,
    &WindowPlacement::minX, &WindowPlacement::minY, &WindowPlacement::maxX,  &WindowPlacement::maxY};
constexpr Boolean WindowPlacement::*kPlacementFlags[] = {
    &WindowPlacement::visible, &WindowPlacement::minimized, &WindowPlacement::maximized};
constexpr size_t kFirstFlag = std::size(kPlacementPositions);
static_assert(std::tuple_size_v<PlacementTags> == std::size(kPlacementPositions) + std::size(kPlacementFlags));
}  // namespace

const PlacementTags kWindowPlacementTags = {kTagWindowLeft, kTagWindowTop, kTagWindowWidth,
                                            kTagWindowHeight, kTagWindowMinX, kTagWindowMinY,
                                            kTagWindowMaxX, kTagWindowMaxY, kTagWindowVisible,
                                            kTagWindowMinimized, kTagWindowMaximized};
const PlacementTags kDisplayPlacementTags = {kTagDisplayLeft, kTagDisplayTop, kTagDisplayWidth,
                                             kTagDisplayHeight, kTagDisplayMinX, kTagDisplayMinY,
                                             kTagDisplayMaxX, kTagDisplayMaxY, kTagDisplayVisible,
                                             kTagDisplayMinimized, kTagDisplayMaximized};

void SetupRecords::Save() { SaveSamplingOptions(); }
void SetupRecords::Open(uint16_t tag, const std::string& text) {
  OpenSamplingOption(tag, text, gSignalInterface);
}
SetupRecords gSetupRecords;

DocWindow* SetupWindow() {
  DocWindow* w = gDocumentHost.panelWindow ? gDocumentHost.panelWindow(kSetupWindowType) : nullptr;
  return w ? w : &gSetupRecords;
}

std::string DefaultName() { return Cp1252ToUtf8(LoadResourceString(kMsgUntitledDocument)); }
std::string Cp(const std::string& utf8) { return Utf8ToCp1252(utf8).value_or(utf8); }

void Named() {
  if (gDocumentHost.documentNamed) gDocumentHost.documentNamed();
}

DocSession::DocSession(DocFile* f) : file(f) {
  SetDocFailureHandler(OnReadFailure, OnWriteFailure);
  SetDocFile(f);
}
DocSession::~DocSession() { SetDocFile(nullptr); }

void SkipGroup() {
  std::string text;
  while (ReadDocRecord(text) != kDocEnd) {
  }
}

std::vector<KeptGroup> gKeptGroups;

bool KeepGroup(const std::string& line, const GroupPlace& place) {
  KeptGroup kept{place, line + '\r'};
  if (!ReadDocGroupBytes(kept.bytes, kBlockRules, std::size(kBlockRules), kKeptGroupLimit)) return false;
  gKeptGroups.push_back(std::move(kept));
  return true;
}

KeptExperiment gKeptExperiment;

bool CalculatorAsRead() {
  const KeptExperiment& k = gKeptExperiment;
  return !k.calculator.empty() && SameCalculations(Calculations(), k.calculations) &&
         gCalculatorRpnMode == k.rpn && gCurrentCalculation == k.current;
}

void KeptGroupWriter::Emit(const GroupPlace& upTo) {
  for (size_t i = 0; i < gKeptGroups.size(); ++i)
    if (!done_[i] && gKeptGroups[i].place <= upTo) {
      done_[i] = true;
      WriteDocBytes(gKeptGroups[i].bytes);
    }
}

void WritePlacement(const PlacementTags& tags, const WindowPlacement& p) {
  for (size_t i = 0; i < tags.size(); ++i) {
    if (i < kFirstFlag) WriteDocRecord(tags[i], p.*kPlacementPositions[i]);
    else WriteDocRecord(tags[i], p.*kPlacementFlags[i - kFirstFlag]);
  }
}

bool ReadPlacement(const PlacementTags& tags, uint16_t tag, const std::string& text, WindowPlacement& p) {
  auto at = std::find(tags.begin(), tags.end(), tag);
  if (at == tags.end()) return false;
  size_t i = static_cast<size_t>(at - tags.begin());
  if (i < kFirstFlag) p.*kPlacementPositions[i] = GetDocShort(text);
  else p.*kPlacementFlags[i - kFirstFlag] = GetDocBoolean(text);
  return true;
}

}  // namespace doc
