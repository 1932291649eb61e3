// Every top-level window inside the main window is a PanelWindow: panels
// laid out from dialog templates, holding items drawn in one
// three-dimensional look, with mouse, keyboard, paint and command messages
// routed to the window's virtual operations.
#pragma once

#include <QCursor>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "draw/dc.h"
#include "shell/boolean.h"
#include "shell/dialog_template.h"


class DocWindow;
class QMenu;
class QWidget;
class PanelWindow;

// Follows the mouse, captured by `grabber` with `cursor`, until a button is
// released; `moved` gets each position (global) and whether it was the release.
void TrackMouse(QWidget* grabber, const QCursor& cursor, const std::function<void(QPoint, bool)>& moved);

enum PanelWindowType : int16_t {
  kDigitsWindowType = 500,
  kMeterWindowType = 510,
  kScopeWindowType = 520,
  kTableWindowType = 540,
  kGraphWindowType = 570,
  kFFTWindowType = 590,
  kSigGenWindowType = 800,
  kNotesWindowType = 820,
  kSetupWindowType = 850,
  kCalculatorWindowType = 900,
};

enum PanelItemKind : int16_t {
  kItemIconMomentary = 144,
  kItemIconBiState = 145,
  kItemIconStatic = 146,
  kItemTextMomentary = 147,
  kItemTextBiState = 148,
  kItemInputMenu = 149,
  kItemSensorIcon = 150,
  kItemPicture = 151,
  kItemDrawingArea = 152,
  kItemTextArea = 153,
  kItemColorLegend = 160,
  kItemSpaceHolder = 161,
};

constexpr int16_t kPanelException = 1000;
constexpr int16_t kDimmed = 255;  // HilitePanelItem state that dims an item

// An item reference: item number in the low 16 bits, panel id in the high.
constexpr uint32_t ItemRef(int panel, int item) {
  return (static_cast<uint32_t>(panel) << 16) | static_cast<uint16_t>(item);
}
constexpr int RefPanel(uint32_t ref) { return static_cast<int>(ref >> 16); }
constexpr int RefItem(uint32_t ref) { return static_cast<int>(ref & 0xFFFF); }

// One message handed to a window's operations.
struct PanelMessage {
  enum Kind { kMouseDown, kMouseUp, kMouseMove, kKeyDown, kCommand, kScroll, kLeaveField,
              kSize, kPaint };
  Kind kind = kMouseDown;
  Point point;               // in the coordinates of `source`
  int button = 0;            // 1 left, 2 right, 3 middle
  int key = 0;               // Qt key code
  QString text;              // typed text
  int modifiers = 0;         // Qt keyboard modifiers
  uint32_t item = 0;         // the item concerned, or 0
  QWidget* source = nullptr;
};

struct CPItem {
  QWidget* window = nullptr;   // for a colour legend: the panel's own window
  Rect rect;                   // within the panel
  int16_t id = 0;
  uint32_t style = 0;
  int16_t kind = 0;            // 0x80..0x85 standard, else PanelItemKind
  std::string className;
  int resourceId = -1;
  Bitmap picture;              // a picture item's picture, as every Dc draws it
  void SetPicture(const QPixmap& pm);
  int icon = 0;                // an icon item's icon
  int16_t active = 1;          // 0 when dimmed
  int32_t value = 0;           // two-state value, pushed state
  int32_t additionalValue = 0; // e.g. an input menu's second icon
  std::string text;            // Windows-1252, at most 255 bytes
};

struct Panel {
  int16_t id = 0;              // template number + id offset
  QWidget* window = nullptr;
  uint32_t style = 0;
  std::string menu, className, caption;
  int16_t fontSize = 0;
  std::string fontName;
  Rect rect;
  int32_t refCon = 0;
  std::vector<CPItem> items;
};

// The classic look of a window type: class, caption string, client size,
// frame kind.
struct PanelWindowClass {
  int16_t type;
  const char* className;
  int16_t caption;             // string of group 128
  int16_t width, height;
  bool sizable;
  bool minMax;
  int icon;
};
const PanelWindowClass* FindPanelWindowClass(int16_t type);

class PanelWindow {
 public:
  explicit PanelWindow(int16_t windowType);
  virtual ~PanelWindow();

  virtual void Reset() {}
  virtual void Update() {}
  virtual void Click(const PanelMessage& msg) {}
  virtual void Type(const PanelMessage& msg) {}
  virtual void Size(const PanelMessage& msg) {}
  // The window's part in documents, or nullptr when it has none.
  virtual DocWindow* DocPart() { return nullptr; }
  // What closing means for this window; the base hides it.
  virtual Boolean Close();
  // Hides the window and makes the next panel window the top one.
  Boolean Hide();
  virtual void Print() {}
  virtual void Edit(int command) {}
  virtual void Zoom(int how) {}
  virtual void Deactivate() {}
  // Disables printing, exporting and the Edit commands; each window then
  // enables what it supports.
  virtual void Activate();
  virtual void Idle() {}
  virtual void Save() {}
  virtual void Help(Point point) { HelpPanels(point); }
  virtual void Open(int16_t tag, const char* text) {}
  virtual void Configure() {}
  virtual void Export(Boolean toFile) {}
  // Draws the item named by the message.
  virtual void UpdateControl(const PanelMessage& msg, Dc& dc);
  // Draws a panel's background decorations (its colour legends).
  virtual void UpdatePanel(const PanelMessage& msg, Dc& dc);

  // Panels.
  QWidget* AddPanel(int16_t panelID, int16_t idOffset, Boolean visible);
  QWidget* AddPanel(const DialogTemplate& tpl, int16_t panelID, int16_t idOffset, Boolean visible);
  void DeletePanel(int16_t panelID);
  void KillPanels();
  void ChangePanelID(int16_t oldID, int16_t newID);
  void MovePanel(int16_t panelID, int16_t x, int16_t y);
  Rect GetPanelBounds(int16_t panelID) const;
  void SetPanelRefCon(int16_t panelID, int32_t value);
  int32_t GetPanelRefCon(int16_t panelID) const;
  QWidget* GetPanelWindowHandle(int16_t panelID) const;
  Panel* FindPanel(int16_t panelID) const;
  Panel* FindPanelByWindowHandle(const QWidget* w) const;
  // The panel and item under a message: a control reports its own item, a
  // panel window the first active item holding the point; else (0, 0).
  void FindPanelItem(const PanelMessage& msg, int16_t& panel, int16_t& item) const;
  void HidePanel(int16_t panelID);
  void ShowPanel(int16_t panelID);
  void DrawPanels();
  void HelpPanels(Point point) {}

  // Items, by reference.
  Boolean GetPanelItem(uint32_t ref, CPItem& out) const;
  Boolean SetPanelItem(uint32_t ref, const CPItem& in);
  int32_t GetPanelItemValue(uint32_t ref) const;
  void SetPanelItemValue(uint32_t ref, int32_t value);
  void SetPanelItemAdditionalValue(uint32_t ref, int32_t value);
  QWidget* GetPanelItemWindowHandle(uint32_t ref) const;
  QMenu* GetPanelItemMenu(uint32_t ref);
  QWidget* GetPanelItemTE(uint32_t ref) const;
  Rect GetPanelItemRect(uint32_t ref) const;
  void SetPanelItemRect(uint32_t ref, const Rect& r);
  void SetPanelItemIcon(uint32_t ref, int icon);
  void SetPanelItemRendering(uint32_t ref, const QPixmap& picture);
  QPixmap GetPanelItemRendering(uint32_t ref) const;
  void SetPanelItemRange(uint32_t ref, int min, int max);
  std::string GetPanelItemText(uint32_t ref) const;
  void SetPanelItemText(uint32_t ref, const std::string& text);
  void HilitePanelItem(uint32_t ref, int16_t state);
  void HidePanelItem(uint32_t ref);
  void ShowPanelItem(uint32_t ref);
  int32_t TogglePanelCheck(uint32_t ref);
  void PlotPanelItemIcon(uint32_t ref, Dc& dc);
  void DrawPanelItem(uint32_t ref);

  // Tracks a pressed momentary button until any mouse button is released;
  // true when the release was inside it.
  Boolean TrackControl(const PanelMessage& msg);
  // The click just stamped came soon enough after the one before.
  Boolean DoubleClick() const;
  void SetClickTime();

  // The edit behaviours of fields inside panels.
  void SubclassNumericEdit(uint32_t ref);
  void SubclassEditText(uint32_t ref);
  void SubclassLockText(uint32_t ref);
  void SubclassListBox(uint32_t ref);

  int16_t WindowType() const { return type_; }
  int16_t MenuId() const {
    return type_ == kFFTWindowType ? static_cast<int16_t>(kScopeWindowType) : type_;
  }
  int16_t Exception() const { return exception_; }
  QMdiSubWindow* Frame() const { return frame_; }
  QWidget* Client() const { return client_; }
  bool IsTop() const;
  void MakeTop();

  // While Update() runs: the Dc of the window's client area.
  Dc* PaintDc() const { return paintDc_; }
  void PaintClient(Dc& dc);
  // The client area's background and the window's own drawing.
  void PaintClientArea(Dc& dc);
  // The whole window, client area and panels, as the screen shows it, in
  // the client area's coordinates: every output (picture, print, clipboard)
  // draws a window through this one call.
  void DrawWindow(Dc& dc);

  // The object behind a window of the framework.
  static PanelWindow* FromWidget(const QWidget* w);
  // Routes one event of one of this window's widgets; true when taken.
  bool Route(QWidget* w, class QEvent* event);

 protected:
  CPItem* Item(uint32_t ref);
  const CPItem* Item(uint32_t ref) const;

 private:
  QWidget* MakeItemWidget(Panel& panel, CPItem& item);
  void RouteCommand(QWidget* control);
  void CascadeFrame();

  int16_t type_;
  int16_t exception_ = 0;
  uint32_t lastClickTime_ = 0;
  uint32_t previousClickTime_ = 0;
  QPointer<QMdiSubWindow> frame_;
  QWidget* client_ = nullptr;
  std::vector<std::unique_ptr<Panel>> panels_;
  class QObject* router_ = nullptr;
  bool tracking_ = false;
  Dc* paintDc_ = nullptr;
};

// The panel window that is first in Z order, or nullptr.
PanelWindow* TopPanelWindow();
