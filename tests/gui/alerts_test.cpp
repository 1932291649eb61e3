// Alerts shown for real: template dialogs on the offscreen platform.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "gui/framework/custom_controls.h"
#include "gui/app/qt_seams.h"
#include "gui/drawing/qt_text.h"
#include "gui/framework/template_dialog.h"
#include "gui_test_util.h"
#include "platform/clock.h"
#include "shell/alerts.h"
#include "draw/drawing_objects.h"
#include "shell/progress.h"
#include "resource_ids.h"

namespace {

// Gathers the non-empty label texts, so tests can look for a line without knowing which control
// holds it.
QStringList LabelTexts(QWidget* w) {
  QStringList out;
  for (auto* l : w->findChildren<QLabel*>())
    if (!l->text().isEmpty()) out << l->text();
  return out;
}

// Runs `inspect` on the alert once it is up, then clicks button `buttonId`.
void WhenAlertOpens(std::function<void(QWidget*)> inspect, int buttonId) {
  // ErrorAlert blocks until the dialog closes, so the timer must be set before the call; it fires
  // inside the dialog's own event loop.
  QTimer::singleShot(0, [inspect, buttonId] {
    QWidget* alert = QApplication::activeModalWidget();
    QVERIFY(alert);
    inspect(alert);
    // Buttons carry their id as object name, and the alert returns the id of the one clicked.
    auto* button = alert->findChild<QPushButton*>(QString::number(buttonId));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
  });
}

}  // namespace

// The slots share one main window, set up once before the first of them as the owner of the
// alerts.
class AlertsTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    CreateDrawingObjects();
    InstallQtSeams();
    main_.setWindowTitle("Tarnwick");
    main_.resize(640, 480);
    main_.move(100, 100);
    main_.show();
    SetAlertOwner(&main_);
  }

  void interfaceAlertFillsBothPlaceholders() {
    QStringList texts;
    QRect geometry;
    // Capturing locals by reference works because the alert is answered, and the callback
    // finished, before ErrorAlert returns.
    WhenAlertOpens([&](QWidget* a) {
      texts = LabelTexts(a);
      geometry = a->frameGeometry();
      QVERIFY(!SaveScreenshot(a, "alert_200").isEmpty());
    }, 1);
    int result = ErrorAlert(kDlgAlertNoInterface, "No se puede encontrar Interface.", "ninguno");
    QCOMPARE(result, 1);  // "Intentar Otra Vez"
    QVERIFY(texts.contains("No se puede encontrar Interface."));
    QVERIFY(texts.contains("Adaptador SCSI: ninguno"));
    QVERIFY(texts.contains("Verifique lo siguiente:"));
    // Centred on the main window.
    QVERIFY(qAbs(geometry.center().x() - main_.frameGeometry().center().x()) <= 2);
    // Two pixels of slack cover rounding when odd and even sizes are centred.
    QVERIFY(qAbs(geometry.center().y() - main_.frameGeometry().center().y()) <= 2);
  }

  void saveChangesAlertAnswersEachButton() {
    const std::string name = FromQString("sntítulo.TWX");
    for (int button : {1, 2, 3}) {
      QStringList texts;
      WhenAlertOpens([&](QWidget* a) {
        texts = LabelTexts(a);
        if (button == 3) SaveScreenshot(a, "alert_301");
      }, button);
      // The same alert is opened three times, and each button must come back as its own id.
      QCOMPARE(ErrorAlert(kDlgAlertSaveChanges, name.c_str()), button);
      QVERIFY(texts.contains(QString::fromUtf8(
          "¿Guardar los cambios en el documento de experimento \"sntítulo.TWX\"?")));
    }
  }

  void defaultAndEscape() {
    // Enter takes the default button ("No Guardar", 3); Escape is cancel (2).
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return); });
    QCOMPARE(ErrorAlert(kDlgAlertSaveChanges, "x"), 3);
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
    QCOMPARE(ErrorAlert(kDlgAlertGeneral, kMsgBadInterfaceData), 2);
  }

  void fileErrorShowsOperationAndReason() {
    QStringList texts;
    WhenAlertOpens([&](QWidget* a) { texts = LabelTexts(a); }, 1);
    // The first argument names the operation, the second the reason: 2 is the text for a file that
    // was not found.
    FileErrorAlert(kMsgOpenDocumentFailed, 2);
    QVERIFY(texts.contains(QString::fromUtf8("Falló al abrir un documento de experimento.")));
    QVERIFY(texts.contains(QString::fromUtf8("No se encontró el archivo")));
  }

  void missingTemplateShowsNothing() {
    // Without a template the answer is 2, the same as cancel. No click is queued, as no dialog
    // should open to receive it.
    QCOMPARE(ErrorAlert(210, 1), 2);
    QCOMPARE(ErrorAlert(4321, "x"), 2);
    QVERIFY(!QApplication::activeModalWidget());
  }

  void progressWindowShowsTheBar() {
    // The manual clock lets the test step through the time the progress display goes by, without
    // real waiting.
    UseManualClock(true);
    ProgressDisplay(kProgressBegin, 1000, "Abertura: sntitulo.TWX");
    AdvanceManualClock(400);
    ProgressDisplay(kProgressReport, 900, "Abertura: sntitulo.TWX");
    AdvanceManualClock(150);
    ProgressDisplay(kProgressReport, 400, "Abertura: sntitulo.TWX");
    // Closing the window may delete the bar; this pointer then turns null instead of dangling, and
    // the last check accepts a deleted or a hidden bar.
    QPointer<DialogPicture> bar;
    // No call hands out the progress window, so it is found among the visible top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible())
        if (auto* b = w->findChild<DialogPicture*>("15202")) bar = b;
    QVERIFY(bar);
    // The reported figure is what remains: 400 left of 1000 means 600 done, or 60 percent.
    QCOMPARE(bar->Percent(), 60);
    SaveScreenshot(bar->window(), "progress_152");
    ProgressDisplay(kProgressEnd, 0, "");
    UseManualClock(false);
    QCoreApplication::processEvents();
    QVERIFY(!bar || !bar->isVisible());
  }

 private:
  QMainWindow main_;
};

// Creates the QApplication before the test object, which the main window member needs, as no
// widget can be built without one.
QTEST_MAIN(AlertsTest)
#include "alerts_test.moc"
