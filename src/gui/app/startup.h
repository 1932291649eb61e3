// Start-up in its fixed order and shutdown.
#pragma once

#include <QStringList>
#include <memory>

class MainWindow;
class TemplateDialog;

struct StartupOptions {
  QStringList ports;       // --port DEV, in order
  QString simulateModel;   // --simulate MODEL
  QString document;        // a document to open
};

// The program's own options, from the arguments the application object
// left after taking Qt's own (-platform, -style...): --port DEV (again for
// more), --simulate MODEL, --help, --version and the document to open.
// Returns -1 to go on, or the exit code (help and version printed).
int ParseCommandLine(const QStringList& arguments, StartupOptions& options);
// Whether the arguments ask only for help or the version, which needs no
// window system.
bool AsksForHelpOrVersion(int argc, char** argv);

// SIGTERM, SIGINT and SIGHUP (the desktop logging out, Ctrl+C) end the
// program through its orderly quit: the run in progress stops and every
// run's temporary file goes, without a question nobody may be there to
// answer. QuitCode() is -1, or the exit code once such a signal came.
void HandleQuitSignals();
int QuitCode();

// The start-up picture (dialog 130) with the version text, centred on the
// screen, shown without waiting.
TemplateDialog* ShowSplash();

// Builds everything the program needs and shows the main window; returns
// it, or nullptr when start-up failed.
std::unique_ptr<MainWindow> InitApplication(const StartupOptions& options);

// Deletes the interface object and what start-up made.
void ShutdownApplication();
