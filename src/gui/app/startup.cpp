#include "gui/app/startup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QProcess>
#include <QScreen>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>

#include "data/data_cache.h"
#include "acquisition/run.h"
#include "document/document.h"
#include "drivers/interface_search.h"
#include "gui/drawing/bitmaps.h"
#include "gui/displays/display_kinds.h"
#include "gui/setup/setup_window.h"
#include "gui/app/document_commands.h"
#include "gui/app/experiment_commands.h"
#include "gui/drawing/icons.h"
#include "gui/app/main_window.h"
#include "gui/app/qt_seams.h"
#include "gui/drawing/qt_text.h"
#include "gui/framework/template_dialog.h"
#include "shell/app_state.h"
#include "draw/drawing_objects.h"
#include "platform/port_list.h"
#include "setup/ch_setup.h"
#include "setup/sensor_catalogue.h"
#include "shell/menu_resource.h"
#include "resource_ids.h"

namespace {

const char kUsage[] =
    "usage: tarnwick [options] [DOCUMENT.TWX]\n"
    "  --port DEV        look for a box on DEV (may be given more than once)\n"
    "  --simulate MODEL  start a simulated box of MODEL and look there first\n"
    "  --help            show this help and exit\n"
    "  --version         show the version and exit\n"
    "Qt's own options (-platform NAME, -style NAME...) are taken as well.\n";

}  // namespace

int ParseCommandLine(const QStringList& arguments, StartupOptions& options) {
  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  QCommandLineOption port("port", "", "DEV"), simulate("simulate", "", "MODEL");
  QCommandLineOption help("help"), version("version");
  parser.addOptions({port, simulate, help, version});
  parser.addPositionalArgument("document", "");
  if (!parser.parse(arguments)) {
    std::fprintf(stderr, "tarnwick: %s\n%s", parser.errorText().toLocal8Bit().constData(), kUsage);
    return 2;
  }
  if (parser.isSet(help)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (parser.isSet(version)) {
    std::printf("Tarnwick %s\n", TARNWICK_VERSION);
    return 0;
  }
  options.ports = parser.values(port);
  if (parser.isSet(simulate)) options.simulateModel = parser.value(simulate);
  // The command line names one document; a name the shell split at its
  // blanks is put back together.
  options.document = parser.positionalArguments().join(' ');
  return -1;
}

bool AsksForHelpOrVersion(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--")) break;
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "--version")) return true;
  }
  return false;
}

namespace {

// The handler only writes a byte; the event loop reads it and quits.
int gSignalPipe[2] = {-1, -1};
int gQuitCode = -1;

extern "C" void OnQuitSignal(int signal) {
  int saved = errno;
  unsigned char byte = static_cast<unsigned char>(signal);
  ssize_t written = write(gSignalPipe[1], &byte, 1);
  (void)written;
  errno = saved;
}

void QuitOnSignal(int signal) {
  gQuitCode = 128 + signal;
  // Every event loop ends, the nested ones of open dialogs too, so nothing
  // waits for an answer; main() then shuts down as after "Salir".
  QCoreApplication::exit(gQuitCode);
  if (MainWindow* w = Patriarch()) w->EndRunForFileCommand();
}

}  // namespace

void HandleQuitSignals() {
  if (gSignalPipe[0] >= 0) return;
  if (pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    unsigned char byte = 0;
    if (read(gSignalPipe[0], &byte, 1) == 1) QuitOnSignal(byte);
  });
  struct sigaction action = {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  // A second signal while the quit is under way ends the program at once.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

int QuitCode() { return gQuitCode; }

TemplateDialog* ShowSplash() {
  DialogTemplate tpl;
  if (!LoadDialogTemplate(kDlgSplash, tpl)) return nullptr;
  auto* splash = new TemplateDialog(tpl, nullptr);
  splash->setObjectName("splash130");
  splash->setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
  splash->setModal(false);
  if (auto* v = qobject_cast<QLabel*>(splash->Item(kCtlSplashVersion))) {
    v->setText(ToQString(FormatVersionText(2, 3, 4, 0)));
    v->setStyleSheet("color: white; background: black; padding: 1px 4px;");
  }
  if (QScreen* screen = QGuiApplication::primaryScreen())
    splash->move(screen->availableGeometry().center() - splash->rect().center());
  splash->show();
  QCoreApplication::processEvents();
  return splash;
}

namespace {

// A simulated box runs as a process of its own, as a real box is a device
// of its own; it ends when its standard input closes (when we do).
QProcess* gSimulator = nullptr;

bool StartSimulator(const QString& model) {
  // Next to the program; TARNWICK_BOXSIM names another one (tests do).
  QString program = qEnvironmentVariable("TARNWICK_BOXSIM",
                                         QCoreApplication::applicationDirPath() + "/tarnwick-boxsim");
  gSimulator = new QProcess;
  gSimulator->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  gSimulator->start(program, {model, "--until-stdin-closes"});
  if (!gSimulator->waitForStarted(5000) || !gSimulator->waitForReadyRead(5000)) {
    std::fprintf(stderr, "tarnwick: cannot start the simulated %s box (%s)\n",
                 model.toLocal8Bit().constData(), program.toLocal8Bit().constData());
    delete gSimulator;
    gSimulator = nullptr;
    return false;
  }
  QByteArray path = gSimulator->readLine().trimmed();
  SetSimulatedPort(path.toStdString());
  return true;
}

// TARNWICK_MEASURE_STARTUP (for measuring start-up only): no interface
// search, whose deliberate waits would swamp the figure (an unconnected
// Heron instead, as after "Continuar Sin Interface"), and the program
// quits once the main window has painted.
bool MeasuringStartup() { return qEnvironmentVariableIsSet("TARNWICK_MEASURE_STARTUP"); }

class QuitAfterFirstPaint : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint)
      QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    return false;
  }
};

}  // namespace

std::unique_ptr<MainWindow> InitApplication(const StartupOptions& options) {
  ResetAppState();
  std::vector<std::string> ports;
  for (const QString& p : options.ports) ports.push_back(p.toStdString());
  SetConfiguredPorts(ports);
  RegisterBuiltInModels();
  if (!options.simulateModel.isEmpty()) StartSimulator(options.simulateModel);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen) {
    gScreenWidth = static_cast<int16_t>(screen->geometry().width());
    gScreenHeight = static_cast<int16_t>(screen->geometry().height());
  }
  CreateDrawingObjects(PaletteModeForDepth(screen ? screen->depth() : 24));
  QPalette system = QApplication::palette();
  auto color = [&](QPalette::ColorRole role) {
    QColor c = system.color(role);
    return Color{static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                 static_cast<uint8_t>(c.blue())};
  };
  SetHighlightColor(color(QPalette::Highlight));
  int pictureColors = 0;
  // Only an indexed start-up picture has a colour table to give; drawn
  // artwork has none, and drawing it here would only cost time.
  QImage picture = ArtworkPath("bitmaps", 7266).endsWith(".xpm") ? LoadResourceImage(7266) : QImage();
  BuildApplicationPalette({color(QPalette::Window), color(QPalette::Highlight),
                           color(QPalette::HighlightedText), color(QPalette::WindowText)},
                          CreateDIBPalette(picture, &pictureColors));
  InstallQtSeams();
  std::unique_ptr<TemplateDialog> splash(ShowSplash());
  auto window = std::make_unique<MainWindow>();
  QCoreApplication::processEvents();

  InitChannelRecords();
  InitDataCaches();
  InstallExperimentCommands(*window);
  InstallDocumentCommands(*window);
  InstallDisplays(*window);
  InstallSetupWindow(*window);
  NewDocument(FALSE);

  // The search progress belongs to the start-up picture while it is up.
  SetAlertOwner(splash.get());
  gSignalInterface = MeasuringStartup() ? MakeInterface(kHeron) : GetInterface();
  SetAlertOwner(window.get());
  QCoreApplication::processEvents();

  QByteArray dir = QCoreApplication::applicationDirPath().toLocal8Bit();
  std::snprintf(gDocPath, sizeof gDocPath, "%s", dir.constData());
  // The program cannot work without these three sensors of its catalogue.
  if (!FindStartupSensors()) return nullptr;
  gDocDirty = FALSE;
  bool connected = gSignalInterface && gSignalInterface->Connected();
  SetInterfaceUse(connected ? TRUE : FALSE);
  if (MeasuringStartup()) window->installEventFilter(new QuitAfterFirstPaint(window.get()));
  window->show();
  splash.reset();
  gSampling = FALSE;
  gDocDirty = FALSE;
  return window;
}

void ShutdownApplication() {
  RemoveExperimentCommands();
  CloseExperiment();
  delete gSignalInterface;
  gSignalInterface = nullptr;
  if (gSimulator) {
    gSimulator->closeWriteChannel();
    if (!gSimulator->waitForFinished(2000)) gSimulator->kill();
    delete gSimulator;
    gSimulator = nullptr;
    SetSimulatedPort("");
  }
}
