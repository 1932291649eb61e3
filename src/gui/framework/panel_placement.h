// A panel window's place as documents keep it: the frame's position, the
// client area's size and the window's state.
#pragma once

#include "document/document.h"

class PanelWindow;

WindowPlacement PanelPlacement(const PanelWindow& w);
// `mayHide`: a window stored as hidden is hidden (the setup window never is).
void ApplyPanelPlacement(PanelWindow& w, const WindowPlacement& p, bool behind, bool mayHide);
