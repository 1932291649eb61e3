// Whole runs against the simulated Heron box: recording, monitoring, the
// start and stop conditions, replacing a run, the box's warnings and a box
// that goes away, and the replay of a recorded run into a cache.
#include <cmath>

#include "recorded_run_check.h"
#include "../drivers/recording_heron.h"
#include "run_fixture.h"
#include "drivers/heron_protocol.h"
#include "setup/sampling.h"
#include "calc/calculations.h"
#include "setup/channel_rules.h"
#include "draw/drawing_objects.h"
#include "shell/strings.h"
#include "resource_ids.h"

namespace {

using boxsim::Waveform;

boxsim::HeronConfig ThreeSignals() {
  boxsim::HeronConfig config;
  config.signals.analog[0] = {Waveform::kSine, 2.5, 1.0, 0.0};
  config.signals.analog[1] = {Waveform::kTriangle, 0.5, 3.0, 0.2};
  config.signals.analog[2] = {Waveform::kConstant, 0, 1, -1.25};
  return config;
}

class Runs : public RunWithBox {
 protected:
  void SetUp() override {
    RunWithBox::SetUp();
    for (int ch = 4; ch <= 6; ++ch) ASSERT_TRUE(PlugSensor(ch, 128, 2));  // voltage sensors
    gUserSamplePeriod = 10000;
  }
  // A table of channels A, B and C's sensor measurements.
  TestDisplay* Table() {
    auto* d = new TestDisplay;
    for (int i = 0; i < 3; ++i) d->SetInput(i, &gChSetup[4 + i], gChSetup[4 + i].measurementName);
    return d;
  }
  // The value the box's signal gives for sample k on analog channel `ch`.
  double Expected(int ch, uint64_t k) {
    int16_t raw = box->ExpectedRaw(ch, k * 0.010, 1);
    const ChSetupRec& r = gChSetup[4 + ch];
    return VoltsToValue(r, CountsToVolts(r, raw));
  }
};

TEST_F(Runs, ARecordedRunKeepsEveryValueAndReplaysTheSame) {
  Connect(ThreeSignals());
  TestDisplay* table = Table();
  StartExperiment(kRecord);
  ASSERT_TRUE(gSampling);
  EXPECT_EQ(gExperimentMode, kModeRecording);
  EXPECT_EQ(table->primed, 1);
  EXPECT_EQ(table->primedState.analogMask, 7);
  Cycle(60);
  gDocDirty = FALSE;  // saved while recording: the run is not in that save
  StopExperiment();
  ASSERT_FALSE(gSampling);
  EXPECT_TRUE(gDocDirty);
  EXPECT_TRUE(alerts.shown.empty());

  ASSERT_EQ(DataSetList().size(), 1u);
  EXPECT_EQ(DataSetList()[0].name, "Pasada #1");
  EXPECT_EQ(DataSetList()[0].runNumber, 1);
  EXPECT_EQ(gNumDataSets, 1);
  EXPECT_EQ(gRunNumber, 1);

  long samples = CheckThreeChannelRun(*box, 55);
  ASSERT_GT(samples, 0);

  // The live caches went to the display, one value a sample.
  for (int ch = 0; ch < 3; ++ch) {
    DataCache* cache = table->Inputs()[ch].runs[0];
    ASSERT_TRUE(cache) << ch;
    EXPECT_STREQ(cache->DataSetName(), "Pasada #1");
    std::vector<DataValue> live = Values(cache);
    ASSERT_EQ(static_cast<long>(live.size()), samples);
    for (long k = 0; k < samples; ++k) {
      ASSERT_FLOAT_EQ(live[k].x, static_cast<float>(k * 0.010)) << k;
      ASSERT_NEAR(live[k].y, Expected(ch, k), 1e-5) << k;
    }
    // Asked again, the run's cache is the one in memory; rebuilt from the
    // file, it holds the same values.
    EXPECT_EQ(LoadDataCache(kSourceChannel, &gChSetup[4 + ch], cache->Name(), "Pasada #1"), cache);
    ASSERT_EQ(LoadDataCache(kSourceChannel, &gChSetup[4 + ch], cache->Name(), "Pasada #1", cache), cache);
    std::vector<DataValue> replayed = Values(cache);
    ASSERT_EQ(replayed.size(), live.size());
    for (size_t k = 0; k < live.size(); ++k) {
      ASSERT_EQ(replayed[k].x, live[k].x) << k;
      ASSERT_EQ(replayed[k].y, live[k].y) << k;
    }
  }
  // A measurement nobody displayed is rebuilt from the file on demand.
  DataCache* raw = LoadDataCache(kSourceChannel, &gChSetup[4], "", "Pasada #1");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->NumValues(), samples);
  EXPECT_EQ(table->cleanups, 1);
  ASSERT_FALSE(table->resets.empty());
  EXPECT_EQ(table->resets.back(), TRUE);

  // The second run is "Pasada #2", in the second run colour.
  StartExperiment(kRecord);
  ASSERT_TRUE(gSampling);
  EXPECT_EQ(gCurRunColor, gTheRunColors[2]);
  Cycle(10);
  StopExperiment();
  ASSERT_EQ(DataSetList().size(), 2u);
  EXPECT_EQ(DataSetList()[1].name, "Pasada #2");
  EXPECT_EQ(DataSetList()[1].runNumber, 2);
  EXPECT_EQ(table->Inputs()[0].runs[1]->RunNumber(), 2);
}

TEST_F(Runs, MonitoringDrawsButStoresNothing) {
  Connect(ThreeSignals());
  TestDisplay* digits = new TestDisplay(false);
  digits->liveReadout = TRUE;
  digits->drawInterval = 0;
  digits->SetInput(0, &gChSetup[4], "Voltaje");
  size_t filesBefore = TempFiles();
  StartExperiment(kMonitor);
  ASSERT_TRUE(gSampling);
  EXPECT_EQ(gExperimentMode, kModeMonitoring);
  Cycle(30);
  StopExperiment();
  EXPECT_FALSE(gDocDirty);  // nothing kept, nothing changed
  EXPECT_TRUE(DataSetList().empty());
  EXPECT_EQ(gNumDataSets, 0);
  EXPECT_EQ(TempFiles(), filesBefore);
  for (DataCache* c = FirstDataCache(); c; c = c->Next()) ADD_FAILURE() << "a cache was kept";
  ASSERT_GE(digits->drawn.size(), 25u);
  for (size_t k = 0; k < digits->drawn.size(); ++k)
    ASSERT_NEAR(digits->drawn[k].value.value, Expected(0, k), 1e-5) << k;
  EXPECT_EQ(digits->drawn[3].value.sampleIndex, 3);
}

TEST_F(Runs, AMonitorSweepRestartsOnlyWhenEveryDisplayIsDone) {
  Connect(ThreeSignals());
  auto* scopeA = new TestDisplay(false);
  scopeA->SetInput(0, &gChSetup[4], "");
  scopeA->sweepLength = 10;
  auto* scopeB = new TestDisplay(false);
  scopeB->SetInput(0, &gChSetup[5], "");
  scopeB->sweepLength = 25;
  StartExperiment(kMonitor);
  Cycle(80);
  StopExperiment();
  // A finishes first and waits; the sweep restarts when B finishes too, so
  // both start again at time 0.
  ASSERT_GE(scopeB->drawn.size(), 50u);
  EXPECT_DOUBLE_EQ(scopeB->drawn[25].value.time, 0.0);
  EXPECT_DOUBLE_EQ(scopeB->drawn[24].value.time, 0.24);
  EXPECT_DOUBLE_EQ(scopeA->drawn[10].value.time, 0.0);
  EXPECT_DOUBLE_EQ(scopeA->drawn[9].value.time, 0.09);
}

TEST_F(Runs, ReplacingCancellingAndANewRunFromTheReplaceQuestion) {
  Connect(ThreeSignals());
  Table();
  for (int i = 0; i < 2; ++i) {
    StartExperiment(kRecord);
    Cycle(5);
    StopExperiment();
  }
  ASSERT_EQ(DataSetList().size(), 2u);
  SetDataListSelection({0});

  alerts.answers = {30402};  // "Cancelar": nothing starts
  StartExperiment(kRecord);
  EXPECT_FALSE(gSampling);
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0].templateId, 304);
  EXPECT_EQ(alerts.shown[0].params[0], "Pasada #1");

  // "Reemplazar", but the run cannot start: the old run stays whole.
  alerts.answers = {30401};
  SetLargestFreeBlock(64000 + 1000);
  StartExperiment(kRecord);
  EXPECT_FALSE(gSampling);
  EXPECT_EQ(alerts.shown.back().templateId, 203);
  SetLargestFreeBlock(0);
  EXPECT_EQ(gRunNumber, 2);
  {
    std::unique_ptr<DataSet> kept(LoadDataSet("Pasada #1"));
    ASSERT_TRUE(kept);
    EXPECT_GT(kept->UsedBytes(), 0);
  }
  size_t files = TempFiles();

  alerts.answers = {30401};  // "Reemplazar": the name and run number stay
  StartExperiment(kRecord);
  ASSERT_TRUE(gSampling);
  EXPECT_EQ(gRunNumber, 1);
  Cycle(20);
  StopExperiment();
  ASSERT_EQ(DataSetList().size(), 2u);
  EXPECT_EQ(DataSetList()[0].name, "Pasada #1");
  EXPECT_EQ(DataSetList()[0].runNumber, 1);
  EXPECT_EQ(gRunNumber, 2);  // back to the last run's number
  std::unique_ptr<DataSet> replaced(LoadDataSet("Pasada #1"));
  ASSERT_TRUE(replaced);
  EXPECT_GE(replaced->UsedBytes() / 7, 18);
  EXPECT_EQ(TempFiles(), files);  // the old run's file went with it

  alerts.answers = {30403};  // "Nuevo Grupo de Datos"
  StartExperiment(kRecord);
  Cycle(5);
  StopExperiment();
  ASSERT_EQ(DataSetList().size(), 3u);
  EXPECT_EQ(DataSetList()[2].name, "Pasada #3");
}

// Keyboard values live only in their cache: runs that fail to start leave
// no caches behind, and a replace that fails keeps the old run's values.
TEST_F(Runs, KeyboardValuesOutliveFailedStartsAndAFailedReplace) {
  Connect(ThreeSignals());
  Table();
  auto keyboardCaches = [] {
    std::vector<DataCache*> out;
    for (DataCache* c = FirstDataCache(); c; c = c->Next())
      if (c->Type() == kSourceKeyboard) out.push_back(c);
    return out;
  };
  auto caches = [] {
    int n = 0;
    for (DataCache* c = FirstDataCache(); c; c = c->Next()) ++n;
    return n;
  };
  gKeyboardSampling = TRUE;
  bool dialogOpens = true;
  gRunUi.openKeyboardDialog = [&]() -> Boolean { return dialogOpens ? TRUE : FALSE; };
  StartExperiment(kRecord);
  ASSERT_TRUE(gSampling);
  ASSERT_EQ(keyboardCaches().size(), 1u);
  keyboardCaches()[0]->Write(1.0f, 2.0f);
  keyboardCaches()[0]->Write(2.0f, 3.0f);
  Cycle(5);
  StopExperiment();
  ASSERT_EQ(DataSetList().size(), 1u);
  int before = caches();

  dialogOpens = false;
  for (int i = 0; i < 3; ++i) {  // new runs that cannot start
    StartExperiment(kRecord);
    EXPECT_FALSE(gSampling);
  }
  EXPECT_EQ(caches(), before);  // they leave no caches behind
  SetDataListSelection({0});
  alerts.answers = {30401};  // "Reemplazar", and the run cannot start
  StartExperiment(kRecord);
  EXPECT_FALSE(gSampling);
  ASSERT_EQ(keyboardCaches().size(), 1u);
  EXPECT_EQ(keyboardCaches()[0]->NumValues(), 2);
  EXPECT_LE(caches(), before);

  dialogOpens = true;  // a replace that works takes the old values' place
  alerts.answers = {30401};
  StartExperiment(kRecord);
  ASSERT_TRUE(gSampling);
  for (DataCache* c : keyboardCaches())
    if (c->NumValues() == 0) c->Write(5.0f, 7.0f);
  Cycle(5);
  StopExperiment();
  ASSERT_EQ(DataSetList().size(), 1u);
  ASSERT_EQ(keyboardCaches().size(), 1u);
  EXPECT_EQ(keyboardCaches()[0]->NumValues(), 1);
  EXPECT_STREQ(keyboardCaches()[0]->DataSetName(), "Pasada #1");
  gKeyboardSampling = FALSE;
}

// Stored data follows the runs in the data list; a chosen line of it stays
// chosen, not the run that a recording puts in its place.
TEST_F(Runs, ChosenStoredDataStaysChosenWhenARunIsAdded) {
  Connect(ThreeSignals());
  Table();
  char name[32] = "v", set[255] = "Importado";
  ASSERT_NE(new DataCache(kSourceStored, nullptr, name, set, 100), nullptr);
  SetDataListSelection({0});
  StartExperiment(kRecord);
  Cycle(5);
  StopExperiment();
  EXPECT_EQ(gDataListSelection, 1);
  alerts.shown.clear();
  StartExperiment(kRecord);  // no run chosen: no question
  Cycle(5);
  StopExperiment();
  EXPECT_TRUE(alerts.shown.empty());
  EXPECT_EQ(DataSetList().size(), 2u);
  EXPECT_EQ(gDataListSelection, 2);
}

// The box takes each channel's sensitivity by channel, not by sample slot,
// and a sample period of many base periods whole.
TEST_F(Runs, TheBoxIsSetUpAsTheChannelsAre) {
  Connect(ThreeSignals());
  RemoveSensor(4);  // A free: B is the first sample slot
  gChSetup[5].sensitivity = 10;
  TestDisplay* d = new TestDisplay;
  d->SetInput(0, &gChSetup[5], gChSetup[5].measurementName);
  StartExperiment(kRecord);
  ASSERT_TRUE(gSampling);
  EXPECT_EQ(box->Channels().analog, heron::kAnalogBGain | heron::kAnalogC);
  Cycle(30);
  StopExperiment();
  std::vector<DataValue> b = Values(d->Inputs()[0].runs[0]);
  ASSERT_GE(b.size(), 25u);
  const ChSetupRec& r = gChSetup[5];
  for (size_t k = 0; k < b.size(); ++k)
    ASSERT_NEAR(b[k].y, VoltsToValue(r, CountsToVolts(r, box->ExpectedRaw(1, k * 0.010, 10))), 1e-6) << k;

  // A photogate makes the base period 100 us: 10 s is 100000 of them.
  ASSERT_TRUE(PlugSensor(0, 131, 2));
  gUserSamplePeriod = 10000000;
  StartExperiment(kMonitor);
  ASSERT_TRUE(gSampling);
  EXPECT_EQ(box->Timing().period, 100u);
  EXPECT_EQ(box->Timing().multiplier, 100000u);
}

TEST_F(Runs, RefusedStarts) {
  Connect(ThreeSignals());
  int setupShown = 0;
  gRunUi.showSetupWindow = [&] { ++setupShown; };
  for (int ch = 4; ch <= 6; ++ch) RemoveSensor(ch);
  StartExperiment(kRecord);
  EXPECT_FALSE(gSampling);
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0].templateId, 201);
  EXPECT_EQ(setupShown, 1);

  // Too little memory to record at all: no run is made, nothing is kept.
  ASSERT_TRUE(PlugSensor(4, 128, 2));
  auto* graph = new TestDisplay;
  graph->SetInput(0, &gChSetup[4], "Voltaje");
  SetLargestFreeBlock(64000 + 1000);
  StartExperiment(kRecord);
  EXPECT_FALSE(gSampling);
  EXPECT_EQ(alerts.shown.back().templateId, 203);
  EXPECT_EQ(gExperiment, nullptr);
  EXPECT_TRUE(DataSetList().empty());
  EXPECT_EQ(FirstDataCache(), nullptr);
  SetLargestFreeBlock(0);

  // Keyboard sampling without its dialog; then a run, numbered as if the
  // refused ones had never been.
  gKeyboardSampling = TRUE;
  StartExperiment(kRecord);
  EXPECT_FALSE(gSampling);
  EXPECT_EQ(alerts.shown.back().templateId, 202);
  EXPECT_EQ(alerts.shown.back().params[0], LoadResourceString(kMsgCannotCreateWindows));
  EXPECT_EQ(gExperimentMode, kModeIdle);
  gKeyboardSampling = FALSE;
  StartExperiment(kRecord);
  ASSERT_TRUE(gSampling);
  StopExperiment();
  ASSERT_EQ(DataSetList().size(), 1u);
  EXPECT_EQ(DataSetList()[0].name, "Pasada #1");
}

// Start and stop conditions, checked on what the run recorded.
TEST_F(Runs, ConditionsEndRunsWhereTheyShould) {
  struct Case {
    const char* what;
    int16_t start;
    int16_t startChan;
    double startValue;
    int16_t end;
    double endValue;
    long samples;       // sample records recorded (-1: not checked)
    double firstAbove;  // the first sample's value is at least this
  } cases[] = {
      {"no condition, stopped by 20 samples", kCondNone, 0, 0, kCondSamples, 20, 20, -99},
      // The sample that starts the run is its first: N samples in every case.
      {"after 0.2 s, then 30 samples", kCondTime, 0, 0.2, kCondSamples, 30, 30, -99},
      {"after 10 samples, then 30 samples", kCondSamples, 0, 10, kCondSamples, 30, 30, -99},
      {"after 0.2 s, then 1 sample", kCondTime, 0, 0.2, kCondSamples, 1, 1, -99},
      {"box trigger on A rising through 1 V, then 30 samples", kCondChannel, 4, 1.0, kCondSamples, 30, 30, 1.0},
      {"box trigger on A rising through 1 V, then 0.3 s", kCondChannel, 4, 1.0, kCondTime, 0.3, 31, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Connect(ThreeSignals());
    ResetRunState();
    DataSetList().clear();
    gStartCondition = c.start;
    gStartCondChan = c.startChan;
    gStartCondValue = c.startValue;
    gStartCondSlope = 1;
    gEndCondition = c.end;
    gEndCondValue = c.endValue;
    StartExperiment(kRecord);
    ASSERT_TRUE(gSampling);
    Cycle(200, 25);  // several samples a cycle: the stop falls inside a batch
    EXPECT_FALSE(gSampling);
    ASSERT_EQ(DataSetList().size(), 1u);
    std::unique_ptr<DataSet> data(LoadDataSet(DataSetList()[0].name.c_str()));
    ASSERT_TRUE(data);
    const uint8_t* p = data->FirstData();
    long n = data->UsedBytes(), samples = 0, i = 0;
    double first = 0;
    while (i < n && p[i] != 0x68) {
      if (p[i] == 0x61) {  // the box saw the trigger
        ++i;
        continue;
      }
      ASSERT_EQ(p[i] & 0xF0, 0x10);
      if (samples == 0) first = CountsToVolts(gChSetup[4], int16_t((p[i + 1] << 8) | p[i + 2]));
      ++samples;
      i += 7;
    }
    // The run ends at the end-of-data mark and nothing follows it.
    ASSERT_LT(i, n);
    EXPECT_EQ(p[i], 0x68);
    EXPECT_EQ(i + 1, n);
    EXPECT_EQ(samples, c.samples);

    if (c.firstAbove > -99) {
      EXPECT_GE(first, c.firstAbove);
      EXPECT_LT(first, c.firstAbove + 0.2);
    }
    delete gSignalInterface;
    gSignalInterface = nullptr;
    CloseCommPort();
  }
}

// Each kind of condition on a photogate line, in a run with samples (a
// voltage sensor too) and in one without (the photogate alone, timed).
// The gate is blocked (its line low) from 0.5 to 0.6 s, then every second.
TEST_F(Runs, ConditionsHoldInRunsWithAndWithoutSamples) {
  constexpr int kAny = -1;
  struct Case {
    const char* what;
    bool samples;
    int16_t start;
    double startValue;
    int16_t end;
    double endValue;
    int firstKind;     // kind of the first record kept, 0: none kept
    int firstLine;     // its line 1 state, or kAny
    long firstStamp;   // an event's time stamp (100 us units), or kAny
    long minSamples;   // sample records kept at least
    bool ended;        // the run stopped by itself
  } cases[] = {
      // The box's trigger: a level, tested at each record it sends.
      {"box trigger on a blocked gate, sampled", true, kCondChannel, 0.0, kCondNone, 0, 0x10, 0, kAny, 195, false},
      {"box trigger on a clear gate that is clear at once, sampled", true, kCondChannel, 5.0, kCondNone, 0, 0x10, 1, kAny, 245, false},
      {"box trigger on a blocked gate, not sampled", false, kCondChannel, 0.0, kCondNone, 0, 0x20, 0, 0, 0, false},
      {"box trigger on a clear gate, not sampled", false, kCondChannel, 5.0, kCondNone, 0, 0x20, 1, 0, 0, false},
      {"after 0.7 s, sampled", true, kCondTime, 0.7, kCondNone, 0, 0x10, 1, kAny, 175, false},
      {"after 0.7 s, not sampled", false, kCondTime, 0.7, kCondNone, 0, 0x20, 0, 0, 0, false},
      {"after 30 samples, sampled", true, kCondSamples, 30, kCondNone, 0, 0x10, 1, kAny, 215, false},
      {"after 30 samples, not sampled: nothing starts it", false, kCondSamples, 30, kCondNone, 0, 0, kAny, kAny, 0, false},
      // Stop conditions are tested by the program's engine on the same records.
      {"stop when the gate blocks, sampled", true, kCondNone, 0, kCondChannel, 0.0, 0x10, 1, kAny, 50, true},
      {"stop when the gate blocks, not sampled", false, kCondNone, 0, kCondChannel, 0.0, 0x20, 0, 5000, 0, true},
      {"stop when the gate clears, not sampled", false, kCondNone, 0, kCondChannel, 5.0, 0x20, 0, 5000, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Connect(ThreeSignals());
    ResetRunState();
    alerts.shown.clear();
    for (int ch = 5; ch <= 6; ++ch) RemoveSensor(ch);
    if (!c.samples) RemoveSensor(4);
    ASSERT_TRUE(PlugSensor(0, 131, 2));
    gStartCondition = c.start;
    gStartCondChan = 0;
    gStartCondValue = c.startValue;
    gEndCondition = c.end;
    gEndCondChan = 0;
    gEndCondValue = c.endValue;
    StartExperiment(kRecord);
    ASSERT_TRUE(gSampling);
    // The gate's times count from the start of the run.
    box->SetDigitalSource(0, {boxsim::DigitalSource::Kind::kGate, 1.0, 0.1, box->SampleTimeSeconds(0) + 0.5});
    Cycle(250);  // 2.5 s
    EXPECT_EQ(!gSampling, c.ended);
    StopExperiment();
    EXPECT_TRUE(alerts.shown.empty());
    ASSERT_EQ(DataSetList().size(), 1u);
    std::unique_ptr<DataSet> data(LoadDataSet("Pasada #1"));
    ASSERT_TRUE(data);
    const uint8_t* p = data->FirstData();
    long n = data->UsedBytes(), samples = 0;
    int firstKind = 0, firstLine = kAny;
    long firstStamp = kAny;
    for (long i = 0; i < n;) {
      int kind = p[i] & 0xF0;
      long len = kind == 0x10 ? 3 : kind == 0x20 ? 5 : 1;
      if (kind == 0x10) ++samples;
      if (!firstKind && (kind == 0x10 || kind == 0x20)) {
        firstKind = kind;
        firstLine = p[i] & 1;
        if (kind == 0x20) firstStamp = long(ReadBigEndian32(p + i + 1));
      }
      i += len;
    }
    EXPECT_EQ(firstKind, c.firstKind);
    if (c.firstLine != kAny) {
      EXPECT_EQ(firstLine, c.firstLine);
    }
    if (c.firstStamp != kAny) {
      EXPECT_EQ(firstStamp, c.firstStamp);
    }
    EXPECT_GE(samples, c.minSamples);
    if (!c.samples) {
      EXPECT_EQ(samples, 0);
    }
    RemoveSensor(0);
    for (int ch = 4; ch <= 6; ++ch)
      if (!gChSetup[ch].sensorID) {
        ASSERT_TRUE(PlugSensor(ch, 128, 2));
      }
    delete gSignalInterface;
    gSignalInterface = nullptr;
    CloseCommPort();
  }
}

// A run that waited for the box's trigger leaves no trigger in the box:
// the next run, without a start condition, streams at once.
TEST_F(Runs, ATriggerFromTheLastRunDoesNotHoldTheNext) {
  Connect(ThreeSignals());
  Table();
  gStartCondition = kCondChannel;
  gStartCondChan = 4;
  gStartCondValue = 3.0;  // above the 2.5 V sine: never reached
  gStartCondSlope = 1;
  StartExperiment(kRecord);
  ASSERT_TRUE(gSampling);
  Cycle(50);
  EXPECT_TRUE(box->WaitingForTrigger());
  StopExperiment();
  EXPECT_EQ(box->Trigger().code, 0);
  gStartCondition = kCondNone;
  StartExperiment(kRecord);
  ASSERT_TRUE(gSampling);
  Cycle(50);
  EXPECT_FALSE(box->WaitingForTrigger());
  EXPECT_GE(gCurDataSet->UsedBytes() / 7, 45);
}

TEST_F(Runs, TheBoxWarningsEndARecordingAndRestartAMonitor) {
  // A box that cannot keep up reports an overrun.
  boxsim::HeronConfig config = ThreeSignals();
  config.sendQueueCapacity = 200;
  Connect(config);
  Table();
  StartExperiment(kRecord);
  gDocDirty = FALSE;
  Cycle(3, 10);
  Cycle(1, 500);  // the computer looks away: the box's queue overflows
  Cycle(5, 10);
  EXPECT_FALSE(gSampling);
  EXPECT_TRUE(gDocDirty);
  ASSERT_FALSE(alerts.shown.empty());
  EXPECT_EQ(alerts.shown.back().templateId, 207);
  EXPECT_EQ(alerts.shown.back().params[0], LoadResourceString(kMsgBoxCannotKeepUp));
  ASSERT_EQ(DataSetList().size(), 1u);  // what came before is a run
  std::unique_ptr<DataSet> data(LoadDataSet("Pasada #1"));
  ASSERT_TRUE(data);
  EXPECT_GT(data->UsedBytes(), 0);

  // The same in monitoring restarts quietly.
  alerts.shown.clear();
  StartExperiment(kMonitor);
  Cycle(3, 10);
  Cycle(1, 500);
  Cycle(5, 10);
  EXPECT_TRUE(gSampling);
  EXPECT_TRUE(alerts.shown.empty());
  StopExperiment();
}

TEST_F(Runs, AFullRecordingBufferStopsWithTheDataKept) {
  Connect(ThreeSignals());
  Table();
  gUserSamplePeriod = 1000;
  SetLargestFreeBlock(3 * 66093 + 64000);  // the smallest recording buffer
  StartExperiment(kRecord);
  ASSERT_TRUE(gSampling);
  gDocDirty = FALSE;
  Cycle(200, 100);
  EXPECT_FALSE(gSampling);
  EXPECT_TRUE(gDocDirty);
  ASSERT_FALSE(alerts.shown.empty());
  EXPECT_EQ(alerts.shown.back().templateId, 207);
  ASSERT_EQ(DataSetList().size(), 1u);
  std::unique_ptr<DataSet> data(LoadDataSet("Pasada #1"));
  ASSERT_TRUE(data);
  EXPECT_GT(data->UsedBytes(), 66093 - 64);
}

TEST_F(Runs, ABoxThatGoesAwayEndsTheRunWithItsDataKept) {
  Connect(ThreeSignals());
  delete gSignalInterface;
  auto* heron = new RecordingHeron;
  gSignalInterface = heron;
  ASSERT_EQ(heron->ConnectWithProgress(), 0);
  TestDisplay* table = Table();
  std::vector<int16_t> modes;
  gRunUi.setExperimentMode = [&](int16_t m) { modes.push_back(m); };
  StartExperiment(kRecord);
  Cycle(40);
  gDocDirty = FALSE;
  box->SetSilent(true);
  alerts.answers = {2};  // "Continuar Sin Interface"
  Cycle(1000);
  EXPECT_FALSE(gSampling);
  EXPECT_TRUE(gDocDirty);
  ASSERT_FALSE(alerts.shown.empty());
  EXPECT_EQ(alerts.shown.back().templateId, 200);
  ASSERT_FALSE(modes.empty());
  EXPECT_EQ(modes.back(), kModeNoInterface);
  ASSERT_EQ(DataSetList().size(), 1u);
  std::unique_ptr<DataSet> data(LoadDataSet("Pasada #1"));
  ASSERT_TRUE(data);
  EXPECT_GE(data->UsedBytes() / 7, 38);
  // Exactly what the driver delivered before the box went away.
  EXPECT_EQ(std::vector<uint8_t>(data->FirstData(), data->FirstData() + data->UsedBytes()),
            heron->delivered);
  ASSERT_TRUE(table->Inputs()[0].runs[0]);
  EXPECT_EQ(table->Inputs()[0].runs[0]->NumValues(), data->UsedBytes() / 7);
}

// A box that has nothing to send answers the keep-alive: a run waiting for
// the box's trigger, or a photogate run with a quiet line, lives on.
TEST_F(Runs, AQuietBoxIsNotTakenForADeadOne) {
  struct Case {
    const char* what;
    bool photogateOnly;
    int16_t start;
    double startValue;
    uint32_t quietMs;  // how long the box sends no records
  } cases[] = {
      {"box trigger on A falling through 0 V at 12.5 s", false, kCondChannel, 0.0, 12500},
      {"a photogate whose line never changes", true, kCondNone, 0, 15000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxsim::HeronConfig config;
    config.signals.analog[0] = {Waveform::kSquare, 1.0, 0.04, 0.0};  // low from 12.5 s
    Connect(config);
    ResetRunState();
    alerts.shown.clear();
    if (c.photogateOnly) {
      for (int ch = 4; ch <= 6; ++ch) RemoveSensor(ch);
      ASSERT_TRUE(PlugSensor(0, 131, 2));
    }
    gStartCondition = c.start;
    gStartCondChan = 4;
    gStartCondValue = c.startValue;
    gStartCondSlope = 0;
    gEndCondition = kCondNone;
    StartExperiment(kRecord);
    ASSERT_TRUE(gSampling);
    Cycle(c.quietMs / 10 + 100);  // a second beyond the quiet time
    EXPECT_TRUE(gSampling);
    EXPECT_TRUE(alerts.shown.empty());
    StopExperiment();
    ASSERT_EQ(DataSetList().size(), 1u);
    std::unique_ptr<DataSet> data(LoadDataSet("Pasada #1"));
    ASSERT_TRUE(data);
    const uint8_t* p = data->FirstData();
    long n = data->UsedBytes(), i = 0, samples = 0;
    while (i < n && (p[i] & 0xF0) == 0x60) ++i;  // the box's answers, then its trigger
    for (; i < n && (p[i] & 0xF0) == 0x10; i += 7) {
      ASSERT_LT(CountsToVolts(gChSetup[4], int16_t((p[i + 1] << 8) | p[i + 2])), 0.0);
      ++samples;
    }
    EXPECT_EQ(i, n);
    if (c.photogateOnly) EXPECT_EQ(samples, 0);
    else EXPECT_GE(samples, 95);  // the last second's, all after the trigger
    if (c.photogateOnly) {
      RemoveSensor(0);
      for (int ch = 4; ch <= 6; ++ch) ASSERT_TRUE(PlugSensor(ch, 128, 2));
    }
    delete gSignalInterface;
    gSignalInterface = nullptr;
    CloseCommPort();
  }
}

TEST_F(Runs, ADisplayClosedMidRunHearsNothingMoreAndTheRunIsKept) {
  Connect(ThreeSignals());
  TestDisplay* table = Table();
  TestDisplay* digits = new TestDisplay(false);
  digits->SetInput(0, &gChSetup[4], gChSetup[4].measurementName);
  StartExperiment(kRecord);
  Cycle(20);
  delete table;  // the run's links to it go with it (ASan sees a stale one)
  Cycle(20);
  size_t drawn = digits->drawn.size();
  StopExperiment();
  EXPECT_GT(drawn, 0u);
  ASSERT_EQ(DataSetList().size(), 1u);
  EXPECT_GT(CheckThreeChannelRun(*box, 35), 0);
}

TEST_F(Runs, ABadRecordEndsTheRunWithWhatCameBeforeIt) {
  Connect(ThreeSignals());
  Table();
  StartExperiment(kRecord);
  Cycle(20);
  ASSERT_TRUE(gSampling);
  long good = gCurDataSet->UsedBytes();
  *gCurDataSet->Position() = 0x90;  // no record starts so
  gCurDataSet->Advance(1);
  gDocDirty = FALSE;
  Cycle(1);
  EXPECT_FALSE(gSampling);
  EXPECT_TRUE(gDocDirty);
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0].templateId, 212);
  std::unique_ptr<DataSet> data(LoadDataSet("Pasada #1"));
  ASSERT_TRUE(data);
  EXPECT_GT(data->UsedBytes(), 0);
  EXPECT_LE(data->UsedBytes(), good);
  // The stored run replays without the alert coming back.
  alerts.shown.clear();
  EXPECT_TRUE(LoadDataCache(kSourceChannel, &gChSetup[4], "", "Pasada #1"));
  EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(Runs, ANewSampleRateWhileMonitoring) {
  Connect(ThreeSignals());
  auto* scope = new TestDisplay(false);
  scope->rateController = TRUE;
  scope->SetInput(0, &gChSetup[4], "");
  StartExperiment(kMonitor);
  Cycle(5);
  ChangeClockedSampleRate(2000);
  EXPECT_EQ(box->Timing().period * box->Timing().multiplier, 2000u);
  EXPECT_DOUBLE_EQ(gExperiment->SecondsPerUnit(), box->Timing().period * 1e-6);
  EXPECT_GE(scope->emptyDraws, 1);
  size_t before = scope->drawn.size();
  Cycle(5);
  ASSERT_GT(scope->drawn.size(), before + 20);  // five times as many samples now
  EXPECT_DOUBLE_EQ(scope->drawn[before + 1].value.time, 0.002);
  StopExperiment();
}

TEST_F(Runs, InputAndDisplayLinkLimits) {
  Connect(ThreeSignals());
  SampleState s;
  s.analogMask = 7;
  Experiment e(s);
  TestDisplay* displays[6];
  for (auto*& d : displays) d = new TestDisplay;
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(e.AddInput(kSourceChannel, &gChSetup[4], "", displays[i], nullptr, nullptr));
  EXPECT_EQ(e.AddInput(kSourceChannel, &gChSetup[4], "", displays[5], nullptr, nullptr), nullptr);
  EXPECT_EQ(alerts.shown.back().params[0], LoadResourceString(kMsgTooManyInputUsers));
  EXPECT_EQ(e.CachedInputs(), 1);  // one input, one cache, however many displays keep it
  for (int i = 1; i < kMaxInputs; ++i)
    ASSERT_TRUE(e.AddChannelInput(&gChSetup[5], std::to_string(i).c_str())) << i;
  EXPECT_EQ(e.AddChannelInput(&gChSetup[6], "one too many"), nullptr);
  EXPECT_EQ(alerts.shown.back().templateId, 212);
  EXPECT_EQ(e.Inputs().size(), static_cast<size_t>(kMaxInputs));
}

TEST_F(Runs, FormulasGiveTheSameValuesLiveAndReplayed) {
  Connect(ThreeSignals());
  ASSERT_TRUE(PlugSensor(5, 147, 2));  // an EKG sensor on B: "2 # alisar"
  Calculations() = {CalcRec{"dobleA", "", "", "%A*2+1"}};
  auto* graph = new TestDisplay;
  graph->Inputs()[0].type = kSourceCalculation;
  std::strcpy(graph->Inputs()[0].name, "dobleA");
  graph->SetInput(1, &gChSetup[5], "EKG");
  StartExperiment(kRecord);
  ASSERT_TRUE(gSampling);
  Cycle(40);
  StopExperiment();
  EXPECT_TRUE(alerts.shown.empty());
  for (int i = 0; i < 2; ++i) {
    DataCache* cache = graph->Inputs()[i].runs[0];
    ASSERT_TRUE(cache) << i;
    std::vector<DataValue> live = Values(cache);
    ASSERT_GE(live.size(), 35u);
    if (i == 0) {
      for (size_t k = 0; k < live.size(); ++k) ASSERT_NEAR(live[k].y, 2 * Expected(0, k) + 1, 1e-5) << k;
    }
    ChSetupRec* channel = i == 0 ? nullptr : &gChSetup[5];
    ASSERT_EQ(LoadDataCache(cache->Type(), channel, cache->Name(), "Pasada #1", cache), cache);
    std::vector<DataValue> replayed = Values(cache);
    ASSERT_EQ(replayed.size(), live.size()) << i;
    for (size_t k = 0; k < live.size(); ++k) {
      ASSERT_EQ(replayed[k].x, live[k].x) << i << " " << k;
      ASSERT_EQ(replayed[k].y, live[k].y) << i << " " << k;
    }
  }

  // The formula changes: its cache is rebuilt from the run with the new one.
  std::strcpy(Calculations()[0].expression, "%A*3");
  DataCache* cache = graph->Inputs()[0].runs[0];
  ReloadCalcCaches(kSourceCalculation, nullptr, "dobleA");
  std::vector<DataValue> changed = Values(cache);
  ASSERT_GE(changed.size(), 35u);
  for (size_t k = 0; k < changed.size(); ++k) ASSERT_NEAR(changed[k].y, 3 * Expected(0, k), 1e-5) << k;
  Calculations().clear();
}

TEST_F(Runs, AFormulaThatUsesItselfIsRefused) {
  Connect(ThreeSignals());
  Calculations() = {CalcRec{"ida", "", "", "vuelta*2"}, CalcRec{"vuelta", "", "", "ida+1"}};
  SampleState s;
  Experiment e(s);
  EXPECT_EQ(e.AddInput(kSourceCalculation, nullptr, "ida", nullptr, nullptr, nullptr), nullptr);
  ASSERT_EQ(alerts.shown.size(), 1u);  // not once more for each formula it sat in
  EXPECT_EQ(alerts.shown[0].params[0], LoadResourceString(kMsgCalcRefersToItself));
  Calculations().clear();
}

// A chain of calculations, each naming the one before, as deep as the
// calculator lets a user build it.
TEST_F(Runs, CalculationsNamingCalculationsCompileDeep) {
  Connect(ThreeSignals());
  Calculations() = {CalcRec{"c1", "", "", "%A"}};
  for (int i = 2; i <= 12; ++i) {
    CalcRec c;
    std::snprintf(c.shortName, sizeof c.shortName, "c%d", i);
    std::snprintf(c.expression, sizeof c.expression, "c%d+1", i - 1);
    Calculations().push_back(c);
  }
  SampleState s;
  Experiment e(s);
  ASSERT_NE(e.AddInput(kSourceCalculation, nullptr, "c12", nullptr, nullptr, nullptr), nullptr);
  EXPECT_TRUE(alerts.shown.empty());
  EXPECT_EQ(e.Inputs().size(), 13u);  // channel A, then c1 to c12 in dependency order
  EXPECT_STREQ(e.Inputs().back().name, "c12");
  Calculations().clear();
}

}  // namespace
