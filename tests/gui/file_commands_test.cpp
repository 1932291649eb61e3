// The File menu while a run is being recorded, end to end: the program's
// own start-up with a simulated box on a pty, the real serial layer, keys
// and menu commands on the real window, real file dialogs and documents.
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <filesystem>

#include "data/data_set.h"
#include "acquisition/run.h"
#include "document/document.h"
#include "drivers/signal_interface.h"
#include "gui/app/main_window.h"
#include "gui/app/startup.h"
#include "platform/temp_files.h"
#include "shell/alerts.h"
#include "setup/sensor_catalogue.h"
#include "setup/setup_globals.h"
#include "shell/app_state.h"
#include "gui_test_util.h"
#include "resource_ids.h"

namespace fs = std::filesystem;

namespace {

// Answers every modal dialog that opens: an alert by its button, a file
// dialog with a path (or cancelled when the path is empty).
struct Answers {
  QStringList seen;   // object names, in order
  QStringList texts;  // every alert's texts, joined
  std::map<QString, int> buttons;
  QString path;
  QTimer timer;

  Answers() {
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      // Marked, not remembered: the next dialog may take the same address.
      if (!modal || modal->property("answered").toBool()) return;
      modal->setProperty("answered", true);
      if (auto* d = qobject_cast<QFileDialog*>(modal)) {
        seen << "file";
        if (path.isEmpty()) {
          QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
          return;
        }
        if (auto* name = d->findChild<QLineEdit*>("fileNameEdit")) name->setText(path);
        QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
        return;
      }
      seen << modal->objectName();
      QStringList words;
      for (auto* l : modal->findChildren<QLabel*>()) words << l->text();
      texts << words.join(" ");
      auto it = buttons.find(modal->objectName());
      int button = it == buttons.end() ? 2 : it->second;
      if (auto* b = modal->findChild<QPushButton*>(QString::number(button)))
        QTimer::singleShot(0, b, [b] { QTest::mouseClick(b, Qt::LeftButton); });
    });
    timer.start();
  }
};

}  // namespace

class FileCommandsTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    qputenv("TARNWICK_BOXSIM", TARNWICK_BOXSIM_EXE);
    dir_ = fs::temp_directory_path() / ("tarnwick-file-cmds-" + std::to_string(QCoreApplication::applicationPid()));
    fs::create_directories(dir_ / "tmp");
    SetTempDirectory((dir_ / "tmp").string());
  }
  void cleanupTestCase() {
    SetTempDirectory("");
    fs::remove_all(dir_);
  }
  void init() {
    window_ = StartWithSimulatedHeron(TARNWICK_BOXSIM_EXE);
    QVERIFY(window_);
    QVERIFY(gSignalInterface && gSignalInterface->Connected());
    QVERIFY(PlugSensor(4, 128, 2));
    gUserSamplePeriod = 10000;
  }
  void cleanup() {
    gDocDirty = FALSE;
    window_.reset();
    ShutdownApplication();
  }

  // Guardar while recording keeps the run in the saved document; a run
  // recorded after that save is asked about on Salir and saved too.
  void saveWhileRecordingThenQuit() {
    Answers answers;
    answers.path = QString::fromStdString((dir_ / "caída.TWX").string());
    answers.buttons["alert301"] = 1;  // "Aceptar": save
    Record();
    window_->DoCommand(kCmdSave);  // "Guardar" while recording
    QVERIFY(!gSampling);
    QCOMPARE(answers.seen, QStringList{"file"});
    QCOMPARE(DataSetList().size(), size_t(1));
    QVERIFY(!gDocDirty);  // what is on disk is the whole experiment
    QCOMPARE(RunsIn(answers.path), 1);

    Record();
    QTest::keyClick(window_.get(), Qt::Key_Q, Qt::AltModifier);  // "Salir"
    QVERIFY(!window_->isVisible());
    QCOMPARE(answers.seen, (QStringList{"file", "alert301"}));
    QCOMPARE(RunsIn(answers.path), 2);
  }

  // Each command that could drop the experiment asks first once the run in
  // progress has ended; "Cancelar" keeps the run.
  void commandsWhileRecordingKeepTheRun() {
    struct Case {
      int command;
      QString asked;
    };
    const Case cases[] = {
        {12901, "alert301"},  // "Nuevo"
        {12902, "alert301"},  // "Abrir..."
        {12906, "file"},      // "Guardar Como...", the dialog cancelled
        {12907, "alert306"},  // "Revertir" (of a saved document)
        {12904, "alert301"},  // "Cerrar la Ventana" (then Salir, cancelled)
    };
    Answers answers;
    answers.path = QString::fromStdString((dir_ / "base.TWX").string());
    QCOMPARE(SaveDocument(FALSE, nullptr), int16_t(0));
    answers.path.clear();  // from now on every dialog is cancelled
    size_t runs = 0;
    for (const Case& c : cases) {
      answers.seen.clear();
      Record();
      window_->DoCommand(c.command);
      if (c.command == kCmdCloseWindow) window_->DoCommand(kCmdQuit);
      QVERIFY2(!gSampling, qPrintable(QString::number(c.command)));
      QCOMPARE(DataSetList().size(), ++runs);
      QVERIFY(gDocDirty);
      QCOMPARE(answers.seen, QStringList{c.asked});
      QVERIFY(window_->isVisible());
    }
  }

  // A signal while recording: the run ends and is kept until the program's
  // shutdown, which takes its temporary file away with the others.
  void aSignalWhileRecordingEndsTheRunFirst() {
    HandleQuitSignals();
    Record();
    ::raise(SIGTERM);
    QTRY_VERIFY(!gSampling);
    QCOMPARE(QuitCode(), 128 + SIGTERM);
    QCOMPARE(DataSetList().size(), size_t(1));
    QVERIFY(fs::exists(TempFileName("TWX", DataSetList()[0].fileNumber)));
    window_.reset();
    ShutdownApplication();
    QVERIFY(fs::is_empty(dir_ / "tmp"));
    init();  // for cleanup()
  }

 private:
  void Record() {
    QVERIFY(window_->Action(kCmdRecord)->isEnabled());
    QTest::keyClick(window_.get(), Qt::Key_R, Qt::AltModifier);  // "Grabar"
    QVERIFY(gSampling);
    QTest::qWait(300);  // some samples come in
  }
  // The recorded runs a document holds, read back from its file.
  int RunsIn(const QString& path) {
    AlertSink* sink = GetAlertSink();
    QuietCount quiet;
    SetAlertSink(&quiet);
    NewDocument(FALSE);
    int16_t opened = OpenDocument(FALSE, path.toUtf8().constData());
    int runs = static_cast<int>(DataSetList().size());
    for (const DataSetEntry& e : DataSetList()) {
      std::unique_ptr<DataSet> data(LoadDataSet(e.name.c_str()));
      if (!data || data->UsedBytes() < 3 * 10) runs = -100;  // a run without its samples
    }
    SetAlertSink(sink);
    return opened == 0 && quiet.shown == 0 ? runs : -1;
  }
  struct QuietCount : AlertSink {
    int shown = 0;
    int ShowAlert(int, const DialogTemplate&, const AlertParams&) override {
      ++shown;
      return 1;
    }
  };
  std::unique_ptr<MainWindow> window_;
  fs::path dir_;
};

QTEST_MAIN(FileCommandsTest)
#include "file_commands_test.moc"
