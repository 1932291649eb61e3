// The main window on a small screen: a 1024 x 768 screen (run a second time
// at scale 2, where it is 512 x 384). The window opens inside the screen's
// free area, and what the workspace cannot show it scrolls to.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollBar>
#include <QtTest>

#include "../core/fake_box.h"
#include "data/data_cache.h"
#include "acquisition/run.h"
#include "document/document.h"
#include "gui/displays/display_kinds.h"
#include "gui/app/document_commands.h"
#include "gui/app/experiment_commands.h"
#include "gui/app/main_window.h"
#include "gui/app/qt_seams.h"
#include "gui/setup/setup_window.h"
#include "gui_test_util.h"
#include "setup/ch_setup.h"
#include "setup/sensor_catalogue.h"
#include "setup/setup_globals.h"
#include "shell/app_state.h"
#include "draw/drawing_objects.h"

namespace {
// The Heron's picture on a box without a wire.
class HeronPicture : public FakeBox {
 public:
  HeronPicture() : FakeBox(kHeron) { pictureId = 135; }
};
}  // namespace

class ScreenFitTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void theMainWindowFitsTheScreen() {
    CreateDrawingObjects();
    InstallQtSeams();
    ResetAppState();
    ResetSetupGlobals();
    InitChannelRecords();
    InitDataCaches();
    QVERIFY(FindStartupSensors());
    gSignalInterface = new HeronPicture;
    auto window = std::make_unique<MainWindow>();
    InstallExperimentCommands(*window);
    InstallDocumentCommands(*window);
    InstallDisplays(*window);
    InstallSetupWindow(*window);
    NewDocument(FALSE);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTest::qWait(20);
    QVERIFY(!gDocDirty);  // fitting the window is no change to the new document
    QRect room = window->screen()->availableGeometry();
    bool doubled = window->devicePixelRatio() > 1.5;
    QCOMPARE(room.size(), doubled ? QSize(512, 384) : QSize(1024, 768));
    SaveScreenshot(window.get(), doubled ? "main_window_1024x768_x2" : "main_window_1024x768");
    QVERIFY2(room.contains(window->frameGeometry()),
             qPrintable(QString("window %1x%2+%3+%4 on %5x%6")
                            .arg(window->frameGeometry().width()).arg(window->frameGeometry().height())
                            .arg(window->frameGeometry().x()).arg(window->frameGeometry().y())
                            .arg(room.width()).arg(room.height())));
    // The whole setup window is in view, or the workspace scrolls to its
    // bottom and right edges.
    QMdiSubWindow* setup = gSetup->Frame();
    QWidget* view = window->Workspace()->viewport();
    QRect shown(QPoint(0, 0), view->size());
    QScrollBar* down = window->Workspace()->verticalScrollBar();
    QScrollBar* across = window->Workspace()->horizontalScrollBar();
    QVERIFY(setup->geometry().bottom() <= shown.bottom() + down->maximum());
    QVERIFY(setup->geometry().right() <= shown.right() + across->maximum());
    if (!doubled) QVERIFY(shown.contains(setup->geometry()));  // at 1024 x 768 it all shows at once
    StopExperiment();
    NewDocument(FALSE);
    gDocDirty = FALSE;
    window.reset();
    delete gSignalInterface;
    gSignalInterface = nullptr;
  }
};

int main(int argc, char** argv) {
  // A screen of 1024 x 768 for the offscreen platform.
  QString config = QDir::temp().filePath(QString("tarnwick-screen-%1.json").arg(QCoreApplication::applicationPid()));
  QFile f(config);
  if (!f.open(QIODevice::WriteOnly)) return 1;
  f.write(R"({"screens":[{"name":"small","x":0,"y":0,"width":1024,"height":768,"logicalDpi":96}]})");
  f.close();
  qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
  QApplication app(argc, argv);
  ScreenFitTest test;
  int code = QTest::qExec(&test, argc, argv);
  QFile::remove(config);
  return code;
}

#include "screen_fit_test.moc"
