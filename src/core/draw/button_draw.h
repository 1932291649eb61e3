// The panels' three-dimensional buttons.
#pragma once

#include <string>

#include "draw/dc.h"

// What a button face shows.
struct ButtonLook {
  int icon = 0;              // an icon button's icon, or 0
  std::string text;          // a text button's text (Windows-1252)
  bool active = true;        // false: dimmed with the checkerboard
};

// The black outline with its corners left open.
void DrawButtonBorder(Dc& dc, const Rect& r);

// The face inside `r`: pushed is one pixel deep on the pushed colour, raised
// two pixels deep on the button colour; an icon at the top-left of the face
// or the text centred; a dimmed button gets the 50 % checkerboard over it.
void DrawButtonFace(const ButtonLook& look, Dc& dc, const Rect& r, bool pushed);

// The 8 x 8 pattern of alternating 0xAA and 0x55 rows, in `color`.
Brush CheckerboardBrush(Color color);
