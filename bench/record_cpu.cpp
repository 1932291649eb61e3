// record-cpu: the processor time the program spends on a slow recording.
// The program as it starts (its own simulated Heron box on a pty, the main
// window, the event loop), a voltage sensor on A, then "Grabar" at the
// chosen rate for the chosen time; prints the processor time the program
// used meanwhile (the simulator's own process is not counted).
//   QT_QPA_PLATFORM=offscreen record-cpu [SECONDS [PERIOD_US]]
#include <sys/resource.h>

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "data/data_set.h"
#include "acquisition/run.h"
#include "drivers/signal_interface.h"
#include "gui/app/main_window.h"
#include "gui/app/startup.h"
#include "setup/sensor_catalogue.h"
#include "setup/setup_globals.h"
#include "shell/app_state.h"

namespace {
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
}  // namespace

int main(int argc, char** argv) {
  int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  long period = argc > 2 ? std::atol(argv[2]) : 100000;
  QApplication app(argc, argv);
  if (qEnvironmentVariableIsEmpty("TARNWICK_BOXSIM")) qputenv("TARNWICK_BOXSIM", TARNWICK_BOXSIM_EXE);
  StartupOptions options;
  options.simulateModel = "heron";
  options.ports << "/dev/tarnwick-no-such-port";
  auto window = InitApplication(options);
  if (!window || !gSignalInterface || !gSignalInterface->Connected()) {
    std::fprintf(stderr, "record-cpu: no simulated box\n");
    return 1;
  }
  PlugSensor(4, 128, 2);
  gUserSamplePeriod = static_cast<uint32_t>(period);
  double cpu0 = 0;
  QTimer::singleShot(0, [&] {
    cpu0 = CpuSeconds();
    window->DoCommand(13101);  // "Grabar"
  });
  QTimer::singleShot(seconds * 1000, [&] {
    double used = CpuSeconds() - cpu0;
    bool sampling = gSampling;
    window->DoCommand(13104);  // "Detener"
    std::unique_ptr<DataSet> run(LoadDataSet("Pasada #1"));
    long samples = run ? run->UsedBytes() / 3 : -1;
    std::printf("recorded %d s at %ld us: %ld samples%s; processor time %.3f s (%.2f%% of a core)\n",
                seconds, period, samples, sampling ? "" : " (the run had stopped)", used,
                100.0 * used / seconds);
    std::fflush(stdout);
    gDocDirty = FALSE;  // nothing to save: quit without the question
    app.quit();
  });
  int code = app.exec();
  window.reset();
  ShutdownApplication();
  return code;
}
