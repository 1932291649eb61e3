#include "gui/framework/panel_window.h"
#include "gui/framework/panel_window_parts.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <cmath>

#include "draw/button_draw.h"
#include "draw/draw_util.h"
#include "gui/drawing/bitmaps.h"
#include "gui/drawing/icons.h"
#include "gui/drawing/qt_dc.h"
#include "gui/drawing/qt_text.h"
#include "platform/clock.h"
#include "shell/app_state.h"
#include "draw/drawing_objects.h"
#include "shell/number_format.h"
#include "shell/strings.h"
#include "resource_ids.h"

using namespace panel;

namespace panel {

// Background: the panel colour, chiselled two pixels.
void DrawPanelBackground(const Rect& r, Dc& dc) {
  dc.FillRect(r, gPanelBackBrush);
  ChiselRect(r, kChiselRaised, dc);
  ChiselRect(Rect{1, 1, static_cast<int16_t>(r.right - 1), static_cast<int16_t>(r.bottom - 1)},
             kChiselRaised, dc);
}

}  // namespace panel

// ---- drawing --------------------------------------------------------------

void PanelWindow::UpdateControl(const PanelMessage& msg, Dc& dc) {
  const CPItem* it = Item(msg.item);
  if (!it || !msg.source) return;
  Rect r = WidgetRect(msg.source);
  auto* fw = dynamic_cast<FrameworkWidget*>(msg.source);
  switch (it->kind) {
    case kItemIconMomentary:
    case kItemTextMomentary:
    case kItemIconBiState:
    case kItemTextBiState: {
      bool pushed = (fw && fw->pushedLook) ||
                    ((it->kind == kItemIconBiState || it->kind == kItemTextBiState) && it->value == 1);
      DrawButtonBorder(dc, r);
      ButtonLook look;
      if (it->kind == kItemIconMomentary || it->kind == kItemIconBiState) look.icon = it->icon;
      else look.text = it->text;
      look.active = it->active != 0;
      DrawButtonFace(look, dc, Rect{1, 1, static_cast<int16_t>(r.right - 1),
                                    static_cast<int16_t>(r.bottom - 1)}, pushed);
      break;
    }
    case kItemIconStatic:
      dc.FillRect(r, gPanelBackBrush);
      if (it->icon) dc.DrawIcon(0, 0, it->icon);
      break;
    case kItemInputMenu: {
      Rect box{0, 0, static_cast<int16_t>(r.right - 2), static_cast<int16_t>(r.bottom - 2)};
      dc.FillRect(r, gPanelBackBrush);
      // The shadow, then the box with its frame.
      dc.FillRect(Rect{2, 2, r.right, r.bottom}, SolidBrush(kBlack));
      dc.FillRect(box, gPanelBtnBackBrush);
      FrameRectangle(box, dc, SolidPen(kBlack));
      if (it->icon) dc.DrawIcon(2, 1, it->icon);
      if (it->additionalValue) dc.DrawIcon(36, 1, it->additionalValue);
      int16_t tx = static_cast<int16_t>(box.right - 14), ty = static_cast<int16_t>(box.bottom / 2 - 2);
      dc.SetPen(SolidPen(kBlack));
      for (int16_t row = 0; row < 4; ++row) {
        dc.MoveTo(tx - 3 + row, ty + row);
        dc.LineTo(tx + 4 - row, ty + row);
      }
      break;
    }
    case kItemPicture:
      dc.FillRect(r, gPanelBackBrush);
      dc.DrawBitmap(0, 0, Cropped(it->picture, r.right + 1, r.bottom + 1));
      break;
    case kItemDrawingArea:
      dc.FillRect(r, SolidBrush(kWhite));
      ChiselRect(r, kChiselSunken, dc);
      FrameRectangle(Rect{1, 1, static_cast<int16_t>(r.right - 1), static_cast<int16_t>(r.bottom - 1)},
                     dc, SolidPen(kBlack));
      break;
    case kItemTextArea:
      dc.FillRect(r, gPanelBackBrush);
      dc.SetFont(gTarnwickSmallFont);
      dc.SetTextColor(kBlack);
      dc.SetTransparentText(true);  // on the panel colour, not in white blocks
      DrawWrappedText(dc, r, it->text);
      break;
    case kItemSensorIcon:
    case kItemSpaceHolder:
    default:
      dc.FillRect(r, gPanelBackBrush);
      break;
  }
}

void PanelWindow::UpdatePanel(const PanelMessage& msg, Dc& dc) {
  Panel* p = FindPanel(static_cast<int16_t>(RefPanel(msg.item)));
  if (!p) return;
  for (const CPItem& it : p->items)
    if (it.kind == kItemColorLegend && (it.style & kStyleVisible))
      DrawColorLegend(it.rect, dc, gRunBrush[it.value % kRunColorCount],
                      gRunColor[it.value % kRunColorCount]);
}

