// Tarnwick: start-up and the event loop.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <cstring>

#include "gui/main_window.h"
#include "gui/qt_seams.h"
#include "drivers/signal_interface.h"
#include "shell/drawing_objects.h"

namespace {

const char kUsage[] =
    "usage: tarnwick [options] [DOCUMENT.TWX]\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("Tarnwick %s\n", TARNWICK_VERSION);
      return 0;
    }
    if (argv[i][0] == '-' && argv[i][1] == '-') {
      std::fprintf(stderr, "tarnwick: unknown option %s\n%s", argv[i], kUsage);
      return 2;
    }
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName("Tarnwick");
  QApplication::setApplicationVersion(TARNWICK_VERSION);
  // Qt's own dialogs (files, printing) speak the program's language.
  QTranslator qtSpanish;
  if (qtSpanish.load(QLocale(QLocale::Spanish), "qtbase", "_",
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtSpanish);

  CreateDrawingObjects();
  InstallQtSeams();

  MainWindow window;
  SetAlertOwner(&window);
  window.show();
  int code = app.exec();
  delete gSignalInterface;
  gSignalInterface = nullptr;
  return code;
}
