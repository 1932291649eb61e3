// The sensor chooser and the channel dialogs, with the simulated Heron box
// behind an in-memory port for live readings.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "../core/drivers/sim_port.h"
#include "boxsim/heron_sim.h"
#include "drivers/heron.h"
#include "drivers/serial_link.h"
#include "gui/setup/channel_dialogs.h"
#include "gui/app/qt_seams.h"
#include "gui/drawing/qt_text.h"
#include "gui_test_util.h"
#include "platform/port_list.h"
#include "setup/sensor_catalogue.h"
#include "draw/drawing_objects.h"

namespace {

// Runs `act` on the dialog once it is up (polling, since the dialog may
// open behind a notice).
void WhenOpen(const QString& name, std::function<void(QWidget*)> act) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, name, act] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) return;
    if (w->objectName() == "alert211") {  // the view-only notice: go on
      QTest::mouseClick(w->findChild<QPushButton*>("1"), Qt::LeftButton);
      return;
    }
    if (w->objectName() != name) return;
    poll->stop();
    poll->deleteLater();
    act(w);
  });
  poll->start(20);
}


}  // namespace

class ChannelDialogsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    CreateDrawingObjects();
    InstallQtSeams();
    InitChannelRecords();
    QVERIFY(FindStartupSensors());
    boxsim::HeronConfig config;
    config.signals.analog[0] = {boxsim::Waveform::kConstant, 0, 1, 1.25};
    box_ = std::make_shared<boxsim::HeronSimulator>(config);
    SetSerialPortFactory([this] { return std::make_unique<SimulatedBoxPort>(box_); });
    SetConfiguredPorts({"/dev/simulated"});
    gSignalInterface = new Heron;
    QCOMPARE(gSignalInterface->ConnectWithProgress(), int16_t(0));
  }
  void cleanupTestCase() {
    delete gSignalInterface;
    gSignalInterface = nullptr;
    SetSerialPortFactory(nullptr);
    SetConfiguredPorts({});
  }

  void chooserPlugsTheChosenSensor() {
    WhenOpen("dialog145", [](QWidget* d) {
      auto* list = d->findChild<QListWidget*>("14502");
      QVERIFY(list);
      QCOMPARE(list->count(), 32);
      QCOMPARE(list->item(0)->text(), QString("Sensor de Voltaje"));
      SaveScreenshot(d, "dialog_145");
      list->setCurrentRow(0);
      QTest::mouseClick(d->findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    QCOMPARE(PickSensor(4), TRUE);
    QCOMPARE(gChSetup[4].sensorID, int16_t(128));
    QCOMPARE(gChSetup[4].plugIconID, int16_t(kStandardPlugIcon));
  }

  void calibrationShowsTheLiveReadingAndCommits() {
    PlugSensor(4, 128, 2);
    WhenOpen("dialog128", [](QWidget* d) {
      QTRY_COMPARE_WITH_TIMEOUT(ItemText(d, 12822), QString("1.250"), 3000);  // the box's reading
      QCOMPARE(ItemText(d, 12827), QString("1.250"));  // volts calibration: value = volts
      QTest::mouseClick(d->findChild<QPushButton*>("12816"), Qt::LeftButton);  // "Leer" high
      QCOMPARE(ItemText(d, 12806), QString("1.250"));
      d->findChild<QLineEdit*>("12805")->setText("5");
      d->findChild<QLineEdit*>("12808")->setText("0");
      d->findChild<QLineEdit*>("12807")->setText("0");
      d->findChild<QLineEdit*>("12826")->setText("Fuerza");
      SaveScreenshot(d, "dialog_128");
      QTest::mouseClick(d->findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    QCOMPARE(OpenChannelDialog(4, FALSE), TRUE);
    const ChSetupRec& r = gChSetup[4];
    QCOMPARE(r.highVolts, 1.25);
    QCOMPARE(r.highValue, 5.0);
    QCOMPARE(r.slope, 4.0);
    QCOMPARE(QString(r.measurementName), QString("Fuerza"));
  }

  void aBadMeasurementNameKeepsTheDialogOpen() {
    PlugSensor(4, 128, 2);
    bool refused = false;
    WhenOpen("dialog128", [&refused](QWidget* d) {
      d->findChild<QLineEdit*>("12826")->setText("2x");
      QTimer::singleShot(0, [&refused] {
        QWidget* alert = QApplication::activeModalWidget();
        refused = alert && alert->objectName() == "alert212";
        if (alert) QTest::mouseClick(alert->findChild<QPushButton*>("1"), Qt::LeftButton);
      });
      QTest::mouseClick(d->findChild<QPushButton*>("1"), Qt::LeftButton);
      QVERIFY(d->isVisible());
      QTest::mouseClick(d->findChild<QPushButton*>("2"), Qt::LeftButton);
    });
    QCOMPARE(OpenChannelDialog(4, FALSE), FALSE);
    QVERIFY(refused);
    QCOMPARE(QString(gChSetup[4].measurementName), QString("Voltaje"));
  }

  void viewOnlyDisablesAceptar() {
    PlugSensor(4, 128, 2);
    bool okEnabled = true;
    WhenOpen("dialog128", [&okEnabled](QWidget* d) {
      okEnabled = d->findChild<QPushButton*>("1")->isEnabled();
      QTest::keyClick(d, Qt::Key_Escape);
    });
    QCOMPARE(OpenChannelDialog(4, TRUE), FALSE);
    QVERIFY(!okEnabled);
  }

  void digitalDialogs() {
    InitChannelRecords();
    PlugSensor(0, 130, 2);  // photogate and picket fence: generic parameters
    WhenOpen("dialog129", [](QWidget* d) {
      QCOMPARE(ItemText(d, 12912), QString("0.050"));
      QVERIFY(!d->findChild<QWidget*>("12915")->isVisible());  // one parameter: one row
      d->findChild<QLineEdit*>("12912")->setText("0.02");
      SaveScreenshot(d, "dialog_129");
      QTest::mouseClick(d->findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    QCOMPARE(OpenChannelDialog(0, FALSE), TRUE);
    QCOMPARE(gChSetup[0].params[0].value, 0.02);

    InitChannelRecords();
    PlugSensor(0, gMotionSensorID, 2);
    gChSetup[0].params[0].value = 22;
    WhenOpen("dialog154", [](QWidget* d) {
      auto* rates = d->findChild<QListWidget*>("15419");
      QCOMPARE(rates->count(), 12);
      QCOMPARE(rates->currentRow(), 4);  // 22 Hz selects 25 Hz
      SaveScreenshot(d, "dialog_154");
      QTest::mouseClick(d->findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    QCOMPARE(OpenChannelDialog(0, FALSE), TRUE);
    QCOMPARE(gChSetup[0].params[0].value, 25.0);

    InitChannelRecords();
    PlugSensor(0, gRotationSensorID, 2);
    WhenOpen("dialog141", [](QWidget* d) {
      d->findChild<QListWidget*>("14115")->setCurrentRow(2);  // "Polea Mediana (Ranura)"
      SaveScreenshot(d, "dialog_141");
      QTest::mouseClick(d->findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    QCOMPARE(OpenChannelDialog(0, FALSE), TRUE);
    QCOMPARE(gChSetup[0].params[0].value, 360.0);  // low resolution as plugged (div 360)
    QCOMPARE(gChSetup[0].params[1].value, 9.0);
    QCOMPARE(gChSetup[0].params[2].value, 360.0);
  }

 private:
  std::shared_ptr<boxsim::HeronSimulator> box_;
};

QTEST_MAIN(ChannelDialogsTest)
#include "channel_dialogs_test.moc"
