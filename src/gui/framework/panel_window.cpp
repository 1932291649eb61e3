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
#include "gui/framework/panel_host.h"
#include "gui/drawing/qt_dc.h"
#include "gui/drawing/qt_text.h"
#include "platform/clock.h"
#include "shell/app_state.h"
#include "draw/drawing_objects.h"
#include "shell/number_format.h"
#include "shell/strings.h"
#include "resource_ids.h"

using namespace panel;

namespace {

const PanelWindowClass kClasses[] = {
    {kDigitsWindowType, "Digits", 12811, 295, 295, false, false, 303},
    {kMeterWindowType, "Dial", 12812, 232, 132, false, false, 304},
    {kScopeWindowType, "Scope", 12806, 380, 204, true, true, 300},
    {kTableWindowType, "Table", 12807, 380, 201, true, true, 302},
    {kGraphWindowType, "Graph", 12805, 380, 201, true, true, 301},
    {kFFTWindowType, "FFT", 12850, 380, 201, true, true, 305},
    {kSigGenWindowType, "Signal Generator", 12809, 340, 110, false, false, 257},
    {kNotesWindowType, "Text Window", 12810, 180, 180, true, true, 258},
    {kSetupWindowType, "Setup Window", 12813, 100, 100, false, false, 9190},
    {kCalculatorWindowType, "Calculator", 12808, 254, 161, false, false, 259},
};

// The client area: the window's own drawing happens in its Update().
class FrameworkClient : public QWidget {
 public:
  explicit FrameworkClient(PanelWindow* owner) : owner_(owner) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QtDc dc(p);
    owner_->PaintClientArea(dc);
  }

 private:
  PanelWindow* owner_;
};

// Sends every event of the window's widgets to PanelWindow::Route.
class Router : public QObject {
 public:
  explicit Router(PanelWindow* owner) : owner_(owner) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    return o->isWidgetType() && owner_->Route(static_cast<QWidget*>(o), e);
  }

 private:
  PanelWindow* owner_;
};

// The window's frame: closing asks the object, resizing tells it.
class PanelFrame : public QMdiSubWindow {
 public:
  explicit PanelFrame(PanelWindow* owner) : owner_(owner) {}
  PanelWindow* owner_;

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    if (owner_) owner_->Close();
  }
};

Point EventPoint(const QMouseEvent* m) {
  QPoint p = m->position().toPoint();
  return {static_cast<int16_t>(p.x()), static_cast<int16_t>(p.y())};
}

int ButtonNumber(Qt::MouseButton b) {
  return b == Qt::LeftButton ? 1 : b == Qt::RightButton ? 2 : b == Qt::MiddleButton ? 3 : 0;
}

QMdiArea* Workspace() { return GetPanelHost() ? GetPanelHost()->Workspace() : nullptr; }

QPoint gCascade(0, 0);

// A click activates the window under it (focus moves) before any widget
// sees the press, so which window was on top is noted while the press is
// still at the window-system level.
struct PressWatcher : QObject {
  PanelWindow* topAtPress = nullptr;
  bool valid = false;
  bool eventFilter(QObject* o, QEvent* e) override {
    if ((e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) &&
        o->inherits("QWindow")) {
      topAtPress = TopPanelWindow();
      valid = true;
    }
    return false;
  }
};
PressWatcher* gPressWatcher = nullptr;

}  // namespace

namespace {
PanelHost* gPanelHost = nullptr;
}  // namespace

PanelHost* GetPanelHost() { return gPanelHost; }
void SetPanelHost(PanelHost* host) { gPanelHost = host; }

const PanelWindowClass* FindPanelWindowClass(int16_t type) {
  for (const auto& c : kClasses)
    if (c.type == type) return &c;
  return nullptr;
}

PanelWindow* TopPanelWindow() {
  QMdiArea* area = Workspace();
  if (!area) return nullptr;
  QMdiSubWindow* top = area->activeSubWindow();
  if (!top) {
    // The first visible window in Z order.
    QList<QMdiSubWindow*> list = area->subWindowList(QMdiArea::StackingOrder);
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      if ((*it)->isVisible()) return PanelWindow::FromWidget(*it);
    return nullptr;
  }
  return PanelWindow::FromWidget(top);
}

PanelWindow* PanelWindow::FromWidget(const QWidget* w) {
  for (; w; w = w->parentWidget()) {
    QVariant v = w->property(kOwnerProperty);
    if (v.isValid()) return static_cast<PanelWindow*>(v.value<void*>());
  }
  return nullptr;
}

PanelWindow::PanelWindow(int16_t windowType) : type_(windowType) {
  const PanelWindowClass* cls = FindPanelWindowClass(windowType);
  QMdiArea* area = Workspace();
  if (!cls || !area) {
    exception_ = kPanelException;
    return;
  }
  router_ = new Router(this);
  if (!gPressWatcher) {
    gPressWatcher = new PressWatcher;
    qApp->installEventFilter(gPressWatcher);
  }
  auto* frame = new PanelFrame(this);
  frame_ = frame;
  frame->setObjectName(cls->className);
  frame->setProperty(kOwnerProperty, QVariant::fromValue(static_cast<void*>(this)));
  Qt::WindowFlags flags = Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint;
  if (cls->minMax) flags |= Qt::WindowMinMaxButtonsHint;
  frame->setWindowFlags(flags);
  client_ = new FrameworkClient(this);
  client_->setObjectName(cls->className);
  client_->resize(cls->width, cls->height);
  frame->setWidget(client_);
  frame->setWindowTitle(ToQString(GetIndString(128, cls->caption)));
  frame->setWindowIcon(ArtworkIcon(cls->icon));
  area->addSubWindow(frame);
  frame->resize(frame->sizeHint().expandedTo(QSize(cls->width, cls->height)));
  if (!cls->sizable) {
    client_->setFixedSize(cls->width, cls->height);
    frame->setFixedSize(frame->sizeHint());
  }
  frame->installEventFilter(router_);
  client_->installEventFilter(router_);
  CascadeFrame();
}

PanelWindow::~PanelWindow() {
  KillPanels();
  if (frame_) {
    frame_->setProperty(kOwnerProperty, QVariant());
    static_cast<PanelFrame*>(frame_.data())->owner_ = nullptr;
    delete frame_;
  }
  delete router_;
}

void PanelWindow::CascadeFrame() {
  // One frame width right and one caption height down from the last one,
  // back to the corner past half the workspace height.
  QMdiArea* area = Workspace();
  int frameWidth = frame_->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
  int caption = frame_->style()->pixelMetric(QStyle::PM_TitleBarHeight);
  if (gCascade.y() > area->height() / 2) gCascade = QPoint(0, 0);
  frame_->move(gCascade);
  gCascade += QPoint(frameWidth + 4, caption);
}

void PanelWindow::PaintClient(Dc& dc) {
  paintDc_ = &dc;
  Update();
  paintDc_ = nullptr;
}

void PanelWindow::PaintClientArea(Dc& dc) {
  if (!client_) return;
  dc.FillRect(WidgetRect(client_), gPanelLightBrush);
  PaintClient(dc);
}

namespace {
// Moves the Dc's origin to a child widget's top-left, in logical units.
void OffsetOrigin(Dc& dc, QPoint by) {
  Mapping m = dc.State().mapping;
  m.originX += static_cast<int32_t>(std::lround(by.x() * m.scaleX));
  m.originY += static_cast<int32_t>(std::lround(by.y() * m.scaleY));
  dc.SetMapping(m);
}

// A toolkit widget as it shows on its panel: what it paints itself over a
// transparent ground, so the panel's colour stays under it.
Bitmap WidgetPicture(QWidget* w) {
  QImage img(w->size(), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
  return ToBitmap(img);
}
}  // namespace

void PanelWindow::DrawWindow(Dc& dc) {
  if (!client_) return;
  // The same drawing as the screen's paint events, in the same order: the
  // client area, then each visible panel and its items on top.
  dc.Save();
  dc.ClipTo(WidgetRect(client_));
  PaintClientArea(dc);
  for (const auto& panel : panels_) {
    QWidget* pw = panel->window;
    if (!pw || pw->isHidden()) continue;
    dc.Save();
    OffsetOrigin(dc, pw->pos());
    dc.ClipTo(WidgetRect(pw));
    PanelMessage msg;
    msg.kind = PanelMessage::kPaint;
    msg.item = ItemRef(panel->id, 0);
    msg.source = pw;
    DrawPanelBackground(WidgetRect(pw), dc);
    UpdatePanel(msg, dc);
    for (const CPItem& item : panel->items) {
      QWidget* iw = item.window;
      if (!iw || iw->isHidden() || iw == pw) continue;
      dc.Save();
      OffsetOrigin(dc, iw->pos());
      dc.ClipTo(WidgetRect(iw));
      if (auto* fw = dynamic_cast<FrameworkWidget*>(iw)) {
        msg.item = fw->ref();
        msg.source = fw;
        UpdateControl(msg, dc);
      } else {
        // A toolkit control (edit field, list, menu button) has no drawing
        // of ours: it goes in as its picture.
        dc.DrawBitmap(0, 0, WidgetPicture(iw));
      }
      dc.Restore();
    }
    dc.Restore();
  }
  dc.Restore();
}

bool PanelWindow::IsTop() const { return frame_ && TopPanelWindow() == this; }

void PanelWindow::MakeTop() {
  if (!frame_) return;
  if (!frame_->isVisible()) frame_->show();
  if (QMdiArea* area = frame_->mdiArea()) area->setActiveSubWindow(frame_);
  frame_->raise();
}

Boolean PanelWindow::Close() { return Hide(); }

Boolean PanelWindow::Hide() {
  if (!frame_) return TRUE;
  QMdiArea* area = frame_->mdiArea();
  frame_->hide();
  if (area) {
    QList<QMdiSubWindow*> list = area->subWindowList(QMdiArea::StackingOrder);
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      if ((*it)->isVisible() && *it != frame_) {
        area->setActiveSubWindow(*it);
        if (PanelWindow* next = FromWidget(*it)) next->Activate();
        break;
      }
  }
  return TRUE;
}

void PanelWindow::Activate() {
  PanelHost* main = GetPanelHost();
  if (!main) return;
  for (int id : {kCmdPrintWindow, kCmdExportPicture, kCmdCut, kCmdCopy, kCmdPaste, kCmdClear,
                 kCmdSelectAll}) main->SetCommandEnabled(id, false);
}

void PanelWindow::SetClickTime() {
  previousClickTime_ = lastClickTime_;
  lastClickTime_ = TickCount();
}

Boolean PanelWindow::DoubleClick() const {
  return previousClickTime_ &&
                 lastClickTime_ - previousClickTime_ <=
                     static_cast<uint32_t>(QApplication::doubleClickInterval())
             ? TRUE
             : FALSE;
}

// ---- routing --------------------------------------------------------------

void PanelWindow::RouteCommand(QWidget* control) {
  if (tracking_) return;
  PanelMessage msg;
  msg.kind = PanelMessage::kCommand;
  msg.source = control;
  msg.item = control->property(kRefProperty).toUInt();
  SetClickTime();
  Click(msg);
}

bool PanelWindow::Route(QWidget* w, QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* m = static_cast<QMouseEvent*>(e);
      if (tracking_) return false;
      // The first click on a window that is not the top one only brings it up.
      bool wasTop = gPressWatcher && gPressWatcher->valid ? gPressWatcher->topAtPress == this : IsTop();
      if (gPressWatcher) gPressWatcher->valid = false;
      if (!wasTop) {
        MakeTop();
        Activate();
        return true;
      }
      // Standard controls keep their own behaviour; their commands arrive
      // through RouteCommand.
      auto* fw = dynamic_cast<FrameworkWidget*>(w);
      if (!fw && w != client_) return false;
      // A dimmed item takes no clicks.
      if (fw && !fw->isPanel())
        if (const CPItem* it = Item(fw->ref()); it && !it->active) return true;
      PanelMessage msg;
      msg.kind = PanelMessage::kMouseDown;
      msg.point = EventPoint(m);
      msg.button = ButtonNumber(m->button());
      msg.modifiers = static_cast<int>(m->modifiers());
      msg.source = w;
      msg.item = w->property(kRefProperty).toUInt();
      SetClickTime();
      Click(msg);
      return true;
    }
    case QEvent::KeyPress: {
      if (!dynamic_cast<FrameworkWidget*>(w) && w != client_) return false;
      auto* k = static_cast<QKeyEvent*>(e);
      PanelMessage msg;
      msg.kind = PanelMessage::kKeyDown;
      msg.key = k->key();
      msg.text = k->text();
      msg.modifiers = static_cast<int>(k->modifiers());
      msg.source = w;
      msg.item = w->property(kRefProperty).toUInt();
      Type(msg);
      return true;
    }
    case QEvent::Resize:
      if (w == client_ && client_->isVisible()) {
        gDocDirty = TRUE;
        PanelMessage msg;
        msg.kind = PanelMessage::kSize;
        msg.source = w;
        msg.point = {static_cast<int16_t>(client_->width()), static_cast<int16_t>(client_->height())};
        Size(msg);
      }
      return false;
    case QEvent::WindowActivate:
      if (w == frame_) Activate();
      return false;
    case QEvent::WindowDeactivate:
      if (w == frame_) Deactivate();
      return false;
    default:
      return false;
  }
}

void TrackMouse(QWidget* grabber, const QCursor& cursor, const std::function<void(QPoint, bool)>& moved) {
  // A nested loop until any button is released, as a captured mouse was.
  struct Tracker : QObject {
    const std::function<void(QPoint, bool)>* moved;
    QEventLoop loop;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonRelease) {
        bool released = e->type() == QEvent::MouseButtonRelease;
        (*moved)(static_cast<QMouseEvent*>(e)->globalPosition().toPoint(), released);
        if (released) loop.quit();
        return true;
      }
      return e->type() == QEvent::MouseButtonPress;
    }
  } tracker;
  tracker.moved = &moved;
  grabber->grabMouse(cursor);
  qApp->installEventFilter(&tracker);
  tracker.loop.exec();
  qApp->removeEventFilter(&tracker);
  grabber->releaseMouse();
}

Boolean PanelWindow::TrackControl(const PanelMessage& msg) {
  auto* fw = dynamic_cast<FrameworkWidget*>(msg.source);
  if (!fw) return FALSE;
  bool inside = true;
  tracking_ = true;
  fw->pushedLook = true;
  fw->update();
  TrackMouse(fw, fw->cursor(), [&](QPoint global, bool) {
    inside = fw->rect().contains(fw->mapFromGlobal(global));
    if (fw->pushedLook != inside) {
      fw->pushedLook = inside;
      fw->update();
    }
  });
  fw->pushedLook = false;
  fw->update();
  tracking_ = false;
  return inside ? TRUE : FALSE;
}

