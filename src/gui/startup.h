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

// The start-up picture (dialog 130) with the version text, centred on the
// screen, shown without waiting.
TemplateDialog* ShowSplash();

// Builds everything the program needs and shows the main window; returns
// it, or nullptr when start-up failed.
std::unique_ptr<MainWindow> InitApplication(const StartupOptions& options);

// Deletes the interface object and what start-up made.
void ShutdownApplication();
