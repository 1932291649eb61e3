#include "gui_test_util.h"

#include <QDir>
#include <QPixmap>

QString SaveScreenshot(QWidget* w, const QString& name) {
  QString dir = qEnvironmentVariable("TARNWICK_SCREENS_DIR", "build/screens");
  QDir().mkpath(dir);
  QString path = dir + "/" + name + ".png";
  return w->grab().save(path) ? path : QString();
}
