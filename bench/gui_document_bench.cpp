// Guardar + Revertir of a document holding a full 800000-byte run, as the
// program does them: the main window with its setup window on screen (the
// offscreen platform), the Qt progress window and message pumping, against
// a plain copy of the same file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QApplication>
#include <filesystem>

#include "full_run.h"
#include "data/data_cache.h"
#include "data/data_set.h"
#include "acquisition/run.h"
#include "document/document.h"
#include "gui/displays/display_kinds.h"
#include "gui/app/document_commands.h"
#include "gui/app/experiment_commands.h"
#include "gui/app/main_window.h"
#include "gui/app/qt_seams.h"
#include "gui/setup/setup_window.h"
#include "platform/temp_files.h"
#include "setup/ch_setup.h"
#include "setup/sensor_catalogue.h"
#include "draw/drawing_objects.h"
#include "shell/app_state.h"

namespace {

namespace fs = std::filesystem;

struct Program {
  fs::path dir = fs::temp_directory_path() / ("tarnwick-guidocbench-" + std::to_string(::getpid()));
  fs::path doc = dir / "grande.TWX";
  fs::path copy = dir / "copia.TWX";
  MainWindow* window = nullptr;

  Program() {
    fs::create_directories(dir / "tmp");
    SetTempDirectory((dir / "tmp").string());
    ResetAppState();
    CreateDrawingObjects();
    InstallQtSeams();
    InitChannelRecords();
    InitDataCaches();
    FindStartupSensors();
    window = new MainWindow;
    SetAlertOwner(window);
    InstallExperimentCommands(*window);
    InstallDocumentCommands(*window);
    InstallDisplays(*window);
    InstallSetupWindow(*window);
    NewDocument(FALSE);
    window->show();
    QCoreApplication::processEvents();
    RecordFullRun();
    // The document is the saved file: Guardar writes it again, Revertir reads it.
    SaveDocument(FALSE, doc.c_str());
    OpenDocument(FALSE, doc.c_str());
  }
  ~Program() {
    NewDocument(FALSE);
    delete window;
    SetTempDirectory("");
    fs::remove_all(dir);
  }
};

Program* gProgram = nullptr;

void BM_GuardarRevertir(benchmark::State& state) {
  for (auto _ : state) {
    SaveDocument(FALSE, nullptr);
    RevertDocument();
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(gProgram->doc));
  state.counters["runs"] = static_cast<double>(DataSetList().size());
}
BENCHMARK(BM_GuardarRevertir)->Unit(benchmark::kMillisecond);

void BM_PlainCopy(benchmark::State& state) {
  for (auto _ : state) fs::copy_file(gProgram->doc, gProgram->copy, fs::copy_options::overwrite_existing);
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  Program program;
  gProgram = &program;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gProgram = nullptr;
  return 0;
}
