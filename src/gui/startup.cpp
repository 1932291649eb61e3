/*
 * Brings the program up in a fixed sequence and takes the interface object down again.
 * InitApplication needs a QApplication to exist and sets up screen sizes, drawing objects and
 * colours before it creates a window. The start-up picture then stays up while the main window is
 * built and the interface is obtained. The window is handed to the caller, but the interface goes
 * into a global that ShutdownApplication deletes.
 */
#include "gui/startup.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <cstdio>

#include "drivers/interface_search.h"
#include "gui/bitmaps.h"
#include "gui/main_window.h"
#include "gui/qt_seams.h"
#include "gui/qt_text.h"
#include "gui/template_dialog.h"
#include "shell/app_state.h"
#include "shell/drawing_objects.h"
#include "shell/menu_resource.h"

TemplateDialog* ShowSplash() {
  DialogTemplate tpl;
  // Without the template there is no picture, and InitApplication carries on with a null pointer.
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
  // Handles pending events at once, so the picture can paint before the caller goes on with slower
  // work.
  QCoreApplication::processEvents();
  return splash;
}

std::unique_ptr<MainWindow> InitApplication(const StartupOptions& options) {
  ResetAppState();
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen) {
    gScreenWidth = static_cast<int16_t>(screen->geometry().width());
    gScreenHeight = static_cast<int16_t>(screen->geometry().height());
  }
  // With no screen a depth of 24 is assumed, and the two screen sizes keep their earlier values.
  CreateDrawingObjects(PaletteModeForDepth(screen ? screen->depth() : 24));
  QPalette system = QApplication::palette();
  auto color = [&](QPalette::ColorRole role) {
    QColor c = system.color(role);
    return Color{static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                 static_cast<uint8_t>(c.blue())};
  };
  SetHighlightColor(color(QPalette::Highlight));
  int pictureColors = 0;
  BuildApplicationPalette({color(QPalette::Window), color(QPalette::Highlight),
                           color(QPalette::HighlightedText), color(QPalette::WindowText)},
                          CreateDIBPalette(LoadResourceImage(7266), &pictureColors));
  InstallQtSeams();
  std::unique_ptr<TemplateDialog> splash(ShowSplash());
  auto window = std::make_unique<MainWindow>();
  QCoreApplication::processEvents();

  // The search progress belongs to the start-up picture while it is up.
  SetAlertOwner(splash.get());
  gSignalInterface = GetInterface();
  // Must come before splash.reset() below, or the alert owner would be a deleted dialog.
  SetAlertOwner(window.get());
  QCoreApplication::processEvents();

  QByteArray dir = QCoreApplication::applicationDirPath().toLocal8Bit();
  std::snprintf(gDocPath, sizeof gDocPath, "%s", dir.constData());
  gDocDirty = FALSE;
  window->show();
  splash.reset();
  gSampling = FALSE;
  gDocDirty = FALSE;
  return window;
}

void ShutdownApplication() {
  delete gSignalInterface;
  // Clearing the pointer makes a second call harmless, since deleting null does nothing.
  gSignalInterface = nullptr;
}
