// Many runs recorded through the keys with the simulated box: each run
// keeps its data list entry and its Experiment menu item and nothing more,
// and deleting the runs gives every object back. Under the asan preset the
// quit at the end is checked by LeakSanitizer too.
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include <QtTest>
#include <filesystem>

#include "data/data_set.h"
#include "acquisition/run.h"
#include "drivers/signal_interface.h"
#include "gui_test_util.h"
#include "gui/app/main_window.h"
#include "gui/app/startup.h"
#include "platform/temp_files.h"
#include "setup/sensor_catalogue.h"
#include "setup/setup_globals.h"
#include "shell/app_state.h"
#include "resource_ids.h"

namespace {

// Every Qt object alive: the windows without a parent and all they own
// (a menu is a window too, but its owner counts it).
int LiveObjects() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (!w->parent()) n += 1 + static_cast<int>(w->findChildren<QObject*>().size());
  return n;
}

int RunItems(MainWindow& w) {
  int n = 0;
  for (int id = kFirstRunMenuItem; id <= kLastRunMenuItem; ++id) n += w.Action(id) != nullptr;
  return n;
}

}  // namespace

class ManyRunsTest : public QObject {
  Q_OBJECT
 private slots:
  void eachRunKeepsItsEntryAndDeletingGivesEverythingBack() {
    ModalCloser modals(50);
    auto window = StartWithSimulatedHeron(TARNWICK_BOXSIM_EXE);
    QVERIFY(window);
    QVERIFY(gSignalInterface && gSignalInterface->Connected());
    QVERIFY(PlugSensor(4, 128, 2));
    gUserSamplePeriod = 10000;
    window->DoCommand(kCmdNewDigits);  // a digits display of A, as a class would have open
    QTest::qWait(20);
    const int before = LiveObjects();

    const int runs = 25;
    for (int r = 0; r < runs; ++r) {
      QTest::keyClick(window.get(), Qt::Key_R, Qt::AltModifier);
      QVERIFY(gSampling);
      QTest::qWait(80);
      QTest::keyClick(window.get(), Qt::Key_Period, Qt::AltModifier);
      QVERIFY(!gSampling);
      QCOMPARE(DataSetList().size(), size_t(r + 1));
      QCOMPARE(RunItems(*window), r + 1);
    }
    QVERIFY(modals.seen.isEmpty());
    // One menu item a run, and a separator before the first.
    QCOMPARE(LiveObjects() - before, runs + 1);

    std::vector<std::string> names;
    for (const DataSetEntry& e : DataSetList()) names.push_back(e.name);
    for (const std::string& name : names) {
      const DataSetEntry* e = FindDataSetEntry(name.c_str());
      QVERIFY(e);
      std::string file = TempFileName("TWX", e->fileNumber);
      DeleteRun(name.c_str());
      QVERIFY(!std::filesystem::exists(file));
    }
    QTest::qWait(20);
    QCOMPARE(RunItems(*window), 0);
    QCOMPARE(LiveObjects(), before);

    modals.Stop();
    window.reset();
    ShutdownApplication();
  }
};

QTEST_MAIN(ManyRunsTest)
#include "many_runs_test.moc"
