// Tarnwick: the command line, start-up and the event loop.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "gui/main_window.h"
#include "document/document.h"
#include "gui/startup.h"

namespace {

const char kUsage[] =
    "usage: tarnwick [options] [DOCUMENT.TWX]\n"
    "  --port DEV        look for a box on DEV (may be given more than once)\n"
    "  --simulate MODEL  start a simulated box of MODEL and look there first\n"
    "  --help            show this help and exit\n"
    "  --version         show the version and exit\n";

// Returns -1 to go on, or the exit code.
int ParseCommandLine(int argc, char** argv, StartupOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!std::strcmp(a, "--help")) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (!std::strcmp(a, "--version")) {
      std::printf("Tarnwick %s\n", TARNWICK_VERSION);
      return 0;
    }
    if (!std::strcmp(a, "--port") || !std::strcmp(a, "--simulate")) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "tarnwick: %s needs a value\n%s", a, kUsage);
        return 2;
      }
      QString value = QString::fromLocal8Bit(argv[++i]);
      if (a[2] == 'p') options.ports << value; else options.simulateModel = value;
      continue;
    }
    if (a[0] == '-' && a[1] == '-') {
      std::fprintf(stderr, "tarnwick: unknown option %s\n%s", a, kUsage);
      return 2;
    }
    options.document = QString::fromLocal8Bit(a);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  StartupOptions options;
  if (int code = ParseCommandLine(argc, argv, options); code >= 0) return code;

  QApplication app(argc, argv);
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
  if (!options.document.isEmpty()) OpenDocument(FALSE, options.document.toLocal8Bit().constData());
  int code = app.exec();
  window.reset();
  ShutdownApplication();
  return code;
}
