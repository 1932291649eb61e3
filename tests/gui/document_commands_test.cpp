// The File menu's document commands through the real file dialogs: save as,
// new, open again, and the document's name on screen.
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <filesystem>

#include "data/data_cache.h"
#include "document/document.h"
#include "gui/app/document_commands.h"
#include "gui/app/experiment_commands.h"
#include "gui/app/main_window.h"
#include "gui/app/qt_seams.h"
#include "gui_test_util.h"
#include "platform/temp_files.h"
#include "setup/ch_setup.h"
#include "setup/sensor_catalogue.h"
#include "shell/app_state.h"
#include "draw/drawing_objects.h"
#include "shell/text_encoding.h"
#include "resource_ids.h"

namespace fs = std::filesystem;

class DocumentCommandsTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    CreateDrawingObjects();
    InstallQtSeams();
    dir_ = fs::temp_directory_path() / ("tarnwick-gui-doc-" + std::to_string(QCoreApplication::applicationPid()));
    fs::create_directories(dir_ / "tmp");
    SetTempDirectory((dir_ / "tmp").string());
    // A user of our own, so that the documents folder is known.
    fs::create_directories(dir_ / "home");
    qputenv("HOME", QByteArray::fromStdString((dir_ / "home").string()));
    qunsetenv("XDG_CONFIG_HOME");
  }
  void cleanupTestCase() {
    SetTempDirectory("");
    fs::remove_all(dir_);
  }
  void init() {
    ResetAppState();
    ResetDocumentState();  // no document left from the test before
    InitChannelRecords();
    InitDataCaches();
    QVERIFY(FindStartupSensors());
    window_ = new MainWindow;
    SetAlertOwner(window_);
    InstallExperimentCommands(*window_);
    InstallDocumentCommands(*window_);
    NewDocument(FALSE);
    std::snprintf(gDocPath, sizeof gDocPath, "%s", dir_.c_str());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
  }
  void cleanup() {
    gDocDirty = FALSE;
    delete window_;
  }

  void theNameOnScreenKeepsItsAccent() {
    QCOMPARE(window_->windowTitle(), QString::fromUtf8("Tarnwick - sntítulo.TWX"));
    QVERIFY(window_->Action(kCmdSave)->isEnabled());
    QVERIFY(!window_->Action(kCmdRevert)->isEnabled());  // nothing to go back to yet
  }

  void saveAsNewAndOpenThroughTheDialogs() {
    QVERIFY(PlugSensor(4, 146, 2));  // "Presión"
    QString path = QString::fromStdString((dir_ / "presión.TWX").string());
    int dialogs = 0;
    QTimer answer;
    answer.setInterval(30);
    connect(&answer, &QTimer::timeout, [&] {
      auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!d) return;
      if (++dialogs == 1) SaveScreenshot(d, "save_document_dialog");
      // As a user does: the name typed into the dialog's field, then accepted.
      if (auto* name = d->findChild<QLineEdit*>("fileNameEdit")) name->setText(path);
      QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
    });
    answer.start();
    window_->DoCommand(kCmdSaveAs);  // "Guardar Como..."
    QCOMPARE(dialogs, 1);
    QVERIFY(fs::exists(path.toStdString()));
    QCOMPARE(QString::fromUtf8(gDocName), QString::fromUtf8("presión.TWX"));
    QCOMPARE(window_->windowTitle(), QString::fromUtf8("Tarnwick - presión.TWX"));
    QVERIFY(window_->Action(kCmdRevert)->isEnabled());

    window_->DoCommand(kCmdNew);  // "Nuevo": nothing changed, nothing asked
    QCOMPARE(gChSetup[4].plugIconID, int16_t(0));
    QVERIFY(!window_->Action(kCmdRevert)->isEnabled());

    window_->DoCommand(kCmdOpen);  // "Abrir..."
    answer.stop();
    QCOMPARE(dialogs, 2);
    QCOMPARE(gChSetup[4].sensorID, int16_t(146));
    QCOMPARE(QString::fromStdString(Cp1252ToUtf8(gChSetup[4].measurementName)), QString::fromUtf8("Presión"));
    QCOMPARE(QString::fromUtf8(gDocName), QString::fromUtf8("presión.TWX"));

    // The save questions name the document open now.
    gDocDirty = TRUE;
    QStringList asked;
    auto askedAbout = [&asked] {
      QTimer::singleShot(0, [&asked] {
        QWidget* alert = QApplication::activeModalWidget();
        QVERIFY(alert);
        QStringList texts;
        for (auto* l : alert->findChildren<QLabel*>()) texts << l->text();
        asked << alert->objectName() + ": " + texts.join(" ");
        QTest::mouseClick(alert->findChild<QPushButton*>("2"), Qt::LeftButton);  // "Cancelar"
      });
    };
    askedAbout();
    QVERIFY(!window_->close());
    askedAbout();
    window_->SessionEnding();
    QCOMPARE(asked.size(), 2);
    for (const QString& a : asked) {
      QVERIFY2(a.startsWith("alert301: "), qPrintable(a));
      QVERIFY2(a.contains(QString::fromUtf8("\"presión.TWX\"")), qPrintable(a));
    }
  }

  // The file dialogs start in the user's documents folder (home without
  // one), never in the program's folder; then where the user last went.
  void dialogsStartWhereTheUserWorks() {
    fs::path home = dir_ / "home", documents = home / "Documents", lesson = dir_ / "clase";
    fs::create_directories(documents);
    fs::create_directories(lesson);
    QStringList started;
    QString answer;  // the path to choose; empty: cancel
    QTimer dialogs;
    dialogs.setInterval(30);
    connect(&dialogs, &QTimer::timeout, [&] {
      auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      // Marked, not remembered: the next dialog may take the same address.
      if (!d || d->property("answered").toBool()) return;
      d->setProperty("answered", true);
      started << d->directory().absolutePath();
      if (started.size() == 1) SaveScreenshot(d, "open_dialog_starts_in_documents");
      if (answer.isEmpty()) {
        QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
        return;
      }
      if (auto* name = d->findChild<QLineEdit*>("fileNameEdit")) name->setText(answer);
      QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
    });
    dialogs.start();
    window_->DoCommand(kCmdOpen);  // "Abrir...", cancelled
    fs::remove(documents);
    window_->DoCommand(kCmdOpen);
    answer = QString::fromStdString((lesson / "luz.TWX").string());
    window_->DoCommand(kCmdSaveAs);  // "Guardar Como..." into another folder
    QVERIFY(fs::exists(lesson / "luz.TWX"));
    answer.clear();
    window_->DoCommand(kCmdOpen);
    window_->DoCommand(kCmdNew);  // a new document: the folder is still the last one
    window_->DoCommand(kCmdSaveAs);
    auto q = [](const fs::path& p) { return QString::fromStdString(p.string()); };
    QCOMPARE(started, (QStringList{q(documents), q(home), q(home), q(lesson), q(lesson)}));
  }

 private:
  MainWindow* window_ = nullptr;
  fs::path dir_;
};

QTEST_MAIN(DocumentCommandsTest)
#include "document_commands_test.moc"
