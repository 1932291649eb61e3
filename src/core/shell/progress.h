// The progress window of long file operations and the animated cursor.
#pragma once

#include <cstdint>

enum ProgressKind : int16_t { kProgressBegin = 1, kProgressReport = 2, kProgressEnd = 3 };

// Begin an operation of `remaining` units, report what is still remaining,
// end it. A report lets pending messages run when 100 ms have passed since
// they last ran, and when the window opens or its bar moves; the clock is
// read every 32 reports, or when a report moves by a hundredth of the
// total or more. `text` is used
// when the window opens; a report without one shows the text the operation
// began with.
void ProgressDisplay(int16_t kind, int32_t remaining, const char* text);

// Begin: animate the cursors from `cursor` rounded down to a hundred up to
// `cursor`; report: next frame after 100 ms; end: restore the cursor.
void ProgressCursor(int16_t kind, int16_t cursor);

// For tests: the percentage shown, or -1 when no window is open.
int ProgressPercentShown();
