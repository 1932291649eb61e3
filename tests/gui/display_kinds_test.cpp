// A display kind drops in through its data alone: registered, it can be
// dropped on a channel, chosen from the menu, and made by the document.
#include <QtTest>

#include "display_probe.h"
#include "gui/displays/display_kinds.h"
#include "gui/app/main_window.h"
#include "gui/app/qt_seams.h"
#include "setup/ch_setup.h"
#include "setup/sensor_catalogue.h"
#include "setup/setup_globals.h"
#include "shell/app_state.h"
#include "draw/drawing_objects.h"

class DisplayKindsTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    CreateDrawingObjects();
    InstallQtSeams();
    ResetAppState();
    ResetSetupGlobals();
    InitChannelRecords();
    QVERIFY(FindStartupSensors());
  }

  void aKindRegisteredAsDataIsDroppedMenuedAndMade() {
    constexpr int16_t kTable = 540, kTableCommand = 13205, kTableIcon = 13;
    QVERIFY(!DisplayKindAvailable(kTableIcon));  // not built: its icon stays dimmed
    RegisterProbeKind(kTableCommand, kTable, kTableIcon, false, true);
    MainWindow window;
    InstallDisplays(window);
    QVERIFY(DisplayKindAvailable(kTableIcon));

    QVERIFY(NewDroppedDisplay(kTableIcon, 1 /* channel input */, 4));
    QCOMPARE(DisplayCount(), 1);
    DisplayWindow* dropped = FirstDisplay();
    QCOMPARE(DisplayWindowType(dropped), int(kTable));
    QCOMPARE(FirstInputChannel(dropped), 4);  // the channel as it is

    QVERIFY(window.DoCommand(kTableCommand));
    QCOMPARE(DisplayCount(), 2);
    while (DisplayWindow* d = FirstDisplay()) DeleteDisplay(d);
  }
};

QTEST_MAIN(DisplayKindsTest)
#include "display_kinds_test.moc"
