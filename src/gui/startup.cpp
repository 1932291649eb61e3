#include "gui/startup.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "drivers/interface_search.h"
#include "gui/main_window.h"
#include "gui/qt_seams.h"
#include "gui/qt_text.h"
#include "gui/template_dialog.h"
#include "shell/app_state.h"
#include "shell/drawing_objects.h"
#include "shell/menu_resource.h"

TemplateDialog* ShowSplash() {
  DialogTemplate tpl;
  if (!LoadDialogTemplate(130, tpl)) return nullptr;
  auto* splash = new TemplateDialog(tpl, nullptr);
  splash->setObjectName("splash130");
  splash->setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
  splash->setModal(false);
  if (auto* v = qobject_cast<QLabel*>(splash->Item(13002))) {
    v->setText(ToQString(FormatVersionText(2, 3, 4, 0)));
    v->setStyleSheet("color: white; background: black; padding: 1px 4px;");
  }
  if (QScreen* screen = QGuiApplication::primaryScreen())
    splash->move(screen->availableGeometry().center() - splash->rect().center());
  splash->show();
  QCoreApplication::processEvents();
  return splash;
}

std::unique_ptr<MainWindow> InitApplication(const StartupOptions& options) {
  ResetAppState();
  CreateDrawingObjects(true);
  InstallQtSeams();
  std::unique_ptr<TemplateDialog> splash(ShowSplash());
  auto window = std::make_unique<MainWindow>();
  QCoreApplication::processEvents();

  // The search progress belongs to the start-up picture while it is up.
  SetAlertOwner(splash.get());
  gSignalInterface = GetInterface();
  SetAlertOwner(window.get());
  QCoreApplication::processEvents();

  gDocDirty = FALSE;
  window->show();
  splash.reset();
  gSampling = FALSE;
  gDocDirty = FALSE;
  return window;
}

void ShutdownApplication() {
  delete gSignalInterface;
  gSignalInterface = nullptr;
}
