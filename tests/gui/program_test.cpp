// The program binary as a user starts it: its command line next to Qt's own
// options, a document named there, and its end on a signal.
#include <QProcess>
#include <QtTest>
#include <filesystem>
#include <signal.h>

#include "acquisition/data_set.h"
#include "document/document.h"
#include "drivers/signal_interface.h"
#include "gui/main_window.h"
#include "gui/startup.h"
#include "platform/temp_files.h"
#include "setup/sensor_catalogue.h"
#include "setup/setup_globals.h"
#include "shell/app_state.h"

namespace fs = std::filesystem;

namespace {

// The temporary files a program made in `dir` (runs, backups, saves).
QStringList TempFilesIn(const fs::path& dir) {
  QStringList out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().filename().string().rfind("TW", 0) == 0) out << QString::fromStdString(e.path().filename().string());
  return out;
}

}  // namespace

class ProgramTest : public QObject {
  Q_OBJECT
 private slots:
  // A document with two runs recorded over the simulated box, saved by the
  // program's own code.
  void initTestCase() {
    qputenv("TARNWICK_BOXSIM", TARNWICK_BOXSIM_EXE);
    dir_ = fs::temp_directory_path() / ("tarnwick-program-" + std::to_string(QCoreApplication::applicationPid()));
    fs::create_directories(dir_ / "tmp");
    SetTempDirectory((dir_ / "tmp").string());
    StartupOptions options;
    options.simulateModel = "heron";
    options.ports << "/dev/tarnwick-no-such-port";
    auto window = InitApplication(options);
    QVERIFY(window);
    QVERIFY(gSignalInterface && gSignalInterface->Connected());
    QVERIFY(PlugSensor(4, 128, 2));
    gUserSamplePeriod = 10000;
    for (int run = 0; run < 2; ++run) {
      window->DoCommand(13101);
      QVERIFY(gSampling);
      QTest::qWait(200);
      window->DoCommand(13104);
    }
    QCOMPARE(DataSetList().size(), size_t(2));
    document_ = dir_ / "dos pasadas.TWX";
    QCOMPARE(SaveDocument(FALSE, document_.string().c_str()), int16_t(0));
    gDocDirty = FALSE;
    window.reset();
    ShutdownApplication();
    SetTempDirectory("");
  }
  void cleanupTestCase() { fs::remove_all(dir_); }

  void ourOptionsAmongQtOwn_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<QString>("simulate");
    QTest::addColumn<QString>("document");
    QTest::newRow("nothing") << QStringList{} << -1 << QStringList{} << "" << "";
    QTest::newRow("all") << QStringList{"--port", "/dev/a", "--simulate", "heron", "--port", "/dev/b", "x.TWX"}
                         << -1 << QStringList{"/dev/a", "/dev/b"} << "heron" << "x.TWX";
    QTest::newRow("split name") << QStringList{"mi", "experimento.TWX"} << -1 << QStringList{} << ""
                                << "mi experimento.TWX";
    QTest::newRow("after --") << QStringList{"--", "--port"} << -1 << QStringList{} << "" << "--port";
    QTest::newRow("help") << QStringList{"--help", "x.TWX"} << 0 << QStringList{} << "" << "";
    QTest::newRow("version") << QStringList{"--version"} << 0 << QStringList{} << "" << "";
    QTest::newRow("no value") << QStringList{"--simulate"} << 2 << QStringList{} << "" << "";
    QTest::newRow("unknown") << QStringList{"--sample", "x.TWX"} << 2 << QStringList{} << "" << "";
  }
  void ourOptionsAmongQtOwn() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    StartupOptions options;
    QCOMPARE(ParseCommandLine(QStringList{"tarnwick"} + args, options), code);
    if (code >= 0) return;
    QFETCH(QStringList, ports);
    QFETCH(QString, simulate);
    QFETCH(QString, document);
    QCOMPARE(options.ports, ports);
    QCOMPARE(options.simulateModel, simulate);
    QCOMPARE(options.document, document);
  }

  // Qt's options before or after the document are Qt's: the document
  // named opens (its runs become temporary files).
  void theDocumentOpensWithQtOptionsAround() {
    QProcess program;
    Start(program, {QString::fromStdString(document_.string()), "-platform", "offscreen", "-style",
                    "fusion"});
    QVERIFY(WaitForRuns(2));
    program.kill();
    program.waitForFinished(5000);
  }

  // The desktop logging out, a kill or Ctrl+C: the program ends as after
  // "Salir", and no run's temporary file stays behind.
  void aSignalEndsTheProgramInOrder_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
  }
  void aSignalEndsTheProgramInOrder() {
    QFETCH(int, signal);
    QProcess program;
    Start(program, {"-platform", "offscreen", QString::fromStdString(document_.string())});
    QVERIFY(WaitForRuns(2));
    QTest::qWait(300);  // into the event loop
    ::kill(static_cast<pid_t>(program.processId()), signal);
    bool ended = program.waitForFinished(15000);
    if (!ended) program.kill();
    QVERIFY(ended);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 128 + signal);
    QCOMPARE(TempFilesIn(dir_ / "run"), QStringList{});
  }

  void versionNeedsNoWindowSystem() {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    program.setProcessEnvironment(env);
    program.start(TARNWICK_EXE, {"--version"});
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(program.readAllStandardOutput().trimmed(), QByteArray("Tarnwick " TARNWICK_VERSION));
  }

 private:
  // The program with a simulated box and its own temporary folder, on the
  // platform its command line names.
  void Start(QProcess& program, QStringList args) {
    fs::remove_all(dir_ / "run");
    fs::create_directories(dir_ / "run");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.insert("TMPDIR", QString::fromStdString((dir_ / "run").string()));
    env.insert("TARNWICK_BOXSIM", TARNWICK_BOXSIM_EXE);
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    args << "--simulate" << "heron" << "--port" << "/dev/tarnwick-no-such-port";
    program.start(TARNWICK_EXE, args);
    QVERIFY(program.waitForStarted(5000));
  }
  bool WaitForRuns(int runs) {
    for (int i = 0; i < 300; ++i) {
      if (TempFilesIn(dir_ / "run").filter(".TMP").size() >= runs) return true;
      QTest::qWait(50);
    }
    qWarning() << "temporary files:" << TempFilesIn(dir_ / "run");
    return false;
  }
  fs::path dir_, document_;
};

QTEST_MAIN(ProgramTest)
#include "program_test.moc"
