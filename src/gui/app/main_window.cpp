#include "gui/app/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QMouseEvent>
#include <QApplication>
#include <QSessionManager>
#include <QKeyEvent>
#include <QProxyStyle>
#include <QShortcut>
#include <QSocketNotifier>

#include "acquisition/run.h"
#include "document/document.h"
#include "drivers/signal_interface.h"
#include "gui/drawing/icons.h"
#include "gui/framework/panel_window.h"
#include "gui/setup/sampling_dialogs.h"
#include "gui/drawing/qt_dc.h"
#include "gui/app/qt_seams.h"
#include "gui/drawing/qt_text.h"
#include "gui/framework/template_dialog.h"
#include "shell/alerts.h"
#include "shell/app_state.h"
#include "draw/drawing_objects.h"
#include "shell/strings.h"
#include "shell/text_encoding.h"
#include "resource_ids.h"

namespace {

MainWindow* gPatriarch = nullptr;

// The About box closes on its button or any mouse click.
class AboutDialog : public TemplateDialog {
 public:
  using TemplateDialog::TemplateDialog;

 protected:
  void mousePressEvent(QMouseEvent*) override { done(1); }
};

// Icon menu items show their icons at full size, as 34-pixel rows.
class MenuIconStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric m, const QStyleOption* o, const QWidget* w) const override {
    if (m == PM_SmallIconSize) return 32;
    return QProxyStyle::pixelMetric(m, o, w);
  }
};

}  // namespace

MainWindow* Patriarch() { return gPatriarch; }

int gIndexBM = 0;

int MakeIconMenuItems(QMenu* menu) {
  static MenuIconStyle* style = new MenuIconStyle;
  int made = 0;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator() || a->data().toInt() == 0) continue;
    // Without such an icon the item stays plain, number and all.
    std::string rest;
    int icon = MenuItemIconId(FromQString(a->text()), &rest);
    if (!icon || !HasIcon(icon) || gIndexBM >= kMaxMenuBitmaps) continue;
    a->setIcon(ArtworkIcon(icon));  // drawn when the menu first opens
    a->setText(ToQString(rest));
    ++gIndexBM;
    ++made;
  }
  if (made) menu->setStyle(style);
  return made;
}

// The accelerator table is looked at before anything else, menu mnemonics
// included (Alt+E is "Ajustar ventana activa", not the Edit menu): a key of
// the table overrides every shortcut and is taken when it arrives.
AcceleratorFilter::AcceleratorFilter(MainWindow* owner, std::vector<AcceleratorRes> table)
    : QObject(owner), owner_(owner), table_(std::move(table)) {}

int AcceleratorFilter::CommandFor(const QKeyEvent* key) const {
  Qt::KeyboardModifiers mods = key->modifiers() & (Qt::AltModifier | Qt::ControlModifier |
                                                   Qt::ShiftModifier | Qt::MetaModifier);
  for (const AcceleratorRes& a : table_) {
    Qt::KeyboardModifiers want = (a.modifiers & kAccelAlt ? Qt::AltModifier : Qt::NoModifier) |
                                 (a.modifiers & kAccelCtrl ? Qt::ControlModifier : Qt::NoModifier);
    if (mods == want && key->key() == QChar(a.key).toUpper().unicode()) return a.command;
  }
  return 0;
}

bool AcceleratorFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
    return false;
  if (!watched->isWidgetType() || QApplication::activeModalWidget()) return false;
  QWidget* w = static_cast<QWidget*>(watched);
  if (w->window() != owner_) return false;
  int command = CommandFor(static_cast<QKeyEvent*>(event));
  if (!command) return false;
  if (event->type() == QEvent::ShortcutOverride) {
    event->accept();
    return true;
  }
  // Like a menu, an accelerator does nothing for a disabled command.
  if (QAction* act = owner_->Action(command); act && act->isEnabled()) owner_->DoCommand(command);
  return true;
}

MainWindow::MainWindow() : workspace_(new QMdiArea(this)) {
  gPatriarch = this;
  SetPanelHost(this);
  setObjectName("Document Window");
  setWindowTitle(ToQString(LoadResourceString(kMsgProgramName)));  // "Tarnwick"
  workspace_->setBackground(ToQColor(gPanelLightColor));
  setCentralWidget(workspace_);
  resize(640, 480);
  LoadMenuResource(kMainMenuId, menus_);
  gIndexBM = 0;
  BuildMenus(menus_);
  // The desktop session ending: offer to save, but never hold the end up.
  connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { SessionEnding(); });
  idle_.setInterval(0);
  connect(&idle_, &QTimer::timeout, this, &MainWindow::IdleCycle);

  RegisterCommand(kCmdAbout, [this] { ShowHelp(this); });
  // Commands on the top panel window.
  auto onTop = [](auto op) {
    return [op] {
      if (PanelWindow* top = TopPanelWindow()) op(top);
    };
  };
  RegisterCommand(kCmdCloseWindow, onTop([](PanelWindow* w) {
    if (w->Close()) gDocDirty = TRUE;
  }));
  RegisterCommand(kCmdPrintWindow, onTop([](PanelWindow* w) { w->Print(); }));
  RegisterCommand(kCmdExportPicture, onTop([](PanelWindow* w) { w->Export(TRUE); }));
  for (int id : {kCmdCut, kCmdCopy, kCmdPaste, kCmdClear, kCmdSelectAll})
    RegisterCommand(id, onTop([id](PanelWindow* w) {
      w->Edit(id);
      if (id == kCmdCut || id == kCmdPaste || id == kCmdClear) gDocDirty = TRUE;
    }));
  // View-only while runs exist: their sampling must stay as recorded.
  RegisterCommand(kCmdSamplingOptions, [this] { GetSamplingOptions(gNumDataSets != 0 ? TRUE : FALSE, this); });
  RegisterCommand(kCmdArrangeWindow, onTop([](PanelWindow* w) {
    gDocDirty = TRUE;
    w->Configure();
  }));
  RegisterCommand(kCmdHideWindow, onTop([](PanelWindow* w) {
    gDocDirty = TRUE;
    w->Hide();  // a display too is only hidden: its Display menu item shows it again
  }));
  RegisterCommand(kCmdQuit, [this] { close(); });
}

MainWindow::~MainWindow() {
  for (auto it = beforeDestroy.rbegin(); it != beforeDestroy.rend(); ++it) (*it)();
  if (gPatriarch == this) gPatriarch = nullptr;
  if (GetPanelHost() == this) SetPanelHost(nullptr);
}

void MainWindow::BuildMenus(const MenuResource& menus) {
  for (const PopupMenuRes& p : menus.popups) {
    QMenu* menu = menuBar()->addMenu(ToQString(p.title));
    popups_.push_back(menu);
    for (const MenuItemRes& item : p.items) {
      if (item.id == 0) {
        menu->addSeparator();
        continue;
      }
      QAction* a = menu->addAction(ToQString(item.text));
      a->setObjectName(QStringLiteral("cmd%1").arg(item.id));
      a->setData(item.id);
      int id = item.id;
      connect(a, &QAction::triggered, this, [this, id] { DoCommand(id); });
      actions_[id] = a;
      enabled_[id] = !item.greyed;
    }
  }
  // Icon items are made on the Experiment and Display menus.
  for (int index : {2, 3})
    if (QMenu* m = Popup(index)) MakeIconMenuItems(m);
  accelerators_ = new AcceleratorFilter(this, menus.accelerators);
  qApp->installEventFilter(accelerators_);
  UpdateCommandStates();
}

void MainWindow::RegisterCommand(int id, std::function<void()> handler) {
  handlers_[id] = std::move(handler);
  UpdateCommandStates();
}

void MainWindow::SetCommandEnabled(int id, bool enabled) {
  enabled_[id] = enabled;
  UpdateCommandStates();
}

void MainWindow::UpdateCommandStates() {
  for (auto& [id, action] : actions_)
    action->setEnabled(handlers_.count(id) && enabled_[id]);
}

QAction* MainWindow::Action(int id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

void MainWindow::AddAction(int id, QAction* action) {
  actions_[id] = action;
  enabled_[id] = true;
  UpdateCommandStates();
}

void MainWindow::ForgetAction(int id) {
  actions_.erase(id);
  handlers_.erase(id);
  enabled_.erase(id);
}

QMenu* MainWindow::Popup(int index) const {
  return index >= 0 && index < static_cast<int>(popups_.size()) ? popups_[index] : nullptr;
}

bool MainWindow::DoCommand(int id) {
  auto it = handlers_.find(id);
  if (it == handlers_.end()) return false;
  if (id >= kFirstFileCommand && id <= kLastFileCommand) EndRunForFileCommand();
  it->second();
  return true;
}

// A File command acts on the experiment as it is at rest: a run in
// progress ends first and joins the document, and the output stops.
void MainWindow::EndRunForFileCommand() {
  if (gRunUi.stopAnalogOutput) gRunUi.stopAnalogOutput();
  if (!gSampling) return;
  StopExperiment();
  SamplingChanged();
}

void MainWindow::SessionEnding() {
  EndRunForFileCommand();
  if (gDocDirty && AskAboutChanges() == 1 && saveDocument) saveDocument();
}

// The cycle runs when the box has sent bytes, and on a coarse timer for
// what happens without them (keep-alives, time limits): a slow run costs
// almost nothing. A box that cannot say when bytes came is polled once per
// pass of the event loop. Either way every user event is handled between
// two cycles.
void MainWindow::SamplingChanged() {
  constexpr int kCoarseCycleMs = 50;
  int fd = gSampling && gSignalInterface ? gSignalInterface->DataReadyHandle() : -1;
  if (boxData_ && boxData_->socket() != fd) {
    boxData_->setEnabled(false);
    boxData_->deleteLater();  // this may run inside its own signal
    boxData_ = nullptr;
  }
  if (!gSampling) {
    idle_.stop();
    return;
  }
  if (fd >= 0 && !boxData_) {
    boxData_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(boxData_, &QSocketNotifier::activated, this, &MainWindow::IdleCycle);
  }
  idle_.setInterval(boxData_ ? kCoarseCycleMs : 0);
  if (!idle_.isActive()) idle_.start();
}

void MainWindow::IdleCycle() {
  // No wake-ups while a cycle runs: an alert it shows has its own loop.
  if (boxData_) boxData_->setEnabled(false);
  if (!RunExperimentCycle()) {
    SamplingChanged();
    return;
  }
  if (boxData_) boxData_->setEnabled(true);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  if (PanelWindow* top = TopPanelWindow()) {
    PanelMessage msg;
    msg.kind = PanelMessage::kKeyDown;
    msg.key = event->key();
    msg.text = event->text();
    msg.modifiers = static_cast<int>(event->modifiers());
    msg.source = this;
    top->Type(msg);
    return;
  }
  QMainWindow::keyPressEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  if (isVisible()) gDocDirty = TRUE;
  QMainWindow::resizeEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Closed from its frame as by "Salir": the run is kept before the question.
  EndRunForFileCommand();
  gDone = TRUE;
  if (gDocDirty) {
    switch (AskAboutChanges()) {
      case 1:
        // Without a way to save yet, saving cannot succeed: stay open.
        if (!saveDocument || saveDocument() != 0) gDone = FALSE;
        break;
      case 3:
        break;
      default:
        gDone = FALSE;
        break;
    }
  }
  if (!gDone) {
    event->ignore();
    return;
  }
  event->accept();
}

void ShowHelp(QWidget* owner) {
  DialogTemplate tpl;
  if (!LoadDialogTemplate(kDlgAbout, tpl)) {
    ErrorAlert(kDlgAlertOutOfMemory, kMsgMemoryForDialog);
    return;
  }
  AboutDialog about(tpl, owner);
  about.setObjectName("about151");
  if (auto* v = qobject_cast<QLabel*>(about.Item(kCtlAboutVersion)))
    v->setText(ToQString(FormatVersionText(2, 3, 4, 0)));
  if (gSignalInterface) {
    if (auto* m = qobject_cast<QLabel*>(about.Item(kCtlAboutInterface)))
      m->setText(ToQString(gSignalInterface->GetModel()));
    if (auto* v = qobject_cast<QLabel*>(about.Item(kCtlAboutInterfaceVersion)))
      v->setText(ToQString(gSignalInterface->GetVersion()));
  } else if (auto* m = qobject_cast<QLabel*>(about.Item(kCtlAboutInterface))) {
    m->setText(ToQString(LoadResourceString(kMsgNone)));  // "ninguno"
  }
  if (owner) about.move(owner->frameGeometry().center() - about.rect().center());
  about.exec();
}
