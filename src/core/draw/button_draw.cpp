#include "draw/button_draw.h"

#include "draw/draw_util.h"
#include "draw/drawing_objects.h"

namespace {
Rect Inset(const Rect& r, int16_t by) {
  return {static_cast<int16_t>(r.left + by), static_cast<int16_t>(r.top + by),
          static_cast<int16_t>(r.right - by), static_cast<int16_t>(r.bottom - by)};
}

// A bevel in the button's own light and dark.
void ButtonChisel(Dc& dc, const Rect& r, bool pushed) {
  const Pen& topLeft = pushed ? gPanelBtnDarkPen : gPanelBtnLightPen;
  const Pen& bottomRight = pushed ? gPanelBtnLightPen : gPanelBtnDarkPen;
  dc.SetPen(topLeft);
  dc.MoveTo(r.left, r.bottom);
  dc.LineTo(r.left, r.top);
  dc.LineTo(r.right + 1, r.top);
  dc.SetPen(bottomRight);
  dc.MoveTo(r.right, r.top + 1);
  dc.LineTo(r.right, r.bottom);
  dc.LineTo(r.left, r.bottom);
}
}  // namespace

Brush CheckerboardBrush(Color color) {
  Brush b;
  b.style = BrushStyle::Pattern;
  b.color = color;
  for (int i = 0; i < 8; ++i) b.pattern[i] = i % 2 ? 0x55 : 0xAA;
  return b;
}

void DrawButtonBorder(Dc& dc, const Rect& r) {
  dc.SetPen(SolidPen(kBlack));
  dc.MoveTo(r.left + 1, r.top);
  dc.LineTo(r.right, r.top);
  dc.MoveTo(r.right, r.top + 1);
  dc.LineTo(r.right, r.bottom);
  dc.MoveTo(r.right - 1, r.bottom);
  dc.LineTo(r.left, r.bottom);
  dc.MoveTo(r.left, r.bottom - 1);
  dc.LineTo(r.left, r.top);
}

void DrawButtonFace(const ButtonLook& look, Dc& dc, const Rect& r, bool pushed) {
  dc.FillRect(r, pushed ? gPanelBtnPushAdjustBrush : gPanelBtnBackBrush);
  int16_t depth = pushed ? 1 : 2;
  for (int16_t d = 0; d < depth; ++d) ButtonChisel(dc, Inset(r, d), pushed);
  // The pushed face shifts its content by a pixel, as a pressed key does.
  int16_t shift = pushed ? 1 : 0;
  if (look.icon) {
    dc.DrawIcon(r.left + shift, r.top + shift, look.icon);
  } else if (!look.text.empty()) {
    dc.SetFont(gTextButtonFont);
    dc.SetTransparentText(true);
    dc.SetTextColor(kBlack);
    int16_t w = dc.TextWidth(look.text), h = dc.TextHeight(look.text);
    Point c = CenterOfRectangle(r);
    dc.TextOut(static_cast<int16_t>(c.x - w / 2 + shift), static_cast<int16_t>(c.y - h / 2 + shift),
               look.text);
  }
  if (!look.active) dc.FillRect(r, CheckerboardBrush(gPanelBtnBackColor));
}
