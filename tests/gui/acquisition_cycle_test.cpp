// The acquisition cycle in the running program: woken by the box's bytes
// and a coarse timer, not run over and over while the box has nothing.
#include <QtTest>

#include "data/data_set.h"
#include "acquisition/run.h"
#include "drivers/signal_interface.h"
#include "gui/app/main_window.h"
#include "gui/app/startup.h"
#include "setup/sensor_catalogue.h"
#include "setup/setup_globals.h"
#include "shell/app_state.h"
#include "gui_test_util.h"
#include "resource_ids.h"

class AcquisitionCycleTest : public QObject {
  Q_OBJECT
 private slots:
  void aSlowRunCyclesRarelyAndAFastOneKeepsEverySample() {
    auto window = StartWithSimulatedHeron(TARNWICK_BOXSIM_EXE);
    QVERIFY(window);
    QVERIFY(gSignalInterface && gSignalInterface->Connected());
    QVERIFY(PlugSensor(4, 128, 2));
    long cycles = 0;
    SetExperimentCycle([&cycles] {
      ++cycles;
      DoExperimentCycle();
    });

    // One sample a second: a wake-up for each sample and the coarse timer's
    // few, where a cycle on every pass of the event loop makes thousands.
    gUserSamplePeriod = 1000000;
    window->DoCommand(kCmdRecord);  // "Grabar"
    QVERIFY(gSampling);
    QTest::qWait(1500);
    window->DoCommand(kCmdStop);  // "Detener"
    QVERIFY(!gSampling);
    qInfo("cycles in 1.5 s of a 1 Hz run: %ld", cycles);
    QVERIFY2(cycles < 200, QByteArray::number(qlonglong(cycles)));
    std::unique_ptr<DataSet> slow(LoadDataSet("Pasada #1"));
    QVERIFY(slow);
    long slowSamples = slow->UsedBytes() / 3;  // at 0 s and 1 s
    QVERIFY(slowSamples >= 1 && slowSamples <= 2);

    // 200 samples a second: the bytes wake the cycle and none is lost.
    gUserSamplePeriod = 5000;
    cycles = 0;
    window->DoCommand(kCmdRecord);
    QVERIFY(gSampling);
    QTest::qWait(1000);
    window->DoCommand(kCmdStop);
    std::unique_ptr<DataSet> fast(LoadDataSet("Pasada #2"));
    QVERIFY(fast);
    const uint8_t* p = fast->FirstData();
    long samples = fast->UsedBytes() / 3;
    QVERIFY2(samples >= 150, QByteArray::number(qlonglong(samples)));
    for (long k = 0; k < samples; ++k) QCOMPARE(p[3 * k] & 0xF0, 0x10);
    QVERIFY(cycles > 0);
    SetExperimentCycle(DoExperimentCycle);
    window.reset();
    ShutdownApplication();
  }
};

QTEST_MAIN(AcquisitionCycleTest)
#include "acquisition_cycle_test.moc"
