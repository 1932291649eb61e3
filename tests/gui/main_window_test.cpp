// The main window for real: menus, accelerators, the idle cycle, the close
// flow and the About box, on the offscreen platform.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <vector>

#include "gui/drawing/icons.h"
#include "gui/app/main_window.h"
#include "gui/app/qt_seams.h"
#include "gui_test_util.h"
#include "shell/app_state.h"
#include "draw/drawing_objects.h"
#include "resource_ids.h"

// Builds a fresh MainWindow for each test slot and checks it by what a user can see or do. QtTest
// calls initTestCase once, then init and cleanup around each slot, so the drawing objects and
// seams are shared while the window is not. Commands are observed through lambdas that write into
// containers local to the slot. An alert or the About box holds up the call that opens it, so the
// answer is queued on a zero-delay timer first and runs inside the nested event loop.
class MainWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    CreateDrawingObjects();
    InstallQtSeams();
  }
  void init() {
    ResetAppState();
    window_ = new MainWindow;
    SetAlertOwner(window_);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
  }
  void cleanup() {
    // A failed check returns from the slot at once, which can leave the document marked as
    // changed; clearing the flag here covers that path too.
    gDocDirty = FALSE;
    delete window_;
  }

  void menusAsShipped() {
    QCOMPARE(window_->windowTitle(), QString("Tarnwick"));
    QCOMPARE(window_->size(), QSize(640, 480));
    QStringList titles;
    for (QAction* a : window_->menuBar()->actions()) titles << a->text();
    QCOMPARE(titles, (QStringList{"&Archivo", QString::fromUtf8("&Edición"), "E&xperimento",
                                  "&Mostrar", "Ay&uda"}));
    // An icon item shows its icon and the text after the number.
    QAction* record = window_->Action(kCmdRecord);
    QVERIFY(record);
    // The number is dropped only where icon 306 is available. Both outcomes are accepted, but text
    // and icon must agree on which one it is.
    QCOMPARE(record->text(), HasIcon(306) ? QString("Grabar     ALT+R")
                                          : QString("306 Grabar     ALT+R"));
    QCOMPARE(record->icon().isNull(), !HasIcon(306));
    QCOMPARE(record->data().toInt(), 13101);
    // Nothing that cannot act yet is offered; what can is.
    QVERIFY(!record->isEnabled());
    QVERIFY(!window_->Action(kCmdCut)->isEnabled());
    QVERIFY(window_->Action(kCmdAbout)->isEnabled());
    QVERIFY(window_->Action(kCmdQuit)->isEnabled());
    // popup() returns at once, unlike exec(), so the slot can go on to wait for the menu and
    // capture it. Index 2 is the third title, "E&xperimento".
    window_->Popup(2)->popup(window_->mapToGlobal(QPoint(80, 20)));
    QVERIFY(QTest::qWaitForWindowExposed(window_->Popup(2)));
    SaveScreenshot(window_->Popup(2), "menu_experimento");
    window_->Popup(2)->hide();
  }

  void iconItemsStopAtTwentyAndNeedTheirIcon() {
    QMenu menu;
    for (int i = 0; i < 22; ++i) menu.addAction(QString("306 Grabar %1").arg(i))->setData(1);
    menu.addAction("9999 Sin icono")->setData(2);
    menu.addAction("300 Sin id");  // id 0: left alone
    // This count is global and outlives a menu; starting from 0 makes the expected 20 independent
    // of menus built earlier.
    gIndexBM = 0;
    QCOMPARE(MakeIconMenuItems(&menu), 20);
    QList<QAction*> a = menu.actions();
    // Actions 0 to 21 come from the loop, so 19 is the twentieth and last one converted and 20 the
    // first left as it was. 22 and 23 are the two added after it.
    QCOMPARE(a[19]->text(), QString("Grabar 19"));
    QCOMPARE(a[20]->text(), QString("306 Grabar 20"));  // no bitmap left
    QCOMPARE(a[22]->text(), QString("9999 Sin icono"));
    QCOMPARE(a[23]->text(), QString("300 Sin id"));
  }

  void acceleratorsDispatchTheirCommands() {
    std::vector<int> ran;
    for (int id : {kCmdNew, kCmdRecord, kCmdStop, kCmdArrangeWindow, kCmdCopy}) {
      // The id is captured by value because the loop variable is gone when the key arrives.
      // Registering is not enough: the command must be enabled as well.
      window_->RegisterCommand(id, [&ran, id] { ran.push_back(id); });
      window_->SetCommandEnabled(id, true);
    }
    QTest::keyClick(window_, Qt::Key_N, Qt::AltModifier);
    QTest::keyClick(window_, Qt::Key_R, Qt::AltModifier);
    QTest::keyClick(window_, Qt::Key_Period, Qt::AltModifier);
    QTest::keyClick(window_, Qt::Key_E, Qt::AltModifier);
    QTest::keyClick(window_, Qt::Key_C, Qt::ControlModifier);
    // One entry for each key, in the order pressed: Alt+N 12901, Alt+R 13101, Alt+. 13104, Alt+E
    // 13208, Ctrl+C 13002.
    QCOMPARE(ran, (std::vector<int>{12901, 13101, 13104, 13208, 13002}));
    window_->SetCommandEnabled(kCmdCopy, false);  // a disabled command ignores its key
    QTest::keyClick(window_, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(ran.size(), size_t(5));
    window_->Action(kCmdNew)->trigger();  // the menu item dispatches the same way
    QCOMPARE(ran.back(), 12901);
  }

  void keysAreHandledBetweenAcquisitionCycles() {
    std::vector<char> order;
    SetExperimentCycle([&order] { order.push_back('C'); });
    window_->RegisterCommand(kCmdArrangeWindow, [&order] { order.push_back('K'); });
    window_->SetCommandEnabled(kCmdArrangeWindow, true);
    gSampling = TRUE;
    window_->SamplingChanged();
    // qWait runs the event loop, which gives the cycle its chance to run. Each of the three waits
    // has to yield at least two cycles for the check at the end.
    QTest::qWait(20);
    QTest::keyClick(window_, Qt::Key_E, Qt::AltModifier);
    QTest::qWait(20);
    QTest::keyClick(window_, Qt::Key_E, Qt::AltModifier);
    QTest::qWait(20);
    gSampling = FALSE;
    window_->SamplingChanged();
    // Counted after SamplingChanged(), so only a cycle that runs once the window knows of the stop
    // would change the size.
    size_t before = order.size();
    QTest::qWait(20);
    QCOMPARE(order.size(), before);  // no cycle once sampling stops
    ASSERT_OR_FAIL(order);
  }

  void closingWithChangesAsksAndHonoursEachAnswer() {
    gDocDirty = TRUE;
    // "Cancelar" keeps the window; "Aceptar" cannot save yet, so it stays too.
    for (int answer : {2, 1}) {
      ClickWhenAlertOpens(answer);
      QVERIFY(!window_->close());
      QVERIFY(window_->isVisible());
    }
    int saves = 0;
    // The result 0 lets the close go ahead after "Aceptar".
    window_->saveDocument = [&saves] { ++saves; return 0; };
    ClickWhenAlertOpens(1);
    QVERIFY(window_->close());
    QCOMPARE(saves, 1);
    // The stub leaves gDocDirty alone, and the reopened window is expected to ask again.
    window_->show();
    ClickWhenAlertOpens(3);  // "No Guardar"
    QVERIFY(window_->close());
    gDocDirty = FALSE;
    window_->show();
    QVERIFY(window_->close());  // nothing to save: no question
  }

  void aboutBoxShowsTheVersion() {
    QString version;
    // Queued before trigger(), which returns only after the box has closed. The text is copied out
    // while the label still exists; if no box opens, version stays empty and the comparison below
    // fails.
    QTimer::singleShot(0, [&version] {
      QWidget* about = QApplication::activeModalWidget();
      QVERIFY(about);
      version = about->findChild<QLabel*>("15102")->text();
      SaveScreenshot(about, "about_151");
      QTest::mouseClick(about, Qt::LeftButton, {}, QPoint(5, 5));  // any click closes
    });
    window_->Action(kCmdAbout)->trigger();
    QCOMPARE(version, QString("2.3.4"));
    QVERIFY(!QApplication::activeModalWidget());
    SaveScreenshot(window_, "main_window");
  }

 private:
  // At least two cycles must lie before, between and after the two keys: C C K C C K C C passes, C
  // K C C K C C does not.
  static void ASSERT_OR_FAIL(const std::vector<char>& order) {
    // Both keys were handled while the cycle kept running around them.
    auto first = std::find(order.begin(), order.end(), 'K');
    QVERIFY(first != order.end());
    QVERIFY(std::count(order.begin(), order.end(), 'K') == 2);
    QVERIFY(std::count(order.begin(), first, 'C') > 1);
    auto second = std::find(first + 1, order.end(), 'K');
    QVERIFY(std::count(first, second, 'C') > 1);
    QVERIFY(std::count(second, order.end(), 'C') > 1);
  }
  // Call this directly before the step that opens the alert: if the event loop runs earlier, the
  // timer finds no modal widget and the check fails. Buttons are found by object name, which is
  // their number: 1 "Aceptar", 2 "Cancelar", 3 "No Guardar".
  static void ClickWhenAlertOpens(int button) {
    QTimer::singleShot(0, [button] {
      QWidget* alert = QApplication::activeModalWidget();
      QVERIFY(alert);
      QCOMPARE(alert->objectName(), QString("alert301"));
      QTest::mouseClick(alert->findChild<QPushButton*>(QString::number(button)), Qt::LeftButton);
    });
  }
  // Owned by the test: made in init and deleted in cleanup.
  MainWindow* window_ = nullptr;
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
