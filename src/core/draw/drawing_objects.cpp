#include "draw/drawing_objects.h"

Color gRedColor, gBlueColor, gGreenColor, gCyanColor, gBlackColor, gWhiteColor, gGrayColor;
Color gPatriarchBackColor;
Color gPanelBackColor, gPanelDarkColor, gPanelLightColor, gPanelBtnBackColor,
    gPanelBtnLightColor, gPanelBtnDarkColor, gPanelBtnPushAdjustColor;
Color gHelpTextColor, gRecordLightColor, gBufferProgressColor, gBufferFullWarningColor;
Color gScopeBackgroundColor, gScopeGridColor, gScopeLightGridColor;
std::array<Color, 3> gScopeTraceColors;
Color gFFTBorderColor, gFFTTickColor, gFFTBackgroundColor, gFFTTraceColor;
Color gHiliteColor;
std::array<Color, kRunColorCount> gTheRunColors;
std::array<Pen, kRunColorCount> gRunColor;
std::array<Brush, kRunColorCount> gRunBrush;
Brush gPatriarchBackBrush;
Pen gPatriarchBackPen;
Brush gPanelBackBrush, gPanelDarkBrush, gPanelLightBrush, gPanelBtnBackBrush,
    gPanelBtnLightBrush, gPanelBtnDarkBrush, gPanelBtnPushAdjustBrush;
Pen gPanelBackPen, gPanelDarkPen, gPanelLightPen, gPanelBtnBackPen, gPanelBtnLightPen,
    gPanelBtnDarkPen, gPanelBtnPushAdjustPen;
Pen gPanelBackBorderPen, gPanelDarkBorderPen, gPanelLightBorderPen, gPanelBtnBackBorderPen,
    gPanelBtnLightBorderPen, gPanelBtnDarkBorderPen, gPanelBtnPushAdjustBorderPen;
Pen gBlackBorderPen, gWhiteBorderPen;
Brush gHiliteBrush;
Pen gHiliteBorderPen, gHilitePen;
Font gTextButtonFont, gTarnwickFont, gTarnwickSmallFont, gTarnwickTinyFont, gTarnwickBoldFont,
    gTarnwickSmallBoldFont, gGraphSmallFont, gGraphSmallBoldFont, gGraphSmallRotateFont;

LogPalette gOurPalette;
int16_t gOurPaletteColorCount = 0;

void SetHighlightColor(Color c) {
  gHiliteColor = c;
  gHiliteBrush = SolidBrush(c);
  gHiliteBorderPen = BorderPen(c);
  gHilitePen = SolidPen(c);
}

bool PaletteModeForDepth(int bitsPerPixel) { return bitsPerPixel >= 8; }

void BuildApplicationPalette(const SystemColors& system, const LogPalette& pictureColors) {
  gOurPalette.clear();
  gOurPalette.push_back(kBlack);
  for (const Color& c : {gPanelBackColor, gPanelDarkColor, gPanelLightColor, gPanelBtnBackColor,
                         gPanelBtnPushAdjustColor})
    gOurPalette.push_back(c);
  for (const Color& c : gTheRunColors) gOurPalette.push_back(c);
  for (const Color& c : {gRecordLightColor, gBufferProgressColor, gBufferFullWarningColor,
                         gScopeBackgroundColor})
    gOurPalette.push_back(c);
  for (const Color& c : gScopeTraceColors) gOurPalette.push_back(c);
  for (const Color& c : {gScopeGridColor, gScopeLightGridColor, gFFTBorderColor,
                         gFFTBackgroundColor, gFFTTickColor, gFFTTraceColor, gHelpTextColor,
                         gRedColor, gBlueColor, gGreenColor, gCyanColor, gBlackColor, gWhiteColor,
                         gGrayColor, gPatriarchBackColor, system.menu, system.highlight,
                         system.highlightText, system.menuText})
    gOurPalette.push_back(c);
  for (size_t i = gOurPalette.size(); i < 256 && i < pictureColors.size(); ++i)
    gOurPalette.push_back(pictureColors[i]);
  gOurPaletteColorCount = static_cast<int16_t>(gOurPalette.size());
}

Brush SolidBrush(Color c) {
  Brush b;
  b.color = c;
  return b;
}

Pen SolidPen(Color c, int16_t width) {
  Pen p;
  p.color = c;
  p.width = width;
  return p;
}

Pen BorderPen(Color c) {
  Pen p = SolidPen(c);
  p.insideFrame = true;
  return p;
}

namespace {
Font ArialFont(int16_t height, int16_t weight, int16_t escapement = 0) {
  Font f;
  f.face = "Arial";
  f.height = height;
  f.weight = weight;
  f.escapement = escapement;
  return f;
}
}  // namespace

void CreateDrawingObjects(bool paletteMode) {
  gRedColor = {255, 0, 0};
  gBlueColor = {0, 0, 255};
  gGreenColor = {0, 255, 0};
  gCyanColor = {74, 230, 240};
  gBlackColor = {0, 0, 0};
  gWhiteColor = {255, 255, 255};
  gGrayColor = {64, 64, 64};
  gPatriarchBackColor = {250, 250, 250};
  gPanelBackColor = {238, 238, 238};
  gPanelDarkColor = {153, 153, 153};
  gPanelLightColor = {255, 255, 255};
  gPanelBtnBackColor = {221, 221, 221};
  gPanelBtnLightColor = {255, 255, 255};
  gPanelBtnDarkColor = {153, 153, 153};
  gPanelBtnPushAdjustColor = {200, 200, 200};
  gHelpTextColor = {81, 28, 133};
  gRecordLightColor = {16, 16, 255};
  gBufferProgressColor = {0, 255, 0};
  gBufferFullWarningColor = {255, 0, 0};
  gScopeBackgroundColor = paletteMode ? Color{54, 54, 54} : kBlack;
  gScopeTraceColors = paletteMode
                          ? std::array<Color, 3>{Color{0, 233, 0}, {255, 41, 38}, {7, 176, 255}}
                          : std::array<Color, 3>{Color{0, 255, 0}, {255, 0, 0}, {0, 0, 255}};
  gScopeGridColor = {97, 97, 97};
  gScopeLightGridColor = {156, 156, 156};
  gFFTBorderColor = gFFTTickColor = {97, 97, 97};
  gFFTBackgroundColor = {0, 0, 0};
  gFFTTraceColor = paletteMode ? Color{0, 233, 0} : Color{0, 255, 0};
  gHiliteColor = {0, 0, 128};

  gTheRunColors = {Color{68, 68, 74}, {255, 0, 0}, {0, 166, 0}, {0, 0, 255}, {166, 0, 255},
                   {255, 97, 0}, {0, 76, 0}, {0, 0, 127}, {140, 0, 0}, {0, 110, 156},
                   {204, 110, 156}};
  if (!paletteMode) gTheRunColors[2] = {0, 255, 0};
  for (int i = 0; i < kRunColorCount; ++i) {
    gRunColor[i] = SolidPen(gTheRunColors[i]);
    gRunBrush[i] = SolidBrush(gTheRunColors[i]);
  }

  gPatriarchBackBrush = SolidBrush(gPatriarchBackColor);
  gPatriarchBackPen = SolidPen(gPatriarchBackColor);
  const Color* colors[] = {&gPanelBackColor, &gPanelDarkColor, &gPanelLightColor,
                           &gPanelBtnBackColor, &gPanelBtnLightColor, &gPanelBtnDarkColor,
                           &gPanelBtnPushAdjustColor};
  Brush* brushes[] = {&gPanelBackBrush, &gPanelDarkBrush, &gPanelLightBrush,
                      &gPanelBtnBackBrush, &gPanelBtnLightBrush, &gPanelBtnDarkBrush,
                      &gPanelBtnPushAdjustBrush};
  Pen* pens[] = {&gPanelBackPen, &gPanelDarkPen, &gPanelLightPen, &gPanelBtnBackPen,
                 &gPanelBtnLightPen, &gPanelBtnDarkPen, &gPanelBtnPushAdjustPen};
  Pen* borders[] = {&gPanelBackBorderPen, &gPanelDarkBorderPen, &gPanelLightBorderPen,
                    &gPanelBtnBackBorderPen, &gPanelBtnLightBorderPen, &gPanelBtnDarkBorderPen,
                    &gPanelBtnPushAdjustBorderPen};
  for (int i = 0; i < 7; ++i) {
    *brushes[i] = SolidBrush(*colors[i]);
    *pens[i] = SolidPen(*colors[i]);
    *borders[i] = BorderPen(*colors[i]);
  }
  gBlackBorderPen = BorderPen(kBlack);
  gWhiteBorderPen = BorderPen(kWhite);
  SetHighlightColor(gHiliteColor);

  gTextButtonFont = ArialFont(13, 400);
  gTarnwickFont = ArialFont(15, 400);
  gTarnwickSmallFont = ArialFont(13, 400);
  gTarnwickTinyFont = ArialFont(11, 400);
  gTarnwickBoldFont = ArialFont(15, 700);
  gTarnwickSmallBoldFont = ArialFont(14, 700);
  gGraphSmallFont = ArialFont(13, 400);
  gGraphSmallBoldFont = ArialFont(13, 700);
  gGraphSmallRotateFont = ArialFont(13, 400, 900);
}
