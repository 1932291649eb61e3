/*
 * Builds the top-level window: an MDI workspace as central widget, titled from string resources
 * and coloured from a global background colour.
 */
#include "gui/main_window.h"

#include <QMdiArea>

#include "gui/qt_dc.h"
#include "gui/qt_text.h"
#include "shell/drawing_objects.h"
#include "shell/strings.h"

MainWindow::MainWindow() : workspace_(new QMdiArea(this)) {
  setObjectName("Document Window");
  setWindowTitle(ToQString(GetIndString(128, 4)));  // "Tarnwick"
  workspace_->setBackground(ToQColor(gPatriarchBackColor));
  setCentralWidget(workspace_);
  resize(640, 480);
}
