// Tarnwick: the command line, start-up and the event loop.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <clocale>

#include "gui/app/main_window.h"
#include "document/document.h"
#include "gui/app/startup.h"

int main(int argc, char** argv) {
  StartupOptions options;
  // Help and the version are printed without a window system.
  if (AsksForHelpOrVersion(argc, argv)) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (int code = ParseCommandLine(arguments, options); code >= 0) return code;
  }

  QApplication app(argc, argv);
  // The application object has taken Qt's own options; the rest are ours.
  if (int code = ParseCommandLine(QApplication::arguments(), options); code >= 0) return code;
  HandleQuitSignals();
  // Qt takes the user's locale for the C library; the program's numbers
  // always use ".", so the C library's numeric conventions stay "C".
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName("Tarnwick");
  QApplication::setApplicationVersion(TARNWICK_VERSION);
  // Qt's own dialogs (files, printing) speak the program's language.
  QTranslator qtSpanish;
  if (qtSpanish.load(QLocale(QLocale::Spanish), "qtbase", "_",
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtSpanish);

  auto window = InitApplication(options);
  if (!window) return 1;
  if (!options.document.isEmpty() && QuitCode() < 0)
    OpenDocument(FALSE, options.document.toLocal8Bit().constData());
  // A signal during start-up or the opening is answered here.
  int code = QuitCode() >= 0 ? QuitCode() : app.exec();
  window.reset();
  ShutdownApplication();
  return code;
}
