// The yardstick for start-up: a bare Qt window that quits once it has
// painted, as tarnwick does under TARNWICK_MEASURE_STARTUP. Compare the two
// as whole processes on the offscreen platform. With --text the window also
// has a menu bar of five menus, so that it starts the fonts as any window
// with words does. E.g.
//   QT_QPA_PLATFORM=offscreen TARNWICK_MEASURE_STARTUP=1 /usr/bin/time -v build/release/bin/tarnwick
//   QT_QPA_PLATFORM=offscreen /usr/bin/time -v build/release/bench/bare_window
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <cstring>

namespace {

class QuitAfterFirstPaint : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint)
      QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle("Tarnwick");
  window.resize(640, 480);
  if (argc > 1 && !std::strcmp(argv[1], "--text"))
    for (const char* menu : {"&Archivo", "&Edición", "E&xperimento", "&Mostrar", "Ay&uda"})
      window.menuBar()->addMenu(QString::fromUtf8(menu));
  window.installEventFilter(new QuitAfterFirstPaint(&window));
  window.show();
  return app.exec();
}
