// The program's colours, pens, brushes and fonts, made once at start-up.
#pragma once

#include <array>

#include "draw/dc.h"

extern Color gRedColor, gBlueColor, gGreenColor, gCyanColor, gBlackColor, gWhiteColor, gGrayColor;
extern Color gPatriarchBackColor;
extern Color gPanelBackColor, gPanelDarkColor, gPanelLightColor, gPanelBtnBackColor,
    gPanelBtnLightColor, gPanelBtnDarkColor, gPanelBtnPushAdjustColor;
extern Color gHelpTextColor, gRecordLightColor, gBufferProgressColor, gBufferFullWarningColor;
extern Color gScopeBackgroundColor, gScopeGridColor, gScopeLightGridColor;
extern std::array<Color, 3> gScopeTraceColors;
extern Color gFFTBorderColor, gFFTTickColor, gFFTBackgroundColor, gFFTTraceColor;
extern Color gHiliteColor;

constexpr int kRunColorCount = 11;
extern std::array<Color, kRunColorCount> gTheRunColors;
extern std::array<Pen, kRunColorCount> gRunColor;
extern std::array<Brush, kRunColorCount> gRunBrush;

extern Brush gPatriarchBackBrush;
extern Pen gPatriarchBackPen;
extern Brush gPanelBackBrush, gPanelDarkBrush, gPanelLightBrush, gPanelBtnBackBrush,
    gPanelBtnLightBrush, gPanelBtnDarkBrush, gPanelBtnPushAdjustBrush;
extern Pen gPanelBackPen, gPanelDarkPen, gPanelLightPen, gPanelBtnBackPen, gPanelBtnLightPen,
    gPanelBtnDarkPen, gPanelBtnPushAdjustPen;
extern Pen gPanelBackBorderPen, gPanelDarkBorderPen, gPanelLightBorderPen,
    gPanelBtnBackBorderPen, gPanelBtnLightBorderPen, gPanelBtnDarkBorderPen,
    gPanelBtnPushAdjustBorderPen;
extern Pen gBlackBorderPen, gWhiteBorderPen;
extern Brush gHiliteBrush;
extern Pen gHiliteBorderPen, gHilitePen;

extern Font gTextButtonFont, gTarnwickFont, gTarnwickSmallFont, gTarnwickTinyFont,
    gTarnwickBoldFont, gTarnwickSmallBoldFont, gGraphSmallFont, gGraphSmallBoldFont,
    gGraphSmallRotateFont;

// Palette mode is what every screen of 256 colours or more gets; plain mode
// differs only in the third run colour here (system colours map to the same
// values on our screens).
void CreateDrawingObjects(bool paletteMode = true);

// The application palette: black, the program's colours in their fixed
// order, the system's menu and highlight colours, then entries of the
// start-up picture's colour table up to 256.
extern LogPalette gOurPalette;
extern int16_t gOurPaletteColorCount;
struct SystemColors {
  Color menu{238, 238, 238}, highlight{0, 0, 128}, highlightText{255, 255, 255}, menuText{0, 0, 0};
};
void BuildApplicationPalette(const SystemColors& system, const LogPalette& pictureColors);

// The system's highlight colour, with its brush and pens.
void SetHighlightColor(Color c);

// Palette mode: a screen of 256 colours or more.
bool PaletteModeForDepth(int bitsPerPixel);

Brush SolidBrush(Color c);
Pen SolidPen(Color c, int16_t width = 1);
Pen BorderPen(Color c);
