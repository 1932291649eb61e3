/*
 * Implements the MDI child windows that show panels built from dialog templates. AddPanel turns a
 * template into a Panel record, a panel widget and widgets for its items. Events reach Route
 * through the Router filter and toolkit signals reach RouteCommand; both pack a PanelMessage and
 * hand it to handlers such as Click. For painting, paint events call UpdatePanel and
 * UpdateControl, and DrawWindow repeats the same drawing into another Dc. Items are addressed by a
 * ref made from panel id and item id, which the widgets carry too, so records and widgets have to
 * be changed together.
 */
#include "gui/panel_window.h"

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
#include "gui/bitmaps.h"
#include "gui/icons.h"
#include "gui/main_window.h"
#include "gui/qt_dc.h"
#include "gui/qt_text.h"
#include "platform/clock.h"
#include "shell/app_state.h"
#include "draw/drawing_objects.h"
#include "shell/number_format.h"
#include "shell/strings.h"
#include "resource_ids.h"

namespace {

// A window type needs a row here, since the constructor fails with kPanelException when the lookup
// finds none. Rows with both flags true stay resizable and get minimize and maximize buttons; the
// others are fixed at the client size given.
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

// The first property sits on the frame and holds the PanelWindow pointer; the second sits on
// panels and item widgets and holds their ref.
const char kOwnerProperty[] = "tarnwickPanelWindow";
const char kRefProperty[] = "tarnwickItemRef";

// Rects here are inclusive, so right and bottom name the last pixel: a widget of 100 by 50 gives
// {0, 0, 99, 49}.
Rect WidgetRect(const QWidget* w) {
  return {0, 0, static_cast<int16_t>(w->width() - 1), static_cast<int16_t>(w->height() - 1)};
}

// Standard controls arrive with a class code, which serves as the kind unchanged; custom classes
// have code 0 and are matched by exact name.
int16_t KindOf(const DialogItemTemplate& t) {
  if (t.classCode) return t.classCode;
  static const std::pair<const char*, int16_t> names[] = {
      {"Icon Momentary", kItemIconMomentary}, {"Icon Bi-State", kItemIconBiState},
      {"Icon Static", kItemIconStatic},       {"Text Momentary", kItemTextMomentary},
      {"Text Bi-State", kItemTextBiState},    {"Input Menu", kItemInputMenu},
      {"Sensor Icon", kItemSensorIcon},       {"Picture", kItemPicture},
      {"Drawing Area", kItemDrawingArea},     {"Text Area", kItemTextArea},
      {"Color Legend", kItemColorLegend},     {"Space Holder", kItemSpaceHolder}};
  for (auto& [name, kind] : names)
    if (t.className == name) return kind;
  return kItemSpaceHolder;  // an unknown class marks a place and draws nothing
}

bool IsButtonKind(int16_t k) {
  return k == kItemIconMomentary || k == kItemIconBiState || k == kItemTextMomentary ||
         k == kItemTextBiState;
}

// Background: the panel colour, chiselled two pixels.
void DrawPanelBackground(const Rect& r, Dc& dc) {
  // The fill has to come first or it would cover the chisel lines. The second ring lies one pixel
  // further in: for {0, 0, 99, 49} it is {1, 1, 98, 48}.
  dc.FillRect(r, gPanelBackBrush);
  ChiselRect(r, kChiselRaised, dc);
  ChiselRect(Rect{1, 1, static_cast<int16_t>(r.right - 1), static_cast<int16_t>(r.bottom - 1)},
             kChiselRaised, dc);
}

// The panel ("Generic Panel") and custom item windows draw through their
// PanelWindow; everything they receive goes to its router.
class FrameworkWidget : public QWidget {
 public:
  FrameworkWidget(QWidget* parent, PanelWindow* owner, uint32_t ref, bool isPanel)
      : QWidget(parent), owner_(owner), ref_(ref), isPanel_(isPanel) {
    // The ref is mirrored in a property so that Route and RouteCommand can read it from toolkit
    // widgets in the same way; setRef keeps the two copies in step.
    setProperty(kRefProperty, ref);
    // A click gives the widget the focus, so that key presses arrive here and Route can turn them
    // into Type calls.
    setFocusPolicy(Qt::ClickFocus);
  }
  bool isPanel() const { return isPanel_; }
  uint32_t ref() const { return ref_; }
  void setRef(uint32_t r) {
    ref_ = r;
    setProperty(kRefProperty, r);
  }
  bool pushedLook = false;  // a momentary button held down

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QtDc dc(p);
    PanelMessage msg;
    msg.kind = PanelMessage::kPaint;
    msg.item = ref_;
    msg.source = this;
    // A panel paints its ground and then the items that have no widget of their own; other custom
    // items paint themselves through UpdateControl.
    if (isPanel_) {
      DrawPanelBackground(WidgetRect(this), dc);
      owner_->UpdatePanel(msg, dc);
    } else {
      owner_->UpdateControl(msg, dc);
    }
  }

 private:
  PanelWindow* owner_;
  uint32_t ref_;
  bool isPanel_;
};

// The client area: the window's own drawing happens in its Update().
class FrameworkClient : public QWidget {
 public:
  // Created without a parent; the frame takes ownership when setWidget is called.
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
    // A true result from Route stops the event before the widget sees it. The widget test comes
    // first because it makes the cast valid.
    return o->isWidgetType() && owner_->Route(static_cast<QWidget*>(o), e);
  }

 private:
  PanelWindow* owner_;
};

// The window's frame: closing asks the object, resizing tells it.
class PanelFrame : public QMdiSubWindow {
 public:
  explicit PanelFrame(PanelWindow* owner) : owner_(owner) {}
  // Cleared by ~PanelWindow before the frame is deleted, so a close event arriving then finds
  // null.
  PanelWindow* owner_;

 protected:
  void closeEvent(QCloseEvent* e) override {
    // Ignoring the event keeps Qt from closing the subwindow itself; Close() decides what happens
    // to the window.
    e->ignore();
    if (owner_) owner_->Close();
  }
};

// The position is relative to the widget that got the event, so a press on a panel is in the same
// coordinates as the item rects.
Point EventPoint(const QMouseEvent* m) {
  QPoint p = m->position().toPoint();
  return {static_cast<int16_t>(p.x()), static_cast<int16_t>(p.y())};
}

int ButtonNumber(Qt::MouseButton b) {
  return b == Qt::LeftButton ? 1 : b == Qt::RightButton ? 2 : b == Qt::MiddleButton ? 3 : 0;
}

// Null while there is no main window; the constructor and TopPanelWindow test for that.
QMdiArea* Workspace() { return Patriarch() ? Patriarch()->Workspace() : nullptr; }

// Where the next new frame goes, shared by the panel windows.
QPoint gCascade(0, 0);

// A click activates the window under it (focus moves) before any widget
// sees the press, so which window was on top is noted while the press is
// still at the window-system level.
struct PressWatcher : QObject {
  // Compared with `this` in Route but not dereferenced, and meaningful only while valid is set.
  PanelWindow* topAtPress = nullptr;
  bool valid = false;
  bool eventFilter(QObject* o, QEvent* e) override {
    if ((e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) &&
        o->inherits("QWindow")) {
      topAtPress = TopPanelWindow();
      valid = true;
    }
    // The press is only observed here and goes on to its normal target.
    return false;
  }
};
PressWatcher* gPressWatcher = nullptr;

}  // namespace

const PanelWindowClass* FindPanelWindowClass(int16_t type) {
  for (const auto& c : kClasses)
    if (c.type == type) return &c;
  return nullptr;
}

PanelWindow* TopPanelWindow() {
  QMdiArea* area = Workspace();
  if (!area) return nullptr;
  QMdiSubWindow* top = area->activeSubWindow();
  // Qt reports no active subwindow when, for example, the focus is in a window outside the
  // workspace.
  if (!top) {
    // The first visible window in Z order.
    QList<QMdiSubWindow*> list = area->subWindowList(QMdiArea::StackingOrder);
    // StackingOrder lists the lowest window first, so the walk starts at the end to meet the
    // topmost one.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      if ((*it)->isVisible()) return PanelWindow::FromWidget(*it);
    return nullptr;
  }
  return PanelWindow::FromWidget(top);
}

// Climbs the parents until it meets the frame's property, so it works from the client, a panel or
// an item alike. The result is null outside a panel window, and also for a frame whose owner is
// being destroyed, because the destructor clears the property.
PanelWindow* PanelWindow::FromWidget(const QWidget* w) {
  for (; w; w = w->parentWidget()) {
    QVariant v = w->property(kOwnerProperty);
    // The constructor stored a PanelWindow* as void*, so the cast back has to name exactly that
    // type and not a derived class.
    if (v.isValid()) return static_cast<PanelWindow*>(v.value<void*>());
  }
  return nullptr;
}

// On failure the constructor returns early with exception_ set and without a frame or client.
// Later calls such as AddPanel, Hide and MakeTop therefore test those pointers first.
PanelWindow::PanelWindow(int16_t windowType) : type_(windowType) {
  const PanelWindowClass* cls = FindPanelWindowClass(windowType);
  QMdiArea* area = Workspace();
  if (!cls || !area) {
    exception_ = kPanelException;
    return;
  }
  router_ = new Router(this);
  // One watcher serves the whole program; the first window installs it and later windows reuse it.
  if (!gPressWatcher) {
    gPressWatcher = new PressWatcher;
    qApp->installEventFilter(gPressWatcher);
  }
  auto* frame = new PanelFrame(this);
  frame_ = frame;
  frame->setObjectName(cls->className);
  // Set before the frame joins the workspace, so that TopPanelWindow can map the frame to its
  // owner from then on.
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
  // The size hint covers title bar and borders as well as the client; expandedTo keeps the frame
  // from being smaller than the table's size.
  frame->resize(frame->sizeHint().expandedTo(QSize(cls->width, cls->height)));
  // The client is fixed first because the frame's size hint is then computed from it.
  if (!cls->sizable) {
    client_->setFixedSize(cls->width, cls->height);
    frame->setFixedSize(frame->sizeHint());
  }
  // Panels and item widgets get this same router when they are created.
  frame->installEventFilter(router_);
  client_->installEventFilter(router_);
  CascadeFrame();
}

PanelWindow::~PanelWindow() {
  // Panel widgets are descendants of the frame. Deleting the frame first would destroy them while
  // the Panel records still refer to them, and KillPanels would then delete them a second time.
  KillPanels();
  if (frame_) {
    frame_->setProperty(kOwnerProperty, QVariant());
    static_cast<PanelFrame*>(frame_.data())->owner_ = nullptr;
    delete frame_;
  }
  // The router has no parent to delete it, and it goes after the widgets it filters.
  delete router_;
}

void PanelWindow::CascadeFrame() {
  // One frame width right and one caption height down from the last one,
  // back to the corner past half the workspace height.
  QMdiArea* area = Workspace();
  int frameWidth = frame_->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
  int caption = frame_->style()->pixelMetric(QStyle::PM_TitleBarHeight);
  // The test runs before the move. With a workspace 400 high and a caption of 24, frames land at y
  // 0, 24 and so on up to 192; the tenth would be at 216, which is past 200, so it starts again in
  // the corner.
  if (gCascade.y() > area->height() / 2) gCascade = QPoint(0, 0);
  frame_->move(gCascade);
  gCascade += QPoint(frameWidth + 4, caption);
}

// paintDc_ is set only while Update() runs. Clearing it afterwards keeps later code from drawing
// through a Dc that no longer exists.
void PanelWindow::PaintClient(Dc& dc) {
  paintDc_ = &dc;
  Update();
  paintDc_ = nullptr;
}

void PanelWindow::PaintClientArea(Dc& dc) {
  if (!client_) return;
  // The ground is laid before Update() so that the window's own drawing ends up on top of it.
  dc.FillRect(WidgetRect(client_), gPanelLightBrush);
  PaintClient(dc);
}

namespace {
// Moves the Dc's origin to a child widget's top-left, in logical units.
void OffsetOrigin(Dc& dc, QPoint by) {
  // The offset is scaled because the origin is kept in device units: with a scale of 2, a child at
  // (10, 5) moves the origin by (20, 10). It is added to the current origin, so a panel's offset
  // and then an item's offset accumulate.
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
  // Passing DrawChildren without DrawWindowBackground leaves the widget's background out, so the
  // areas it does not paint stay transparent.
  w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
  return ToBitmap(img);
}
}  // namespace

// Save and Restore nest three deep, for window, panel and item, so each clip and origin shift ends
// with the part it belongs to.
void PanelWindow::DrawWindow(Dc& dc) {
  if (!client_) return;
  // The same drawing as the screen's paint events, in the same order: the
  // client area, then each visible panel and its items on top.
  dc.Save();
  dc.ClipTo(WidgetRect(client_));
  PaintClientArea(dc);
  for (const auto& panel : panels_) {
    QWidget* pw = panel->window;
    // isHidden is true only for a widget that is itself hidden. Unlike isVisible, it lets the
    // panels be drawn even when the window around them is not on screen.
    if (!pw || pw->isHidden()) continue;
    dc.Save();
    OffsetOrigin(dc, pw->pos());
    dc.ClipTo(WidgetRect(pw));
    PanelMessage msg;
    msg.kind = PanelMessage::kPaint;
    // Item number 0 stands for the panel itself.
    msg.item = ItemRef(panel->id, 0);
    msg.source = pw;
    DrawPanelBackground(WidgetRect(pw), dc);
    UpdatePanel(msg, dc);
    for (const CPItem& item : panel->items) {
      QWidget* iw = item.window;
      // A colour legend has the panel's own widget as its window and was already drawn by
      // UpdatePanel; without the last test it would be handled twice.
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
  // Hide leaves the frame alive but hidden, so it is shown again before it is activated and
  // raised.
  if (!frame_->isVisible()) frame_->show();
  if (QMdiArea* area = frame_->mdiArea()) area->setActiveSubWindow(frame_);
  frame_->raise();
}

// Closing only hides: the object, its panels and their values stay, and MakeTop brings the window
// back.
Boolean PanelWindow::Close() { return Hide(); }

// Hands activity to the topmost window that is still visible. A window without a frame counts as
// hidden already and also gives TRUE.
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

// Activation switches these commands off; they stay off until something enables them again.
void PanelWindow::Activate() {
  MainWindow* main = Patriarch();
  if (!main) return;
  for (int id : {kCmdPrintWindow, kCmdExportPicture, kCmdCut, kCmdCopy, kCmdPaste, kCmdClear,
                 kCmdSelectAll}) main->SetCommandEnabled(id, false);
}

// Called once for each click and before Click(), so that DoubleClick() can be asked from inside
// the handler.
void PanelWindow::SetClickTime() {
  previousClickTime_ = lastClickTime_;
  lastClickTime_ = TickCount();
}

// A previous time of zero counts as no earlier click. With clicks at 1000 and 1300 and an interval
// of 400, the difference of 300 makes a double click.
Boolean PanelWindow::DoubleClick() const {
  return previousClickTime_ &&
                 lastClickTime_ - previousClickTime_ <=
                     static_cast<uint32_t>(QApplication::doubleClickInterval())
             ? TRUE
             : FALSE;
}

// ---- panels ---------------------------------------------------------------

QWidget* PanelWindow::AddPanel(int16_t panelID, int16_t idOffset, Boolean visible) {
  DialogTemplate tpl;
  if (!LoadDialogTemplate(panelID, tpl)) {
    exception_ = kPanelException;
    return nullptr;
  }
  return AddPanel(tpl, panelID, idOffset, visible);
}

// The records for the items are completed first, then their widgets are made, and only at the end
// does the panel join panels_. The returned widget belongs to the client area, so callers must not
// delete it.
QWidget* PanelWindow::AddPanel(const DialogTemplate& tpl, int16_t panelID, int16_t idOffset,
                               Boolean visible) {
  if (!client_) {
    exception_ = kPanelException;
    return nullptr;
  }
  auto panel = std::make_unique<Panel>();
  // The offset lets one template serve several panels: template 500 with offset 10 becomes panel
  // 510, and later calls have to use 510.
  panel->id = static_cast<int16_t>(panelID + idOffset);
  panel->style = tpl.style;
  panel->menu = tpl.menu;
  panel->className = tpl.className;
  panel->caption = tpl.caption;
  if (tpl.style & kStyleSetFont) {
    // MakeItemWidget uses this font only when the size is above zero.
    panel->fontSize = tpl.pointSize;
    panel->fontName = tpl.faceName;
  }
  // Inclusive edges again: x 10 with cx 100 gives left 10 and right 109.
  panel->rect = {tpl.x, tpl.y, static_cast<int16_t>(tpl.x + tpl.cx - 1),
                 static_cast<int16_t>(tpl.y + tpl.cy - 1)};
  auto* w = new FrameworkWidget(client_, this, ItemRef(panel->id, 0), true);
  w->setObjectName(QStringLiteral("panel%1").arg(panel->id));
  w->setGeometry(tpl.x, tpl.y, tpl.cx, tpl.cy);
  w->installEventFilter(router_);
  panel->window = w;
  for (const DialogItemTemplate& t : tpl.items) {
    CPItem item;
    item.rect = {t.x, t.y, static_cast<int16_t>(t.x + t.cx - 1), static_cast<int16_t>(t.y + t.cy - 1)};
    item.id = static_cast<int16_t>(t.id);
    item.style = t.style;
    item.kind = KindOf(t);
    item.className = t.className;
    item.resourceId = t.resourceId;
    item.text = t.text;
    // A negative resource number means none. Otherwise its meaning depends on the item: a text
    // string for standard controls, an icon for custom buttons and static icons, a bitmap for
    // pictures.
    if (t.resourceId >= 0 && t.classCode) item.text = LoadResourceString(t.resourceId);
    if (t.resourceId >= 0 && (IsButtonKind(item.kind) || item.kind == kItemIconStatic))
      item.icon = t.resourceId;
    if (item.kind == kItemPicture && t.resourceId >= 0) item.SetPicture(LoadResourceBitmap(t.resourceId));
    panel->items.push_back(std::move(item));
  }
  // Made in template order, so Qt stacks later items above earlier ones; DrawWindow walks the
  // items in the same order.
  for (CPItem& item : panel->items) item.window = MakeItemWidget(*panel, item);
  w->setVisible(visible);
  // The pointer is taken before the move empties `panel`. It stays good because the Panel lives on
  // the heap and does not move when panels_ grows.
  Panel* raw = panel.get();
  panels_.push_back(std::move(panel));
  return raw->window;
}

// Standard classes become toolkit widgets, and the interactive ones among them report through
// RouteCommand. Custom classes become FrameworkWidgets, whose presses come through Route.
QWidget* PanelWindow::MakeItemWidget(Panel& panel, CPItem& item) {
  QWidget* parent = panel.window;
  uint32_t ref = ItemRef(panel.id, item.id);
  QWidget* w = nullptr;
  QString text = ToQString(item.text);
  uint32_t kind = item.style & 0xF;
  switch (item.kind) {
    case kClassButton:
      if (kind == 0x2 || kind == 0x3 || kind == 0x5 || kind == 0x6) {
        auto* b = new QCheckBox(text, parent);
        // The clicked signal comes from the user's action and not from setChecked, so
        // SetPanelItemValue can change the state without causing a command.
        QObject::connect(b, &QCheckBox::clicked, [this, b] { RouteCommand(b); });
        w = b;
      } else if (kind == 0x4 || kind == 0x9) {
        auto* b = new QRadioButton(text, parent);
        QObject::connect(b, &QRadioButton::clicked, [this, b] { RouteCommand(b); });
        w = b;
      } else {
        auto* b = new QPushButton(text, parent);
        QObject::connect(b, &QPushButton::clicked, [this, b] { RouteCommand(b); });
        w = b;
      }
      break;
    case kClassEdit:
      // Style bit 0x4 selects the multi-line editor.
      w = (item.style & 0x4) ? static_cast<QWidget*>(new QPlainTextEdit(text, parent))
                             : new QLineEdit(text, parent);
      break;
    case kClassStatic: {
      auto* l = new QLabel(text, parent);
      l->setWordWrap(true);
      w = l;
      break;
    }
    case kClassListBox: {
      auto* l = new QListWidget(parent);
      QObject::connect(l, &QListWidget::itemSelectionChanged, [this, l] { RouteCommand(l); });
      w = l;
      break;
    }
    case kClassScrollBar: {
      auto* s = new QScrollBar((item.style & 1) ? Qt::Vertical : Qt::Horizontal, parent);
      // valueChanged also fires for changes made by the program, so SetPanelItemValue or
      // SetPanelItemRange on a scroll bar can run Click() before they return.
      QObject::connect(s, &QScrollBar::valueChanged, [this, s] { RouteCommand(s); });
      w = s;
      break;
    }
    case kClassComboBox: {
      auto* c = new QComboBox(parent);
      // activated reports a choice made by the user, even of the entry already shown, and stays
      // quiet when the program sets the index.
      QObject::connect(c, qOverload<int>(&QComboBox::activated), [this, c] { RouteCommand(c); });
      w = c;
      break;
    }
    case kItemColorLegend:
      // The early return matters: the steps below would give the panel this item's ref, geometry
      // and visibility. Code that works on item windows has to allow for the window being the
      // panel itself.
      return parent;  // drawn on the panel itself
    default:
      w = new FrameworkWidget(parent, this, ref, false);
      break;
  }
  w->setObjectName(QString::number(item.id));
  // Controls take the panel's font, else the program's standard one.
  if (panel.fontSize > 0) {
    QFont f(ToQString(panel.fontName));
    // Points become pixels at 96 to the inch, rounded to nearest: 8 points give (768 + 36) / 72 =
    // 11, and 10 points give 996 / 72 = 13.
    f.setPixelSize((panel.fontSize * 96 + 36) / 72);
    w->setFont(f);
  } else {
    w->setFont(ToQFont(gTarnwickSmallFont));
  }
  if (auto* list = qobject_cast<QListWidget*>(w); list && (item.style & 0x30))
    list->setStyleSheet("QListWidget::item { height: 14px; }");  // owner-drawn rows
  // Needed for the toolkit widgets, which have no ref member; RouteCommand reads it from here.
  w->setProperty(kRefProperty, ref);
  w->setGeometry(item.rect.left, item.rect.top, WidthOfRectangle(item.rect),
                 HeightOfRectangle(item.rect));
  // An item without the visible style becomes explicitly hidden, which is the state that
  // FindPanelItem and DrawWindow test for.
  w->setVisible(item.style & kStyleVisible);
  w->setEnabled(!(item.style & kStyleDisabled));
  w->installEventFilter(router_);
  return w;
}

void PanelWindow::DeletePanel(int16_t panelID) {
  for (auto it = panels_.begin(); it != panels_.end(); ++it)
    if ((*it)->id == panelID) {
      // The item widgets are children of the panel widget and go with it. Pointers obtained
      // earlier from FindPanel or Item for this panel are invalid afterwards.
      delete (*it)->window;
      panels_.erase(it);
      return;
    }
}

void PanelWindow::KillPanels() {
  for (auto& p : panels_) delete p->window;
  panels_.clear();
}

// Rewrites the ref in the panel and its item widgets, because painting and clicks find their
// records through it. Refs that a caller built from the old id no longer resolve.
void PanelWindow::ChangePanelID(int16_t oldID, int16_t newID) {
  Panel* p = FindPanel(oldID);
  if (!p) return;
  p->id = newID;
  // The cast holds because AddPanel creates each panel window as a FrameworkWidget.
  static_cast<FrameworkWidget*>(p->window)->setRef(ItemRef(newID, 0));
  for (CPItem& item : p->items)
    if (item.window && item.window != p->window) {
      item.window->setProperty(kRefProperty, ItemRef(newID, item.id));
      if (auto* fw = dynamic_cast<FrameworkWidget*>(item.window)) fw->setRef(ItemRef(newID, item.id));
    }
}

// Keeps the size and shifts both the record and the widget: {10, 10, 109, 59} moved to (0, 0)
// becomes {0, 0, 99, 49}.
void PanelWindow::MovePanel(int16_t panelID, int16_t x, int16_t y) {
  Panel* p = FindPanel(panelID);
  if (!p) return;
  int16_t w = WidthOfRectangle(p->rect), h = HeightOfRectangle(p->rect);
  p->rect = {x, y, static_cast<int16_t>(x + w - 1), static_cast<int16_t>(y + h - 1)};
  p->window->move(x, y);
}

Rect PanelWindow::GetPanelBounds(int16_t panelID) const {
  Panel* p = FindPanel(panelID);
  return p ? p->rect : Rect{};
}

// The number is only kept for the caller; nothing in the drawing or routing here depends on it.
void PanelWindow::SetPanelRefCon(int16_t panelID, int32_t value) {
  if (Panel* p = FindPanel(panelID)) p->refCon = value;
}

int32_t PanelWindow::GetPanelRefCon(int16_t panelID) const {
  Panel* p = FindPanel(panelID);
  return p ? p->refCon : 0;
}

QWidget* PanelWindow::GetPanelWindowHandle(int16_t panelID) const {
  Panel* p = FindPanel(panelID);
  return p ? p->window : nullptr;
}

// The first match wins, so a second panel with the same id could not be reached; give repeated
// templates different offsets.
Panel* PanelWindow::FindPanel(int16_t panelID) const {
  for (auto& p : panels_)
    if (p->id == panelID) return p.get();
  return nullptr;
}

Panel* PanelWindow::FindPanelByWindowHandle(const QWidget* w) const {
  for (auto& p : panels_)
    if (p->window == w) return p.get();
  return nullptr;
}

// Works in two ways. A message from a panel is matched by its point against the item rects, while
// one from an item widget is matched by the widget itself. Both results stay 0 when nothing fits,
// for instance for a press on the bare client area.
void PanelWindow::FindPanelItem(const PanelMessage& msg, int16_t& panel, int16_t& item) const {
  panel = item = 0;
  if (!msg.source) return;
  if (Panel* p = FindPanelByWindowHandle(msg.source)) {
    // Both edges are inclusive, and where rects overlap the item earlier in the template wins.
    // This is how a colour legend, which has no widget of its own, gets its clicks.
    for (const CPItem& it : p->items)
      // A hidden item is not there for the user: it takes no clicks.
      if (it.active && !(it.window && it.window->isHidden()) && msg.point.x >= it.rect.left &&
          msg.point.x <= it.rect.right &&
          msg.point.y >= it.rect.top && msg.point.y <= it.rect.bottom) {
        panel = p->id;
        item = it.id;
        return;
      }
    return;
  }
  if (Panel* p = FindPanelByWindowHandle(msg.source->parentWidget()))
    for (const CPItem& it : p->items)
      if (it.window == msg.source) {
        panel = p->id;
        item = it.id;
        return;
      }
}

void PanelWindow::HidePanel(int16_t panelID) {
  if (Panel* p = FindPanel(panelID)) p->window->hide();
}

void PanelWindow::ShowPanel(int16_t panelID) {
  if (Panel* p = FindPanel(panelID)) p->window->show();
}

// Only schedules repaints; the drawing happens when Qt delivers the paint events.
void PanelWindow::DrawPanels() {
  for (auto& p : panels_) {
    p->window->update();
    for (QWidget* c : p->window->findChildren<QWidget*>()) c->update();
  }
}

// ---- items ----------------------------------------------------------------

CPItem* PanelWindow::Item(uint32_t ref) {
  Panel* p = FindPanel(static_cast<int16_t>(RefPanel(ref)));
  if (!p) return nullptr;
  // The casts bring the parts of the unsigned ref back to signed 16-bit ids, so negative ids
  // compare equal too.
  for (CPItem& it : p->items)
    if (it.id == static_cast<int16_t>(RefItem(ref))) return &it;
  return nullptr;
}

const CPItem* PanelWindow::Item(uint32_t ref) const {
  return const_cast<PanelWindow*>(this)->Item(ref);
}

// Gives a copy, so changes to it have no effect until SetPanelItem; on FALSE `out` is left as it
// was.
Boolean PanelWindow::GetPanelItem(uint32_t ref, CPItem& out) const {
  const CPItem* it = Item(ref);
  if (!it) return FALSE;
  out = *it;
  return TRUE;
}

Boolean PanelWindow::SetPanelItem(uint32_t ref, const CPItem& in) {
  CPItem* it = Item(ref);
  if (!it) return FALSE;
  // The widget belongs to the panel, so whatever window the incoming record names is ignored.
  // Custom items show the new record at the next paint; toolkit widgets get new text or geometry
  // through the separate setters.
  QWidget* keep = it->window;
  *it = in;
  it->window = keep;
  DrawPanelItem(ref);
  return TRUE;
}

int32_t PanelWindow::GetPanelItemValue(uint32_t ref) const {
  const CPItem* it = Item(ref);
  if (!it) return 0;
  // The widget is asked first because a user's click or drag changes the widget and not it->value.
  // Plain push buttons are not checkable and fall through to the stored value.
  if (auto* b = qobject_cast<QAbstractButton*>(it->window); b && b->isCheckable())
    return b->isChecked() ? 1 : 0;
  if (auto* s = qobject_cast<QAbstractSlider*>(it->window)) return s->value();
  return it->value;
}

void PanelWindow::SetPanelItemValue(uint32_t ref, int32_t value) {
  CPItem* it = Item(ref);
  if (!it) return;
  it->value = value;
  if (auto* b = qobject_cast<QAbstractButton*>(it->window); b && b->isCheckable()) {
    b->setChecked(value != 0);
  } else if (auto* s = qobject_cast<QAbstractSlider*>(it->window)) {
    // Qt limits the value to the slider's range, so GetPanelItemValue may return less or more than
    // was passed in.
    s->setValue(value);
  } else if (it->kind == kClassEdit || it->kind == kClassStatic) {
    char buf[kNumberTextSize];
    NumToString(static_cast<int32_t>(value), buf);
    // A number put into an edit or static item is shown as decimal text and also replaces the
    // stored text.
    SetPanelItemText(ref, buf);
  } else {
    DrawPanelItem(ref);
  }
}

void PanelWindow::SetPanelItemAdditionalValue(uint32_t ref, int32_t value) {
  if (CPItem* it = Item(ref)) {
    it->additionalValue = value;
    DrawPanelItem(ref);
  }
}

QWidget* PanelWindow::GetPanelItemWindowHandle(uint32_t ref) const {
  const CPItem* it = Item(ref);
  return it ? it->window : nullptr;
}

// The menu is created on first use and found again by its object name. It is a child of the item's
// widget and is deleted with it.
QMenu* PanelWindow::GetPanelItemMenu(uint32_t ref) {
  CPItem* it = Item(ref);
  if (!it || !it->window) return nullptr;
  auto* menu = it->window->findChild<QMenu*>("inputMenu", Qt::FindDirectChildrenOnly);
  if (!menu) {
    menu = new QMenu(it->window);
    menu->setObjectName("inputMenu");
  }
  return menu;
}

// Null unless the item is an edit field, single-line or multi-line.
QWidget* PanelWindow::GetPanelItemTE(uint32_t ref) const {
  const CPItem* it = Item(ref);
  if (!it) return nullptr;
  if (qobject_cast<QLineEdit*>(it->window) || qobject_cast<QPlainTextEdit*>(it->window))
    return it->window;
  return nullptr;
}

Rect PanelWindow::GetPanelItemRect(uint32_t ref) const {
  const CPItem* it = Item(ref);
  return it ? it->rect : Rect{};
}

void PanelWindow::SetPanelItemRect(uint32_t ref, const Rect& r) {
  CPItem* it = Item(ref);
  if (!it) return;
  it->rect = r;
  // A colour legend's window is the whole panel, so only its rect changes, and UpdatePanel draws
  // it there at the next paint.
  if (it->window && it->kind != kItemColorLegend)
    it->window->setGeometry(r.left, r.top, WidthOfRectangle(r), HeightOfRectangle(r));
  DrawPanelItem(ref);
}

void PanelWindow::SetPanelItemIcon(uint32_t ref, int icon) {
  if (CPItem* it = Item(ref)) {
    it->icon = icon;
    DrawPanelItem(ref);
  }
}

void PanelWindow::SetPanelItemRendering(uint32_t ref, const QPixmap& picture) {
  if (CPItem* it = Item(ref)) {
    it->SetPicture(picture);
    DrawPanelItem(ref);
  }
}

QPixmap PanelWindow::GetPanelItemRendering(uint32_t ref) const {
  const CPItem* it = Item(ref);
  return it ? it->bitmap : QPixmap();
}

void PanelWindow::SetPanelItemRange(uint32_t ref, int min, int max) {
  if (CPItem* it = Item(ref))
    if (auto* s = qobject_cast<QAbstractSlider*>(it->window)) s->setRange(min, max);
}

// Edit fields are read live because typing does not update it->text; other items return the stored
// text.
std::string PanelWindow::GetPanelItemText(uint32_t ref) const {
  const CPItem* it = Item(ref);
  if (!it) return {};
  if (auto* e = qobject_cast<QLineEdit*>(it->window)) return FromQString(e->text());
  if (auto* e = qobject_cast<QPlainTextEdit*>(it->window)) return FromQString(e->toPlainText());
  return it->text;
}

void PanelWindow::SetPanelItemText(uint32_t ref, const std::string& text) {
  CPItem* it = Item(ref);
  if (!it) return;
  // The text is cut before use, so record and widget hold the same shortened string.
  it->text = text.substr(0, kMaxStringLength);
  QString q = ToQString(it->text);
  // Widgets that show text themselves are handed it; other items only repaint, since UpdateControl
  // draws from the record.
  if (auto* e = qobject_cast<QLineEdit*>(it->window)) e->setText(q);
  else if (auto* e = qobject_cast<QPlainTextEdit*>(it->window)) e->setPlainText(q);
  else if (auto* l = qobject_cast<QLabel*>(it->window)) l->setText(q);
  else if (auto* b = qobject_cast<QAbstractButton*>(it->window)) b->setText(q);
  else DrawPanelItem(ref);
}

void PanelWindow::HilitePanelItem(uint32_t ref, int16_t state) {
  CPItem* it = Item(ref);
  if (!it) return;
  // Only kDimmed makes the item inactive; other states count as active.
  it->active = state == kDimmed ? 0 : 1;
  // Custom kinds stay enabled as Qt widgets. Route swallows their presses and UpdateControl picks
  // their look from the active flag.
  if (it->window && it->kind != kItemColorLegend && it->kind < kItemIconMomentary)
    it->window->setEnabled(it->active);
  DrawPanelItem(ref);
}

void PanelWindow::HidePanelItem(uint32_t ref) {
  // For a colour legend this would hide the entire panel, so it is left out here and in
  // ShowPanelItem.
  if (CPItem* it = Item(ref); it && it->window && it->kind != kItemColorLegend) it->window->hide();
}

void PanelWindow::ShowPanelItem(uint32_t ref) {
  if (CPItem* it = Item(ref); it && it->window && it->kind != kItemColorLegend) it->window->show();
}

// Returns the new state; a nonzero value such as 5 turns into 0.
int32_t PanelWindow::TogglePanelCheck(uint32_t ref) {
  int32_t v = GetPanelItemValue(ref) ? 0 : 1;
  SetPanelItemValue(ref, v);
  return v;
}

void PanelWindow::PlotPanelItemIcon(uint32_t ref, Dc& dc) {
  const CPItem* it = Item(ref);
  if (!it) return;
  // The rect is moved to the origin, so the Dc must already be placed at the item's corner: {20,
  // 30, 51, 61} becomes {0, 0, 31, 31}.
  Rect r{0, 0, static_cast<int16_t>(WidthOfRectangle(it->rect) - 1),
         static_cast<int16_t>(HeightOfRectangle(it->rect) - 1)};
  PlotIcon(r, it->icon, dc, gPanelBackBrush, gPanelBackPen);
}

void PanelWindow::DrawPanelItem(uint32_t ref) {
  const CPItem* it = Item(ref);
  // For a colour legend this repaints the whole panel.
  if (it && it->window) it->window->update();
}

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
      // Momentary buttons look pushed only while TrackControl holds them down. Bi-state buttons
      // also do so while their value is exactly 1.
      bool pushed = (fw && fw->pushedLook) ||
                    ((it->kind == kItemIconBiState || it->kind == kItemTextBiState) && it->value == 1);
      DrawButtonBorder(dc, r);
      ButtonLook look;
      if (it->kind == kItemIconMomentary || it->kind == kItemIconBiState) look.icon = it->icon;
      else look.text = it->text;
      look.active = it->active != 0;
      // The face is inset by one pixel on each side to leave the border visible.
      DrawButtonFace(look, dc, Rect{1, 1, static_cast<int16_t>(r.right - 1),
                                    static_cast<int16_t>(r.bottom - 1)}, pushed);
      break;
    }
    case kItemIconStatic:
      dc.FillRect(r, gPanelBackBrush);
      if (it->icon) dc.DrawIcon(0, 0, it->icon);
      break;
    case kItemInputMenu: {
      // The box ends two pixels short of the widget so that the shadow shows to the right and
      // below: for {0, 0, 99, 49} it is {0, 0, 97, 47}, leaving columns 98 and 99 and rows 48 and
      // 49 black.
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
      // Each row starts one pixel later and ends one earlier, from tx - 3 to tx + 4 in the first
      // down to tx to tx + 1 in the last, which gives an arrow pointing down.
      for (int16_t row = 0; row < 4; ++row) {
        dc.MoveTo(tx - 3 + row, ty + row);
        dc.LineTo(tx + 4 - row, ty + row);
      }
      break;
    }
    case kItemPicture:
      dc.FillRect(r, gPanelBackBrush);
      // Adding 1 turns the inclusive edges back into a width and height.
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

// Draws the colour legends in panel coordinates. Their visibility comes from the style flag, as
// they have no widget to hide.
void PanelWindow::UpdatePanel(const PanelMessage& msg, Dc& dc) {
  Panel* p = FindPanel(static_cast<int16_t>(RefPanel(msg.item)));
  if (!p) return;
  for (const CPItem& it : p->items)
    if (it.kind == kItemColorLegend && (it.style & kStyleVisible))
      DrawColorLegend(it.rect, dc, gRunBrush[it.value % kRunColorCount],
                      gRunColor[it.value % kRunColorCount]);
}

// ---- routing --------------------------------------------------------------

void PanelWindow::RouteCommand(QWidget* control) {
  // Commands that arrive while TrackControl is running its nested loop are dropped.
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
      // The note is good for one press only; clearing it makes a later press without a fresh note
      // fall back to IsTop().
      if (gPressWatcher) gPressWatcher->valid = false;
      // This comes before the widget checks, so a press on a button or edit field in a background
      // window is swallowed too.
      if (!wasTop) {
        MakeTop();
        Activate();
        return true;
      }
      // Standard controls keep their own behaviour; their commands arrive
      // through RouteCommand.
      auto* fw = dynamic_cast<FrameworkWidget*>(w);
      // Presses on the frame, such as in the title bar, also go back to Qt here.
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
      // Returning true even when Click found nothing keeps the press from travelling on to the
      // parent widget.
      return true;
    }
    case QEvent::KeyPress: {
      // Keys typed into an edit field or another toolkit control stay with it.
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
      // Size changes of a hidden client are not reported and do not mark the document dirty. The
      // message's point carries the new width and height instead of a position.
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

// Blocks until the release and calls `moved` with global positions; the flag is true on the last
// call.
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
      // Further presses are swallowed during the drag, while other events such as paints pass, so
      // the screen keeps updating.
      return e->type() == QEvent::MouseButtonPress;
    }
  } tracker;
  tracker.moved = &moved;
  grabber->grabMouse(cursor);
  // Installed on the application so that mouse events are seen whichever object they are addressed
  // to.
  qApp->installEventFilter(&tracker);
  tracker.loop.exec();
  qApp->removeEventFilter(&tracker);
  grabber->releaseMouse();
}

// Shows the button pushed while the mouse is held over it and returns TRUE only when it is
// released inside, so the caller can act on that. Toolkit widgets give FALSE at once.
Boolean PanelWindow::TrackControl(const PanelMessage& msg) {
  auto* fw = dynamic_cast<FrameworkWidget*>(msg.source);
  if (!fw) return FALSE;
  bool inside = true;
  // Keeps Route and RouteCommand from starting another click inside the nested loop.
  tracking_ = true;
  fw->pushedLook = true;
  fw->update();
  TrackMouse(fw, fw->cursor(), [&](QPoint global, bool) {
    // The release is reported here as well, so the final value reflects where the button was let
    // go.
    inside = fw->rect().contains(fw->mapFromGlobal(global));
    // Repaints only when the mouse crosses the edge, not on each move.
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

// Keeps the picture in two forms that must change together: the pixmap that GetPanelItemRendering
// returns and the Bitmap that UpdateControl draws.
void CPItem::SetPicture(const QPixmap& pm) {
  bitmap = pm;
  picture = ToBitmap(pm.toImage());
}
