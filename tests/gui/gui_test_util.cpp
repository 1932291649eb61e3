#include "gui_test_util.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

#include "gui/app/main_window.h"
#include "gui/app/startup.h"

QString SaveScreenshot(QWidget* w, const QString& name) {
  QString dir = qEnvironmentVariable("TARNWICK_SCREENS_DIR", "build/screens");
  QDir().mkpath(dir);
  QString path = dir + "/" + name + ".png";
  return w->grab().save(path) ? path : QString();
}

void DialogScript::Start(int intervalMs) {
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || w == last_ || next_ >= steps.size() || w->objectName() != steps[next_].first) return;
    last_ = w;
    Step step = steps[next_++].second;
    QTimer::singleShot(0, [step, w] { step(w); });
  });
  timer_.start(intervalMs);
}

QString ItemText(QWidget* dialog, int id) {
  QWidget* w = dialog->findChild<QWidget*>(QString::number(id));
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  return {};
}

std::unique_ptr<MainWindow> StartWithSimulatedHeron(const char* boxsimExe) {
  qputenv("TARNWICK_BOXSIM", boxsimExe);
  StartupOptions options;
  options.simulateModel = "heron";
  options.ports << "/dev/tarnwick-no-such-port";
  return InitApplication(options);
}

ModalCloser::ModalCloser(int intervalMs) {
  timer_.setInterval(intervalMs);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    if (QWidget* m = QApplication::activeModalWidget()) {
      seen << m->objectName();
      m->close();
    }
  });
  timer_.start();
}
