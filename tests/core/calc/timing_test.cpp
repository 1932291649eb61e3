// Digital timing: the five measurement types on hand-made events, then
// photogates, the motion sensor and counters against the simulated box.
#include <cmath>

#include "../acquisition/run_fixture.h"
#include "calc/digital_timing.h"
#include "setup/sampling.h"

namespace {

constexpr uint8_t kFall0 = 0x10, kRise0 = 0x11;

struct Event {
  uint8_t kind;
  uint8_t levels;
  uint8_t changed;
  uint32_t n;
  uint16_t counter;
};

// The values a measurement gives over `events`, with the counts of a tick each.
std::vector<std::pair<uint32_t, double>> Feed(ExpInput& in, const std::vector<Event>& events,
                                              const uint16_t* counters = nullptr) {
  std::vector<std::pair<uint32_t, double>> out;
  for (const Event& e : events) {
    double v, t;
    if (DigitalTimeCount(&in, e.kind, e.levels, e.changed, e.counter, counters, e.n, 0.001, &v, &t)) {
      EXPECT_DOUBLE_EQ(t, e.n * 0.001);
      out.push_back({e.n, v});
    }
  }
  return out;
}

ExpInput Measurement(ChSetupRec& channel, int16_t type, std::vector<uint8_t> steps) {
  ExpInput in;
  in.type = kSourceTiming;
  in.channel = &channel;
  in.timingType = type;
  in.stepCount = static_cast<int16_t>(steps.size());
  for (size_t i = 0; i < steps.size(); ++i) in.steps[i] = steps[i];
  in.lineCount = 2;
  return in;
}

class Timing : public ::testing::Test {
 protected:
  void SetUp() override {
    InitChannelRecords();
    gChSetup[0].channelMask = 0x03;  // a sensor on digital 1 and 2
  }
};

TEST_F(Timing, IntervalsRestartOnTheirLastEdge) {
  // A picket fence: falls at 100, 300, 500 and rises at 200, 400 on line 0.
  ExpInput in = Measurement(gChSetup[0], 1, {kFall0, kRise0, kFall0});
  auto values = Feed(in, {{0x20, 0, 1, 100, 0}, {0x20, 1, 1, 200, 0}, {0x20, 0, 1, 300, 0},
                          {0x20, 1, 1, 400, 0}, {0x20, 0, 1, 500, 0}});
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].first, 300u);
  EXPECT_DOUBLE_EQ(values[0].second, 0.2);
  EXPECT_EQ(values[1].first, 500u);
  EXPECT_DOUBLE_EQ(values[1].second, 0.2);
  // An edge on a line of another sensor moves nothing.
  ExpInput other = Measurement(gChSetup[0], 1, {kFall0, kRise0});
  EXPECT_TRUE(Feed(other, {{0x20, 0, 4, 10, 0}, {0x20, 4, 4, 20, 0}}).empty());
  EXPECT_EQ(other.stepPos, 0);
}

TEST_F(Timing, CountsPerWindowEchoesAnyGateAndCounters) {
  ExpInput window = Measurement(gChSetup[0], 2, {kFall0, kRise0});
  window.windowTicks = 10;
  std::vector<Event> events;
  for (uint32_t n = 1; n <= 9; ++n) events.push_back({0x20, static_cast<uint8_t>(n % 2 ? 0 : 1), 1, n, 0});
  events.push_back({0x10, 0, 0, 5, 0});   // before the window ends
  events.push_back({0x10, 0, 0, 10, 0});  // the first sample at its end
  auto counts = Feed(window, events);
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts[0].first, 10u);
  EXPECT_DOUBLE_EQ(counts[0].second, 4);  // four falls followed by their rises
  EXPECT_EQ(window.startCount, 10u);

  ExpInput echo = Measurement(gChSetup[0], 3, {kRise0, 0x22});
  auto echoes = Feed(echo, {{0x30, 0, 0, 5, 900},  // no pattern yet: nothing
                            {0x20, 1, 1, 10, 0}, {0x20, 3, 2, 11, 0}, {0x30, 3, 0, 12, 6000},
                            {0x30, 3, 0, 13, 7000},  // disarmed again
                            {0x50, 0, 0, 14, 5000}}); // a box's echo record
  ASSERT_EQ(echoes.size(), 2u);
  EXPECT_DOUBLE_EQ(echoes[0].second, 0.006);
  EXPECT_DOUBLE_EQ(echoes[1].second, 0.005);
  // A pattern completed at sample 0 arms the echo too.
  ExpInput first = Measurement(gChSetup[0], 3, {kRise0, 0x22});
  auto atStart = Feed(first, {{0x20, 1, 1, 0, 0}, {0x20, 3, 2, 0, 0}, {0x30, 3, 0, 1, 4000}});
  ASSERT_EQ(atStart.size(), 1u);
  EXPECT_DOUBLE_EQ(atStart[0].second, 0.004);

  // Any gate: a pattern written for line 0 also runs on line 1.
  ExpInput any = Measurement(gChSetup[0], 4, {kFall0, kRise0});
  auto gates = Feed(any, {{0x20, 0x01, 2, 100, 0}, {0x20, 0x03, 2, 130, 0}});
  ASSERT_EQ(gates.size(), 1u);
  EXPECT_DOUBLE_EQ(gates[0].second, 0.030);
  // A step whose level bits stray outside its line never matches.
  ExpInput stray = Measurement(gChSetup[0], 4, {0x13, kRise0});
  EXPECT_TRUE(Feed(stray, {{0x20, 0x03, 1, 100, 0}, {0x20, 0x01, 1, 130, 0}}).empty());

  ExpInput counter = Measurement(gChSetup[0], 5, {kFall0});
  counter.counterIndex = 1;
  const uint16_t readings[2] = {7, 40000};
  auto read = Feed(counter, {{0x10, 0, 0, 0, 0}, {0x10, 0, 0, 1, 0}, {0x20, 0, 1, 2, 0}}, readings);
  ASSERT_EQ(read.size(), 1u);  // sample number 0 gives nothing
  EXPECT_DOUBLE_EQ(read[0].second, 40000);  // unsigned
}

// Against the simulated box, through the sensors of the catalogue.
class DigitalSensors : public RunWithBox {
 protected:
  TestDisplay* Show(int channel, const char* name) {
    auto* d = new TestDisplay;
    d->SetInput(0, &gChSetup[channel], name);
    return d;
  }
  std::vector<double> Values(TestDisplay* d) {
    std::vector<double> v;
    for (auto& drawn : d->drawn) v.push_back(drawn.value.value);
    return v;
  }
};

TEST_F(DigitalSensors, APhotogateTimesTheObjectAndGivesItsSpeed) {
  boxsim::HeronConfig config;
  config.signals.digital[0].kind = boxsim::DigitalSource::Kind::kGate;
  config.signals.digital[0].period = 0.5;
  config.signals.digital[0].width = 0.05;
  config.signals.digital[0].delay = 0.1;
  Connect(config);
  ASSERT_TRUE(PlugSensor(0, 131, 2));  // photogate and solid object, 0.10 m long
  TestDisplay* gate = Show(0, "tGate");
  TestDisplay* speed = Show(0, "v");
  gUserSamplePeriod = 10000;
  StartExperiment(kRecord);
  ASSERT_TRUE(gSampling);
  Cycle(200);  // 2 s
  StopExperiment();
  EXPECT_TRUE(alerts.shown.empty());
  std::vector<double> times = Values(gate), speeds = Values(speed);
  ASSERT_EQ(times.size(), 4u);
  for (double t : times) EXPECT_NEAR(t, 0.05, 1e-6);
  ASSERT_EQ(speeds.size(), 4u);
  for (double v : speeds) EXPECT_NEAR(v, 2.0, 1e-4);
  // One blocking every half second (the box's gates run on from its power-on).
  for (size_t i = 1; i < gate->drawn.size(); ++i)
    EXPECT_NEAR(gate->drawn[i].value.time - gate->drawn[i - 1].value.time, 0.5, 1e-6);
}

TEST_F(DigitalSensors, TheMotionSensorsEchoGivesTheDistance) {
  boxsim::HeronConfig config;
  config.signals.echoSeconds = 0.006;
  Connect(config);
  ASSERT_TRUE(PlugSensor(0, 128, 2));  // motion sensor, sound at 344 m/s
  TestDisplay* position = Show(0, "x");
  StartExperiment(kRecord);
  ASSERT_TRUE(gSampling);
  Cycle(100);
  StopExperiment();
  EXPECT_TRUE(alerts.shown.empty());
  std::vector<double> x = Values(position);
  ASSERT_GE(x.size(), 15u);  // about 20 pings a second
  for (double v : x) ASSERT_NEAR(v, 0.006 * 344.0 / 2, 1e-9);
}

TEST_F(DigitalSensors, CountsOverWindowsMatchThePulseRate) {
  boxsim::HeronConfig config;
  config.signals.digital[0].kind = boxsim::DigitalSource::Kind::kCounter;
  config.signals.digital[0].rate = 50;
  Connect(config);
  ASSERT_TRUE(PlugSensor(0, 142, 2));  // counts in windows of 1 s
  TestDisplay* counts = Show(0, "c");
  TestDisplay* total = Show(0, "ctot");
  gUserSamplePeriod = 100000;
  StartExperiment(kRecord);
  ASSERT_TRUE(gSampling);
  Cycle(350);  // 3.5 s
  StopExperiment();
  EXPECT_TRUE(alerts.shown.empty());
  std::vector<double> c = Values(counts);
  ASSERT_EQ(c.size(), 3u);
  for (double v : c) EXPECT_NEAR(v, 50, 1);
  ASSERT_FALSE(total->drawn.empty());
  EXPECT_NEAR(total->drawn.back().value.value, c[0] + c[1] + c[2], 1e-9);
}

}  // namespace
