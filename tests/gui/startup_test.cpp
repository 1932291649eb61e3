// Start-up on a machine with no box: the search progress, alert 200, the
// chooser, then the main window.
#include <QAbstractButton>
#include <QMenu>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "data/data_set.h"
#include "acquisition/run.h"
#include "drivers/interface_search.h"
#include "drivers/signal_interface.h"
#include "gui/app/main_window.h"
#include "gui/app/startup.h"
#include "gui/framework/template_dialog.h"
#include "setup/sensor_catalogue.h"
#include "setup/setup_globals.h"
#include "shell/app_state.h"
#include "gui_test_util.h"
#include "resource_ids.h"

class StartupTest : public QObject {
  Q_OBJECT
 private slots:
  void noBoxLeadsThroughTheChooserToTheMainWindow() {
    QStringList seen;
    bool chooserCancelEnabled = true;
    QStringList offered;
    QString preselected;
    QTimer watcher;
    watcher.setInterval(20);
    connect(&watcher, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == "progress133" && !seen.contains("progress133")) {
          seen << "progress133";
          SaveScreenshot(w, "progress_133");
        }
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) return;
      seen << modal->objectName();
      if (modal->objectName() == "alert200") {
        QTest::mouseClick(modal->findChild<QPushButton*>("2"), Qt::LeftButton);
      } else if (modal->objectName() == "chooser143") {
        SaveScreenshot(modal, "chooser_143");
        chooserCancelEnabled = modal->findChild<QPushButton*>("2")->isEnabled();
        for (const char* id : {"14309", "14306", "14307", "14308"}) {
          auto* b = modal->findChild<QAbstractButton*>(id);
          if (b->isEnabled()) offered << id;
          if (b->isChecked()) preselected = id;
        }
        QTest::mouseClick(modal->findChild<QPushButton*>("1"), Qt::LeftButton);
      }
    });
    watcher.start();
    StartupOptions options;
    options.ports << "/dev/tarnwick-no-such-port";  // nothing answers here
    auto window = InitApplication(options);
    watcher.stop();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(seen.filter("alert200").size(), 1);
    QVERIFY(seen.contains("chooser143"));
    QVERIFY(seen.contains("progress133"));
    QVERIFY(!chooserCancelEnabled);
    // Only the models this program can make are offered; the first of the
    // search among them is preselected.
    QCOMPARE(offered, QStringList{"14307"});
    QCOMPARE(preselected, QString("14307"));  // Heron
    // An interface to work with, not connected; connecting stays offered.
    QVERIFY(gSignalInterface);
    QCOMPARE(gSignalInterface->GetType(), int16_t(kHeron));
    QCOMPARE(gSignalInterface->Connected(), FALSE);
    QVERIFY(!window->Action(kCmdRecord)->isEnabled());
    QVERIFY(window->Action(kCmdConnect)->isEnabled());
    QVERIFY(window->Action(kCmdChangeInterface)->isEnabled());
    window.reset();
    for (QWidget* w : QApplication::topLevelWidgets())
      QVERIFY(!(w->isVisible() && w->objectName() == "splash130"));
    ShutdownApplication();
  }

  void aSimulatedBoxIsFoundAndConnected() {
    ModalCloser modals(50);
    auto window = StartWithSimulatedHeron(TARNWICK_BOXSIM_EXE);
    QVERIFY(window);
    QVERIFY(modals.seen.isEmpty());  // no alert, no chooser: the box answered
    QVERIFY(gSignalInterface);
    QCOMPARE(gSignalInterface->GetType(), int16_t(kHeron));
    QCOMPARE(gSignalInterface->Connected(), TRUE);
    QCOMPARE(QString(gSignalInterface->GetVersion()), QString("2.10"));

    // A run recorded with the keys, as a user does it.
    QVERIFY(PlugSensor(4, 128, 2));
    gUserSamplePeriod = 10000;
    QVERIFY(window->Action(kCmdRecord)->isEnabled());
    QVERIFY(!window->Action(kCmdStop)->isEnabled());
    QTest::keyClick(window.get(), Qt::Key_R, Qt::AltModifier);
    QVERIFY(gSampling);
    QVERIFY(!window->Action(kCmdRecord)->isEnabled());
    QVERIFY(window->Action(kCmdStop)->isEnabled());
    QTest::qWait(400);  // the idle cycle takes the samples in
    QTest::keyClick(window.get(), Qt::Key_Period, Qt::AltModifier);
    QVERIFY(!gSampling);
    QVERIFY(modals.seen.isEmpty());
    QCOMPARE(DataSetList().size(), size_t(1));
    std::unique_ptr<DataSet> run(LoadDataSet("Pasada #1"));
    QVERIFY(run);
    QVERIFY(run->UsedBytes() / 3 >= 20);  // one channel: 3 bytes a sample
    QAction* item = window->findChild<QAction*>("cmd13118");
    QVERIFY(item);
    QCOMPARE(item->text(), QString("Pasada #1"));
    QMenu* experiment = window->Popup(2);
    experiment->popup(window->mapToGlobal(QPoint(60, 20)));
    QTest::qWait(50);
    SaveScreenshot(experiment, "experiment_menu_with_run");
    experiment->hide();
    QVERIFY(window->Action(kCmdRecord)->isEnabled());
    modals.Stop();

    QTimer::singleShot(0, [] {
      QWidget* about = QApplication::activeModalWidget();
      QVERIFY(about);
      SaveScreenshot(about, "about_151_heron");
      about->close();
    });
    ShowHelp(window.get());
    window.reset();
    ShutdownApplication();
  }

  // "Cambiar Interface...": the document question first, then the chooser
  // with the box's model; the same model again reconnects it.
  void changingTheInterface() {
    auto window = StartWithSimulatedHeron(TARNWICK_BOXSIM_EXE);
    QVERIFY(window);
    SignalInterface* box = gSignalInterface;
    QVERIFY(box && box->Connected());
    QVERIFY(window->Action(kCmdChangeInterface)->isEnabled());
    struct Case {
      int documentAnswer;  // to alert 301; 0: the document is unchanged
      int chooserAnswer;   // 0: no chooser
      QStringList seen;
    };
    const Case cases[] = {
        {2, 0, {"alert301"}},                            // "Cancelar": nothing happens
        {3, 2, {"alert301", "chooser143"}},              // chooser cancelled
        {0, 1, {"chooser143", "progress133"}},           // the same model: reconnected
    };
    for (const Case& c : cases) {
      gDocDirty = c.documentAnswer ? TRUE : FALSE;
      QStringList seen;
      QTimer watcher;
      watcher.setInterval(10);
      connect(&watcher, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->isVisible() && w->objectName() == "progress133" && !seen.contains("progress133"))
            seen << "progress133";
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->property("answered").toBool() || modal->objectName() == "progress133") return;
        modal->setProperty("answered", true);
        seen << modal->objectName();
        int answer = modal->objectName() == "alert301" ? c.documentAnswer : c.chooserAnswer;
        if (modal->objectName() == "chooser143" && !modal->findChild<QAbstractButton*>("14307")->isChecked())
          seen << "not preselected";
        if (auto* b = modal->findChild<QPushButton*>(QString::number(answer)))
          QTimer::singleShot(0, b, [b] { QTest::mouseClick(b, Qt::LeftButton); });
      });
      watcher.start();
      window->DoCommand(kCmdChangeInterface);
      watcher.stop();
      QCOMPARE(seen, c.seen);
      QCOMPARE(gSignalInterface, box);
      QCOMPARE(box->Connected(), TRUE);
      QVERIFY(window->Action(kCmdRecord)->isEnabled());
    }
    gDocDirty = FALSE;
    window.reset();
    ShutdownApplication();
  }

  // For measuring start-up: no search (an unconnected Heron, nothing asked)
  // and the event loop ends by itself once the main window has painted.
  void measuringStartupQuitsOnceTheWindowHasPainted() {
    qputenv("TARNWICK_MEASURE_STARTUP", "1");
    ModalCloser modals(20);
    StartupOptions options;
    options.ports << "/dev/tarnwick-no-such-port";
    auto window = InitApplication(options);
    QVERIFY(window);
    bool timedOut = false;
    QTimer::singleShot(10000, [&] {
      timedOut = true;
      QCoreApplication::quit();
    });
    QCoreApplication::exec();
    modals.Stop();
    qunsetenv("TARNWICK_MEASURE_STARTUP");
    QVERIFY(!timedOut);
    QVERIFY(modals.seen.isEmpty());  // nothing asked, not even at the close
    QVERIFY(gSignalInterface);
    QCOMPARE(gSignalInterface->GetType(), int16_t(kHeron));
    QCOMPARE(gSignalInterface->Connected(), FALSE);
    window.reset();
    ShutdownApplication();
  }

  void splashShowsTheVersion() {
    std::unique_ptr<TemplateDialog> splash(ShowSplash());
    QVERIFY(splash);
    SaveScreenshot(splash.get(), "splash_130");
    QCOMPARE(splash->findChild<QWidget*>("13002")->property("text").toString(), QString("2.3.4"));
  }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
