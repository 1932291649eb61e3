// Rectangle, label and text-measuring routines shared by every window.
// Rectangles are inclusive on all sides.
#pragma once

#include <cstdint>
#include <string>

#include "draw/dc.h"
#include "shell/boolean.h"

int16_t WidthOfRectangle(const Rect& r);
int16_t HeightOfRectangle(const Rect& r);
Point CenterOfRectangle(const Rect& r);
Point PinRect(const Rect& r, Point p);
Boolean EqualPt(Point a, Point b);

enum ChiselKind : int16_t { kChiselRaised = 1, kChiselSunken = 2, kChiselEtched = 3 };

void FrameRectangle(const Rect& r, Dc& dc, const Pen& pen);
void EraseRectangle(const Rect& r, Dc& dc, Color color);
void HiliteRectangle(const Rect& r, Dc& dc);
void ChiselRect(const Rect& r, int16_t kind, Dc& dc);
void DrawColorLegend(const Rect& r, Dc& dc, const Brush& brush, const Pen& pen);
void DrawVerticalString(const char* text, Dc& dc);
void PlotIcon(const Rect& r, int icon, Dc& dc, const Brush& brush, const Pen& pen);
void DrawIconAndText(int icon, const char* text, int16_t length, int16_t state, const Rect& r,
                     Dc& dc, Color color);
void DrawIconAndTextForMenu(int icon, const char* text, int16_t length, const Rect& r, Dc& dc,
                            Color color);

int16_t StringWidth(const char* text, Dc& dc);
int16_t StringHeight(const char* text, Dc& dc);
int16_t StringAscentHeight(const char* text, Dc& dc);
int16_t StringDescentHeight(const char* text, Dc& dc);
void FitStringToWidth(char* text, int16_t width, Dc& dc);

// `text` wrapped at blanks to the width of `r`, line by line from its top.
void DrawWrappedText(Dc& dc, const Rect& r, const std::string& text);
