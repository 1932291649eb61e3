// The program binary as a user starts it: its command line next to Qt's own
// options, a document named there, and its end on a signal.
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <filesystem>
#include <signal.h>

#include "data/data_set.h"
#include "document/document.h"
#include "drivers/signal_interface.h"
#include "gui_test_util.h"
#include "gui/app/main_window.h"
#include "gui/app/startup.h"
#include "platform/temp_files.h"
#include "setup/sensor_catalogue.h"
#include "setup/setup_globals.h"
#include "shell/app_state.h"
#include "resource_ids.h"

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
    dir_ = fs::temp_directory_path() / ("tarnwick-program-" + std::to_string(QCoreApplication::applicationPid()));
    fs::create_directories(dir_ / "tmp");
    SetTempDirectory((dir_ / "tmp").string());
    auto window = StartWithSimulatedHeron(TARNWICK_BOXSIM_EXE);
    QVERIFY(window);
    QVERIFY(gSignalInterface && gSignalInterface->Connected());
    QVERIFY(PlugSensor(4, 128, 2));
    gUserSamplePeriod = 10000;
    for (int run = 0; run < 2; ++run) {
      window->DoCommand(kCmdRecord);
      QVERIFY(gSampling);
      QTest::qWait(200);
      window->DoCommand(kCmdStop);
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
                    "fusion"}, "run");
    QVERIFY(WaitForRuns("run", 2));
    program.kill();
    program.waitForFinished(5000);
  }

  // The desktop logging out, a kill or Ctrl+C: the program ends as after
  // "Salir", and no run's temporary file stays behind. One program per
  // signal, side by side.
  void aSignalEndsTheProgramInOrder() {
    const std::pair<int, QString> bySignal[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    std::vector<std::unique_ptr<QProcess>> programs;
    for (const auto& [signal, name] : bySignal) {
      programs.push_back(std::make_unique<QProcess>());
      Start(*programs.back(), {"-platform", "offscreen", QString::fromStdString(document_.string())}, name);
    }
    for (const auto& [signal, name] : bySignal) QVERIFY2(WaitForRuns(name, 2), qPrintable(name));
    QTest::qWait(300);  // into the event loop
    for (size_t i = 0; i < programs.size(); ++i)
      ::kill(static_cast<pid_t>(programs[i]->processId()), bySignal[i].first);
    for (size_t i = 0; i < programs.size(); ++i) {
      QProcess& program = *programs[i];
      bool ended = program.waitForFinished(15000);
      if (!ended) program.kill();
      QVERIFY2(ended, qPrintable(bySignal[i].second));
      QCOMPARE(program.exitStatus(), QProcess::NormalExit);
      QCOMPARE(program.exitCode(), 128 + bySignal[i].first);
      QCOMPARE(TempFilesIn(dir_ / bySignal[i].second.toStdString()), QStringList{});
    }
  }

  // With no box, start-up asks what to do; the end of the session does
  // not wait for that answer.
  void aSignalDuringStartupsQuestion() {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    fs::create_directories(dir_ / "nobox");
    env.insert("TMPDIR", QString::fromStdString((dir_ / "nobox").string()));
    program.setProcessEnvironment(env);
    program.start(TARNWICK_EXE, {"-platform", "offscreen", "--port", "/dev/tarnwick-no-such-port"});
    QVERIFY(program.waitForStarted(5000));
    QTest::qWait(2500);  // by now the search has given up: alert 200 is up
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    bool ended = program.waitForFinished(15000);
    if (!ended) program.kill();
    QVERIFY(ended);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 128 + SIGTERM);
  }

  // On a real X server, with keys as a user types them: Alt+R and Alt+.
  // record a third run, Alt+R starts a fourth, and SIGTERM comes while it
  // is being recorded.
  void aSignalWhileRecording() {
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
      QSKIP("needs Xvfb and xdotool");
    // A display of our own: one that no other server holds.
    QProcess xserver;
    QString display;
    for (int n = 200 + QCoreApplication::applicationPid() % 500, tries = 0; tries < 20; ++n, ++tries) {
      QString candidate = QString(":%1").arg(n);
      QString socket = "/tmp/.X11-unix/X" + QString::number(n);
      if (fs::exists(socket.toStdString()) || fs::exists(("/tmp/.X" + QString::number(n) + "-lock").toStdString()))
        continue;
      xserver.start("Xvfb", {candidate, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
      if (!xserver.waitForStarted(5000)) continue;
      for (int i = 0; i < 100 && xserver.state() == QProcess::Running && !fs::exists(socket.toStdString()); ++i)
        QTest::qWait(50);
      if (xserver.state() == QProcess::Running && fs::exists(socket.toStdString())) {
        display = candidate;
        break;
      }
      xserver.kill();
      xserver.waitForFinished(2000);
    }
    QVERIFY(!display.isEmpty());
    QProcess program;
    Start(program, {"-platform", "xcb", QString::fromStdString(document_.string())}, "run", display);
    QVERIFY(WaitForRuns("run", 2));
    auto xdotool = [&display](QStringList args) {
      QProcess x;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert("DISPLAY", display);
      x.setProcessEnvironment(env);
      x.start("xdotool", args);
      x.waitForFinished(10000);
      return QString::fromUtf8(x.readAllStandardOutput()).trimmed();
    };
    QString window = xdotool({"search", "--sync", "--onlyvisible", "--name", "^Tarnwick - "}).section('\n', 0, 0);
    QVERIFY(!window.isEmpty());
    xdotool({"windowfocus", "--sync", window});
    xdotool({"key", "alt+r"});
    QTest::qWait(600);
    xdotool({"key", "alt+period"});
    QVERIFY(WaitForRuns("run", 3));
    xdotool({"key", "alt+r"});
    QTest::qWait(600);
    QCOMPARE(TempFilesIn(dir_ / "run").filter(".TMP").size(), 3);  // the fourth is in memory
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    bool ended = program.waitForFinished(15000);
    if (!ended) program.kill();
    xserver.terminate();
    xserver.waitForFinished(5000);
    QVERIFY(ended);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 128 + SIGTERM);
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
  // `runDir`: the program's temporary folder, under the test's own.
  void Start(QProcess& program, QStringList args, const QString& runDir, const QString& display = {}) {
    fs::path tmp = dir_ / runDir.toStdString();
    fs::remove_all(tmp);
    fs::create_directories(tmp);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    if (!display.isEmpty()) env.insert("DISPLAY", display);
    env.insert("TMPDIR", QString::fromStdString(tmp.string()));
    env.insert("TARNWICK_BOXSIM", TARNWICK_BOXSIM_EXE);
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    args << "--simulate" << "heron" << "--port" << "/dev/tarnwick-no-such-port";
    program.start(TARNWICK_EXE, args);
    QVERIFY(program.waitForStarted(5000));
  }
  bool WaitForRuns(const QString& runDir, int runs) {
    fs::path tmp = dir_ / runDir.toStdString();
    for (int i = 0; i < 300; ++i) {
      if (TempFilesIn(tmp).filter(".TMP").size() >= runs) return true;
      QTest::qWait(50);
    }
    qWarning() << "temporary files:" << TempFilesIn(tmp);
    return false;
  }
  fs::path dir_, document_;
};

QTEST_MAIN(ProgramTest)
#include "program_test.moc"
