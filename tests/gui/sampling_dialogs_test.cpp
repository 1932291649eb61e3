// The sampling options with their condition sub-dialogs, for real.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <vector>

#include "drivers/heron.h"
#include "gui/app/qt_seams.h"
#include "gui/setup/sampling_dialogs.h"
#include "gui_test_util.h"
#include "setup/ch_setup.h"
#include "setup/sensor_catalogue.h"
#include "setup/setup_globals.h"
#include "draw/drawing_objects.h"

namespace {


void Click(QWidget* d, int id) {
  QTest::mouseClick(d->findChild<QAbstractButton*>(QString::number(id)), Qt::LeftButton);
}

}  // namespace

class SamplingDialogsTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    CreateDrawingObjects();
    InstallQtSeams();
    InitChannelRecords();
    QVERIFY(FindStartupSensors());
    gSignalInterface = new Heron;  // capabilities only, no box needed
    PlugSensor(4, 128, 2);
  }
  void cleanupTestCase() {
    delete gSignalInterface;
    gSignalInterface = nullptr;
  }

  void startThroughTheChannelDialogAndStopThroughTheTimeDialog() {
    ResetSetupGlobals();
    DialogScript s;
    QWidget* options = nullptr;
    s.steps = {
        {"dialog135", [&](QWidget* d) {
           options = d;
           Click(d, 13536);  // start: "Canal"
         }},
        {"dialog146", [&](QWidget* d) {
           QVERIFY(!d->findChild<QAbstractButton*>("14605")->isEnabled());  // Heron lacks digital 3
           d->findChild<QLineEdit*>("14611")->setText("12");  // clamped to 10
           d->findChild<QListWidget*>("14618")->setCurrentRow(1);  // "\ Bajando"
           SaveScreenshot(d, "dialog_146");
           Click(d, 1);
           QTimer::singleShot(50, [&] { Click(options, 13514); });  // stop: "Tiempo"
         }},
        {"dialog147", [&](QWidget* d) {
           QCOMPARE(ItemText(d, 14706), QString("segundos"));
           d->findChild<QLineEdit*>("14705")->setText("2.5");
           SaveScreenshot(d, "dialog_147");
           Click(d, 1);
           QTimer::singleShot(50, [&] {
             QCOMPARE(ItemText(options, 13522), QString("(C A, 10.00v \\)"));
             QCOMPARE(ItemText(options, 13523), QString("(2.50 s)"));
             SaveScreenshot(options, "dialog_135");
             Click(options, 1);
           });
         }},
    };
    s.Start();
    QCOMPARE(GetSamplingOptions(FALSE), TRUE);
    QCOMPARE(gStartCondition, int16_t(1));
    QCOMPARE(gStartCondChan, int16_t(4));
    QCOMPARE(gStartCondValue, 10.0);
    QCOMPARE(gStartCondSlope, int16_t(0));
    QCOMPARE(gEndCondition, int16_t(2));
    QCOMPARE(gEndCondValue, 2.5);
  }

  void aCancelledSubDialogLeavesTheConditionAsItWas() {
    ResetSetupGlobals();
    DialogScript s;
    QWidget* options = nullptr;
    s.steps = {
        {"dialog135", [&](QWidget* d) {
           options = d;
           Click(d, 13538);  // start: "Muestras"
         }},
        {"dialog147", [&](QWidget* d) {
           QCOMPARE(ItemText(d, 14706), QString("muestras"));
           Click(d, 2);
           QTimer::singleShot(50, [&] {
             QVERIFY(options->findChild<QAbstractButton*>("13535")->isChecked());  // still "Ninguna"
             QVERIFY(!options->findChild<QWidget*>("13533")->isVisible());
             Click(options, 1);
           });
         }},
    };
    s.Start();
    QCOMPARE(GetSamplingOptions(FALSE), TRUE);
    QCOMPARE(gStartCondition, int16_t(0));
  }

  void aPeriodBetweenTableEntriesTakesTheFasterOne() {
    ResetSetupGlobals();
    gUserSamplePeriod = 300;
    DialogScript s;
    s.steps = {{"dialog135", [](QWidget* d) {
                  QCOMPARE(ItemText(d, 13524), QString("4000"));
                  QCOMPARE(ItemText(d, 13517), QString("Hz"));
                  Click(d, 1);
                }}};
    s.Start();
    QCOMPARE(GetSamplingOptions(FALSE), TRUE);
    QCOMPARE(gUserSamplePeriod, 250u);
  }

  void slowRatesAndViewOnly() {
    ResetSetupGlobals();
    gUserSamplePeriod = 5000000;
    DialogScript s;
    bool okEnabled = true;
    s.steps = {{"alert211", [](QWidget* d) { Click(d, 1); }},
               {"dialog135", [&](QWidget* d) {
                  QCOMPARE(ItemText(d, 13524), QString("5"));
                  QCOMPARE(ItemText(d, 13517), QString("s"));
                  okEnabled = d->findChild<QAbstractButton*>("1")->isEnabled();
                  Click(d, 2);
                }}};
    s.Start();
    QCOMPARE(GetSamplingOptions(TRUE), FALSE);
    QVERIFY(!okEnabled);
    QCOMPARE(gUserSamplePeriod, 5000000u);
  }
};

QTEST_MAIN(SamplingDialogsTest)
#include "sampling_dialogs_test.moc"
