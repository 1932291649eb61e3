// The setup window for real: each box model's picture, a sensor dragged
// onto a channel with the mouse, a digits display dropped on it, a run
// recorded and deleted from the data list, and the whole experiment saved
// and opened again; then the same from start-up with the box simulator.
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <filesystem>

#include "../core/fake_box.h"
#include "data/data_cache.h"
#include "data/data_set.h"
#include <memory>
#include "acquisition/run.h"
#include "display_probe.h"
#include "document/document.h"
#include "drivers/heron.h"
#include "gui/displays/display_kinds.h"
#include "gui/app/document_commands.h"
#include "gui/app/experiment_commands.h"
#include "gui/drawing/icons.h"
#include "gui/framework/list_helpers.h"
#include "gui/app/main_window.h"
#include "gui/drawing/qt_dc.h"
#include "gui/app/qt_seams.h"
#include "gui/setup/setup_window.h"
#include "gui/app/startup.h"
#include "gui_test_util.h"
#include "platform/temp_files.h"
#include "setup/ch_setup.h"
#include "setup/sensor_catalogue.h"
#include "setup/setup_globals.h"
#include "shell/app_state.h"
#include "draw/drawing_objects.h"
#include "resource_ids.h"

namespace fs = std::filesystem;

#define ASSERT_SETUP() QVERIFY(gSetup && !gSetup->Exception())

namespace {

// A box of one model with its picture and channel icons, and no wire.
class PictureBox : public FakeBox {
 public:
  explicit PictureBox(int16_t model, bool answers = true) : FakeBox(model) {
    static const int16_t pictures[] = {0, 132, 134, 135, 136};
    pictureId = pictures[model];
    connected = answers ? 1 : 0;
  }
  int16_t GetIconID(uint8_t channel) override {
    static const int16_t icons[9] = {418, 419, 420, 421, 404, 405, 406, 407, 407};
    if (channel >= 9) return 0;
    if (channel < 4 && channel >= NumDigital()) return 0;
    if (channel >= 7 && !HasAnalogOutput()) return 0;
    return icons[channel];
  }
};

QWidget* BoxPanel() { return gSetup ? gSetup->GetPanelWindowHandle(852) : nullptr; }

QPoint Centre(const Rect& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

// Presses on item `item` of the box panel and, inside the drag that press
// starts, moves to `to` and lets go there.
void Drag(int item, QPoint to) {
  QWidget* panel = BoxPanel();
  QWidget* source = gSetup->GetPanelItemWindowHandle(ItemRef(852, item));
  QTimer::singleShot(60, [panel, to] { QTest::mouseMove(panel, to); });
  QTimer::singleShot(120, [panel, to] { QTest::mouseRelease(panel, Qt::LeftButton, Qt::NoModifier, to); });
  QTest::mousePress(source, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
}

// The chooser's line for `id`, then "Aceptar".
void PickInChooser(QWidget* d, int id) {
  auto* list = d->findChild<QListWidget*>("14502");
  for (int i = 0; list && i < list->count(); ++i)
    if (list->item(i)->data(kListValueRole).toInt() == id) list->setCurrentRow(i);
  QTest::mouseClick(d->findChild<QPushButton*>("1"), Qt::LeftButton);
}

}  // namespace

class SetupWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    CreateDrawingObjects();
    InstallQtSeams();
    dir_ = fs::temp_directory_path() / ("tarnwick-gui-setup-" + std::to_string(QCoreApplication::applicationPid()));
    fs::create_directories(dir_ / "tmp");
    SetTempDirectory((dir_ / "tmp").string());
  }
  void cleanupTestCase() {
    SetTempDirectory("");
    fs::remove_all(dir_);
  }

  void eachBoxModelsPicture() {
    const char* names[] = {"", "kite", "wren", "heron", "egret"};
    for (int16_t model : {kKite, kWren, kHeron, kEgret}) {
      Open(new PictureBox(model));
      ASSERT_SETUP();
      if (model != kWren) QVERIFY(PlugSensor(0, 131, BoxNumDigital()));  // a photogate
      QVERIFY(PlugSensor(4, 128, BoxNumDigital()));
      gSetup->Reset();
      QTest::qWait(20);
      SaveScreenshot(gSetup->Frame(), QString("setup_window_%1").arg(names[model]));
      QCOMPARE(gSetup->ChannelRect(4).left >= 0, true);
      QCOMPARE(gSetup->ChannelRect(0).left >= 0, model != kWren);
      Close();
    }
  }

  // Each run in the "Datos" list carries its run colour, as the displays
  // draw that run.
  void theDataListShowsEachRunsColour() {
    Open(new PictureBox(kHeron));
    ASSERT_SETUP();
    QVERIFY(PlugSensor(4, 128, BoxNumDigital()));
    for (int k = 0; k < 3; ++k) {
      window_->DoCommand(kCmdRecord);  // "Grabar"
      QVERIFY(gSampling);
      window_->DoCommand(kCmdStop);  // "Detener"
    }
    auto* list = qobject_cast<QListWidget*>(gSetup->GetPanelItemWindowHandle(ItemRef(851, 7)));
    QVERIFY(list);
    QCOMPARE(list->count(), 3);
    list->item(1)->setSelected(true);
    QTest::qWait(20);
    SaveScreenshot(gSetup->Frame(), "setup_window_data_list");
    QImage shot = list->viewport()->grab().toImage();
    double ratio = shot.devicePixelRatio();
    for (int row = 0; row < 3; ++row) {
      QRect r = list->visualItemRect(list->item(row));
      // The swatch: 16 pixels square, 21 in from the right, centred.
      QPoint middle(r.right() - 21 + 8, r.top() + r.height() / 2);
      QColor seen = shot.pixelColor(middle * ratio);
      QCOMPARE(seen, ToQColor(gTheRunColors[ComputeColorIndex(static_cast<int16_t>(row + 1))]));
    }
    Close();
  }

  // The hints are written on the panel's grey, with no white behind the
  // words: every pixel is the panel colour or darker.
  void theHintsAreWrittenOnThePanelColour() {
    Open(new PictureBox(kHeron));
    ASSERT_SETUP();
    gSetup->Reset();
    QTest::qWait(20);
    QColor panel = ToQColor(gPanelBackColor);
    for (int item : {17, 18, 25}) {
      QWidget* hint = gSetup->GetPanelItemWindowHandle(ItemRef(852, item));
      QVERIFY(hint && hint->isVisible());
      QImage img = hint->grab().toImage();
      int lighter = 0, dark = 0;
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
          int g = qGray(img.pixel(x, y));
          lighter += g > qGray(panel.rgb());
          dark += g < 100;
        }
      QVERIFY2(dark > 0, "the hint shows its text");
      QVERIFY2(lighter == 0, qPrintable(QString("hint %1: %2 pixels lighter than the panel").arg(item).arg(lighter)));
    }
    Close();
  }

  // The cable drawn beneath each plug shows: hiding it changes at least
  // half as many pixels as its picture covers.
  void theCableUnderEachPlugShows() {
    Open(new PictureBox(kHeron));
    ASSERT_SETUP();
    gSetup->Reset();
    QTest::qWait(20);
    QImage art = IconPixmap(161, 32).toImage();
    int covered = 0;
    for (int y = 0; y < art.height(); ++y)
      for (int x = 0; x < art.width(); ++x) covered += qAlpha(art.pixel(x, y)) > 128;
    QVERIFY(covered > 0);
    QWidget* panel = BoxPanel();
    for (int item : {15, 16}) {
      QWidget* cable = gSetup->GetPanelItemWindowHandle(ItemRef(852, item));
      QVERIFY(cable && cable->isVisible());
      QRect r = cable->geometry().adjusted(-8, -8, 8, 8);
      QImage with = panel->grab(r).toImage();
      cable->hide();
      QImage without = panel->grab(r).toImage();
      cable->show();
      int changed = 0;
      for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) changed += with.pixel(x, y) != without.pixel(x, y);
      changed = static_cast<int>(changed / (with.devicePixelRatio() * with.devicePixelRatio()));
      QVERIFY2(changed >= covered / 2, qPrintable(QString("cable %1: %2 of %3 pixels show").arg(item).arg(changed).arg(covered)));
    }
    Close();
  }

  // The box picture's power light is lit while the box answers, and only
  // then: with no box connected it stays grey.
  void thePowerLightShowsWhetherTheBoxAnswers() {
    struct Case {
      int16_t model;
      bool answers;
    } cases[] = {{kHeron, true}, {kHeron, false}, {kKite, true}, {kKite, false},
                 {kWren, false}, {kEgret, false}};
    for (const Case& c : cases) {
      Open(new PictureBox(c.model, c.answers));
      ASSERT_SETUP();
      QTest::qWait(20);
      if (c.model == kHeron)
        SaveScreenshot(gSetup->Frame(), c.answers ? "setup_window_box_answers" : "setup_window_no_box");
      QWidget* picture = gSetup->GetPanelItemWindowHandle(ItemRef(852, 1));
      QVERIFY(picture);
      QImage img = picture->grab().toImage();
      // Every box picture has its light at (276, 70).
      QColor light = img.pixelColor(QPoint(276, 70) * img.devicePixelRatio());
      bool lit = light.green() > light.red() + 60 && light.green() > light.blue() + 60;
      QVERIFY2(lit == c.answers, qPrintable(QString("model %1, light %2").arg(c.model).arg(light.name())));
      Close();
    }
  }

  void dragSensorDropDigitsRecordDeleteSaveAndOpen() {
    Open(new PictureBox(kHeron));
    ASSERT_SETUP();
    // The analog plug onto channel A: the chooser opens for that channel.
    DialogScript script;
    script.steps = {{"dialog145", [](QWidget* d) { PickInChooser(d, 128); }}};
    script.Start();
    Drag(8, Centre(gSetup->ChannelRect(4)));
    QTRY_COMPARE(gChSetup[4].sensorID, int16_t(128));
    QVERIFY(gSetup->AnalogArea().left >= 0);
    // The digits icon onto the sensor under channel A.
    Rect area = gSetup->AnalogArea();
    Drag(9, QPoint(Centre(gSetup->ChannelRect(4)).x(), (area.top + area.bottom) / 2));
    QTRY_COMPARE(DisplayCount(), 1);
    QCOMPARE(QString::fromStdString(DisplayTitle(FirstDisplay())), QString("Voltaje (V)"));
    SaveScreenshot(gSetup->Frame(), "setup_window_with_sensor");

    // The record button: let go outside it, nothing starts; inside, a run
    // (the box here sends nothing, so it is an empty run) that the stop
    // button ends, in the list.
    QWidget* record = gSetup->GetPanelItemWindowHandle(ItemRef(851, 1));
    QWidget* stop = gSetup->GetPanelItemWindowHandle(ItemRef(851, 3));
    QVERIFY(record && stop);
    auto releaseAt = [](QWidget* button, QPoint at) {
      QTimer::singleShot(0, [button, at] {
        QMouseEvent up(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(button, &up);
      });
      QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    };
    releaseAt(record, QPoint(400, 300));
    QVERIFY(!gSampling);
    releaseAt(record, QPoint(6, 6));
    QVERIFY(gSampling);
    releaseAt(stop, QPoint(6, 6));
    QVERIFY(!gSampling);
    auto* list = qobject_cast<QListWidget*>(gSetup->GetPanelItemWindowHandle(ItemRef(851, 7)));
    QVERIFY(list);
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QString("Pasada #1"));

    // The setup window above the display: the document keeps that order.
    gSetup->MakeTop();
    std::string path = (dir_ / "montaje.TWX").string();
    QCOMPARE(SaveDocument(FALSE, path.c_str()), int16_t(0));
    NewDocument(FALSE);
    QCOMPARE(DisplayCount(), 0);
    QCOMPARE(list->count(), 0);
    QCOMPARE(OpenDocument(FALSE, path.c_str()), int16_t(0));
    QCOMPARE(gChSetup[4].sensorID, int16_t(128));
    QCOMPARE(DisplayCount(), 1);
    QCOMPARE(list->count(), 1);
    QList<QMdiSubWindow*> order = gSetup->Frame()->mdiArea()->subWindowList(QMdiArea::StackingOrder);
    QCOMPARE(order.last(), gSetup->Frame());

    // Two more runs; the runs chosen in the list, from the first on, are
    // what a display with room for several takes. The setup window is on
    // top after the open, so a click on its button acts at once.
    for (int k = 0; k < 2; ++k) {
      releaseAt(record, QPoint(6, 6));
      QVERIFY(gSampling);
      releaseAt(stop, QPoint(6, 6));
    }
    QCOMPARE(list->count(), 3);
    list->item(2)->setSelected(true);
    list->item(0)->setSelected(true);
    QCOMPARE(RunsChosenFor(FirstDisplay(), 3), (std::vector<std::string>{"Pasada #1", "Pasada #3"}));
    QCOMPARE(RunsChosenFor(FirstDisplay(), 1), (std::vector<std::string>{"Pasada #1"}));
    list->clearSelection();
    QCOMPARE(RunsChosenFor(FirstDisplay(), 3), (std::vector<std::string>{"Pasada #3"}));

    // Deleting the runs from the data list, after the question.
    list->selectAll();
    QTimer::singleShot(50, [] {
      if (QWidget* m = QApplication::activeModalWidget()) QTest::mouseClick(m->findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    QTest::keyClick(BoxPanel(), Qt::Key_Delete);
    QTRY_COMPARE(list->count(), 0);
    QVERIFY(DataSetList().empty());
    QVERIFY(!window_->Action(13118));
    Close();
  }

  // What is hidden takes no clicks; the menus follow the box's coming and
  // going; a closed setup window comes back from the menu.
  void hiddenItemsTheMenusAndTheWindowComingBack() {
    Open(new PictureBox(kHeron));
    ASSERT_SETUP();
    QVERIFY(PlugSensor(4, 128, BoxNumDigital()));
    gSetup->Reset();
    gSetup->MakeTop();
    // No analog output on this box: where "Muestra V" would be is empty.
    QWidget* sampleV = gSetup->GetPanelItemWindowHandle(ItemRef(852, 6));
    QVERIFY(sampleV && sampleV->isHidden());
    QTest::mouseClick(BoxPanel(), Qt::LeftButton, {}, Centre(gSetup->GetPanelItemRect(ItemRef(852, 6))));
    QCOMPARE(gChSetup[7].plugIconID, int16_t(0));
    QVERIFY(!gDocDirty);

    auto enabled = [this](int id) { return window_->Action(id) && window_->Action(id)->isEnabled(); };
    SetInterfaceUse(FALSE);
    QVERIFY(!enabled(13101));
    QVERIFY(enabled(13107));
    SetInterfaceUse(TRUE);
    QVERIFY(enabled(13101));
    QVERIFY(enabled(13102));
    QVERIFY(!enabled(13107));
    StartExperiment(kRecord);
    QVERIFY(gSampling);
    StopExperiment();
    QVERIFY(!enabled(13107));  // still connected: nothing to connect

    gSetup->Close();
    QVERIFY(gSetup->Frame()->isHidden());
    QVERIFY(enabled(13112));
    window_->Action(kCmdSetupWindow)->trigger();
    QVERIFY(!gSetup->Frame()->isHidden());
    QVERIFY(gSetup->IsTop());
    QVERIFY(gDocDirty);
    Close();
  }

  // As a user does it: the program with its simulated box, the mouse and
  // the keys, then the experiment saved and opened again.
  void aWholeExperimentFromStartUp() {
    auto window = StartWithSimulatedHeron(TARNWICK_BOXSIM_EXE);
    QVERIFY(window);
    QVERIFY(gSignalInterface && gSignalInterface->Connected());
    ASSERT_SETUP();
    gUserSamplePeriod = 10000;
    DialogScript script;
    script.steps = {{"dialog145", [](QWidget* d) { PickInChooser(d, 128); }}};
    script.Start();
    Drag(8, Centre(gSetup->ChannelRect(4)));
    QTRY_COMPARE(gChSetup[4].sensorID, int16_t(128));
    Rect area = gSetup->AnalogArea();
    Drag(9, QPoint(Centre(gSetup->ChannelRect(4)).x(), (area.top + area.bottom) / 2));
    QTRY_COMPARE(DisplayCount(), 1);
    DisplayWindow* digits = FirstDisplay();

    QTest::keyClick(window.get(), Qt::Key_R, Qt::AltModifier);
    QVERIFY(gSampling);
    QTest::qWait(500);
    SaveScreenshot(DisplayFrame(digits), "digits_recording_from_startup");
    SaveScreenshot(window.get(), "main_window_recording");
    QTest::keyClick(window.get(), Qt::Key_Period, Qt::AltModifier);
    QVERIFY(!gSampling);
    QVERIFY(GetDigits(digits).shownValue != 99999999.0);
    auto* list = qobject_cast<QListWidget*>(gSetup->GetPanelItemWindowHandle(ItemRef(851, 7)));
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QString("Pasada #1"));
    QVERIFY(window->Action(13118));
    QCOMPARE(window->Action(13118)->text(), QString("Pasada #1"));
    std::unique_ptr<DataSet> run(LoadDataSet("Pasada #1"));
    QVERIFY(run && run->UsedBytes() / 3 >= 20);

    std::string path = (dir_ / "desde_el_comienzo.TWX").string();
    QCOMPARE(SaveDocument(FALSE, path.c_str()), int16_t(0));
    NewDocument(FALSE);
    QCOMPARE(DisplayCount(), 0);
    QVERIFY(!window->Action(13118));
    QCOMPARE(OpenDocument(FALSE, path.c_str()), int16_t(0));
    QCOMPARE(gChSetup[4].sensorID, int16_t(128));
    QCOMPARE(DisplayCount(), 1);
    QCOMPARE(QString::fromStdString(DisplayTitle(FirstDisplay())), QString("Voltaje (V)"));
    QCOMPARE(list->count(), 1);
    QVERIFY(window->Action(13118));
    std::unique_ptr<DataSet> again(LoadDataSet("Pasada #1"));
    QVERIFY(again);
    QCOMPARE(again->UsedBytes(), run->UsedBytes());
    SaveScreenshot(window.get(), "main_window_after_open");
    window.reset();
    ShutdownApplication();
  }

 private:
  int16_t BoxNumDigital() { return gSignalInterface ? gSignalInterface->NumDigital() : 0; }
  void Open(SignalInterface* box) {
    ResetAppState();
    ResetSetupGlobals();
    InitChannelRecords();
    InitDataCaches();
    QVERIFY(FindStartupSensors());
    gSignalInterface = box;
    window_ = new MainWindow;
    SetAlertOwner(window_);
    InstallExperimentCommands(*window_);
    InstallDocumentCommands(*window_);
    InstallDisplays(*window_);
    InstallSetupWindow(*window_);
    NewDocument(FALSE);
    window_->resize(900, 700);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
  }
  void Close() {
    StopExperiment();
    NewDocument(FALSE);
    gDocDirty = FALSE;
    delete window_;
    window_ = nullptr;
    delete gSignalInterface;
    gSignalInterface = nullptr;
  }
  MainWindow* window_ = nullptr;
  fs::path dir_;
};

QTEST_MAIN(SetupWindowTest)
#include "setup_window_test.moc"
