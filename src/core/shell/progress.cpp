#include "shell/progress.h"

#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "shell/ui_seams.h"

namespace {

// Pending messages run on a clock, not at every report: a save reports
// once per record, and pumping the window system that often costs far
// more than the save itself.
constexpr uint32_t kPumpInterval = 100;  // ms
// Reading the clock costs more than reporting a record: it is read every
// so many reports, or at once when a report moves by a hundredth or more.
constexpr int kReportsPerClockRead = 32;

struct ProgressState {
  bool active = false;
  uint32_t startTime = 0;
  uint32_t lastDraw = 0;
  uint32_t lastPump = 0;
  int32_t total = 0;
  int32_t lastRemaining = 0;
  int32_t clockRemaining = 0;  // at the last clock read
  int unclocked = 0;           // reports since then
  int percent = 0;
  bool windowOpen = false;
  bool windowFailed = false;
  std::string text;  // the operation's own, for reports that give none
};
ProgressState gProgressState;

struct CursorState {
  bool active = false;
  int16_t first = 0, last = 0, current = 0;
  uint32_t lastFrame = 0;
};
CursorState gCursorState;

}  // namespace

void ProgressDisplay(int16_t kind, int32_t remaining, const char* text) {
  ProgressState& s = gProgressState;
  if (kind == kProgressReport && s.active && ++s.unclocked < kReportsPerClockRead &&
      std::llabs(static_cast<int64_t>(s.clockRemaining) - remaining) * 100 < s.total)
    return;
  uint32_t now = TickCount();
  switch (kind) {
    case kProgressBegin:
      if (s.windowOpen) Progress().CloseProgressWindow();
      s = ProgressState{};
      s.active = true;
      s.startTime = s.lastDraw = s.lastPump = now;
      s.total = remaining;
      s.lastRemaining = s.clockRemaining = remaining;
      if (text) s.text = text;
      break;
    case kProgressReport: {
      if (!s.active) break;
      s.unclocked = 0;
      s.clockRemaining = remaining;
      bool drawn = false;
      if (!s.windowOpen) {
        if (!s.windowFailed && now - s.startTime > 333 &&
            static_cast<int64_t>(remaining) * 2 > s.total) {
          if (Progress().OpenProgressWindow(text ? text : s.text)) {
            s.windowOpen = true;
            s.lastDraw = now;
            Progress().ShowWaitCursor(true);
            Progress().SetProgressPercent(s.percent);
            drawn = true;
          } else {
            s.windowFailed = true;
          }
        }
      } else if (now - s.lastDraw >= 100 && remaining != s.lastRemaining && s.total > 0) {
        int p = 100 - static_cast<int>(static_cast<double>(remaining) / s.total * 100.0);
        s.percent = p > 100 ? 100 : p < 0 ? 0 : p;
        s.lastRemaining = remaining;
        s.lastDraw = now;
        Progress().SetProgressPercent(s.percent);
        drawn = true;
      }
      // A window just opened or redrawn is painted at once.
      if (drawn || now - s.lastPump >= kPumpInterval) {
        s.lastPump = now;
        Input().PumpMessages();
      }
      break;
    }
    case kProgressEnd:
      if (s.windowOpen) {
        Progress().CloseProgressWindow();
        Progress().ShowWaitCursor(false);
      }
      s = ProgressState{};
      break;
    default:
      break;
  }
}

int ProgressPercentShown() {
  return gProgressState.windowOpen ? gProgressState.percent : -1;
}

void ProgressCursor(int16_t kind, int16_t cursor) {
  CursorState& c = gCursorState;
  uint32_t now = TickCount();
  switch (kind) {
    case kProgressBegin:
      c.active = true;
      c.first = static_cast<int16_t>(cursor / 100 * 100);
      c.last = cursor;
      c.current = c.first;
      c.lastFrame = now;
      Progress().SetCursor(c.current);
      break;
    case kProgressReport:
      if (!c.active || now - c.lastFrame < 100) break;
      c.current = c.current >= c.last ? c.first : static_cast<int16_t>(c.current + 1);
      c.lastFrame = now;
      Progress().SetCursor(c.current);
      break;
    case kProgressEnd:
      if (c.active) Progress().RestoreCursor();
      c = CursorState{};
      break;
    default:
      break;
  }
}
