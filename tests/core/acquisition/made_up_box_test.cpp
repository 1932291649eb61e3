// A box model the program does not have, added as a test would add a new
// one: a row of the model table, a driver built from the shared pieces
// (port search, record assembler, keep-alive) and a simulator behind the
// box interface, recorded from end to end.
#include <cstring>

#include "run_fixture.h"
#include "drivers/interface_search.h"
#include "drivers/model_table.h"
#include "drivers/record_assembler.h"
#include "setup/sampling.h"
#include "shell/util.h"

namespace {

// Runs a small invented box through the program's recording path. FinchSimulator turns command
// bytes into sample records, Finch sends those commands over the serial functions and cuts the
// incoming bytes into whole records, and FinchRow describes the model. The row and the driver's
// factory are registered under this one number before the interface is made. Sample values follow
// a fixed formula, so the test can check the recorded run against it, then reload the run from its
// file and compare again.
constexpr int16_t kFinch = 7;

// The box: 'I' answers "Finch1.0"; 'S' with a 32-bit period in microseconds
// and an analog mask starts sample records in the program's own stream
// format; 'X' stops; '?' (the keep-alive) is answered with a status record.
class FinchSimulator : public boxsim::BoxSimulator {
 public:
  // Depends only on channel and sample number, so the test can work out any value without asking
  // the box: channel 2, sample 10 gives 3000 + 70 = 3070. The channels start 1000 apart, so
  // swapped channels would show.
  static int16_t Raw(int channel, uint64_t k) { return static_cast<int16_t>(1000 * (channel + 1) + 7 * k); }

  void Receive(const uint8_t* d, size_t n, uint64_t nowUs) override {
    in_.insert(in_.end(), d, d + n);
    while (!in_.empty()) {
      uint8_t c = in_[0];
      size_t used = 1;
      if (c == 'I') {
        for (char ch : std::string("Finch1.0")) out_.push_back(static_cast<uint8_t>(ch));
      } else if (c == 'S') {
        // An incomplete start command stays in in_ and is looked at again when more bytes arrive.
        if (in_.size() < 6) return;
        periodUs_ = (uint32_t{in_[1]} << 24) | (uint32_t{in_[2]} << 16) | (uint32_t{in_[3]} << 8) | in_[4];
        mask_ = in_[5];
        // A period of zero must not run: in Transmit each next sample would be due at once and the
        // loop would not end.
        running_ = periodUs_ > 0;
        startUs_ = nowUs;
        next_ = 0;
        used = 6;
      } else if (c == 'X') {
        running_ = false;
      } else if (c == '?') {
        out_.push_back(kRecStatus);
        ++pings;
      }
      in_.erase(in_.begin(), in_.begin() + static_cast<long>(used));
    }
  }
  size_t Transmit(uint8_t* out, size_t max, uint64_t nowUs) override {
    // While quiet, next_ stands still. Once quiet ends, the missed samples are all due and go out
    // in one burst, so no sample number is skipped. Pings are still answered meanwhile, since that
    // happens in Receive.
    while (running_ && !quiet && startUs_ + next_ * periodUs_ <= nowUs) {
      out_.push_back(kRecSample);
      for (int ch = 0; ch < 3; ++ch)
        if (mask_ & (1 << ch)) {
          auto raw = static_cast<uint16_t>(Raw(ch, next_));
          out_.push_back(static_cast<uint8_t>(raw >> 8));
          out_.push_back(static_cast<uint8_t>(raw));
        }
      ++next_;
    }
    // What does not fit into the caller's buffer stays in out_ for the next call.
    size_t n = std::min(max, out_.size());
    std::copy(out_.begin(), out_.begin() + static_cast<long>(n), out);
    out_.erase(out_.begin(), out_.begin() + static_cast<long>(n));
    return n;
  }
  uint64_t Sent() const { return next_; }
  bool quiet = false;
  int pings = 0;

 private:
  std::vector<uint8_t> in_, out_;
  uint32_t periodUs_ = 0;
  uint8_t mask_ = 0;
  bool running_ = false;
  uint64_t startUs_ = 0, next_ = 0;
};

// The driver: nothing but the model's row and the shared pieces.
class Finch : public ModelInterface {
 public:
  Finch() : ModelInterface(kFinch) {}
  int16_t Connect() override {
    CloseCommPort();
    auto identify = [this]() -> int16_t {
      // Old bytes in front of the reply would shift it and make the name comparison fail.
      FlushSerialInput();
      if (WriteSerialByte('I') != 0) return 20001;
      uint8_t reply[8];
      if (WaitForSerialData(500, reply, 8) != 0 || std::memcmp(reply, "Finch", 5) != 0) return 20001;
      std::snprintf(model, sizeof model, "Finch");
      // The reply has no terminating zero, so the precision limits the copy to the three version
      // characters: Finch1.0 gives 1.0.
      std::snprintf(version, sizeof version, "%.3s", reinterpret_cast<char*>(reply) + 5);
      return 0;
    };
    int16_t result = SearchSerialPorts(Model().serial, identify, [](int16_t) { return false; });
    if (result == 0) connected = 1;
    return result;
  }
  int16_t StartData(uint32_t basePeriod, uint32_t multiplier, uint8_t analogMask, uint8_t, uint8_t,
                    uint8_t, uint8_t, const uint8_t*, Boolean) override {
    // Base period and multiplier are folded into one period, with a multiplier of zero taken as
    // one.
    period_ = basePeriod * (multiplier ? multiplier : 1);
    mask_ = analogMask;
    SetStartCurCondition();
    return Start();
  }
  int16_t RestartData(uint32_t basePeriod, uint32_t multiplier) override {
    // A base period of zero keeps the period of the last run; the channel mask is kept either way.
    if (basePeriod) period_ = basePeriod * (multiplier ? multiplier : 1);
    return Start();
  }
  int16_t GetData(uint8_t* buffer, int32_t& size) override {
    int32_t capacity = size;
    // On entry size is the room in the buffer, on return the length of the whole records in it.
    // Clearing it first means the early returns hand over nothing.
    size = 0;
    // The start of a record cut off by the last read goes to the front of the buffer, and new
    // bytes are read in behind it so that the walk sees it whole.
    size_t held = assembler_.PlaceCarry(buffer);
    long got = capacity - static_cast<long>(held);
    if (ReadSerialAvailable(buffer + held, got) != 0) return 20004;
    uint32_t now = TickCount();
    if (got == 0) {
      KeepAlive::Action a = keepAlive_.Quiet(now);
      if (a == KeepAlive::Action::Dead) return 20004;
      if (a == KeepAlive::Action::Ping) WriteSerialByte('?');
      return 0;
    }
    // Any bytes count as a sign of life, so the status record sent in answer to a ping is enough
    // to keep a quiet run going.
    keepAlive_.Heard(now);
    auto w = assembler_.Walk(buffer, held + static_cast<size_t>(got),
                             [](uint8_t*, size_t) { return RecordFate::Keep; });
    size = static_cast<int32_t>(w.length);
    // The length is already set, so records before a bad one still reach the caller along with the
    // error.
    return w.outcome == RecordAssembler::Outcome::BadRecord ? 20004 : 0;
  }
  int16_t ReadOneAnalog(uint8_t, int, double*) override { return -1; }
  int16_t StopData() override { return WriteSerialByte('X') ? -1 : 0; }

 private:
  int16_t Start() {
    // A sample is one kind byte plus two bytes per enabled channel: A and C, mask 5, make 5 bytes.
    // This must match what the simulator sends, or the records would be cut in the wrong places.
    assembler_.Reset(1 + 2 * static_cast<size_t>(CountSetBits(mask_)));
    uint8_t cmd[6] = {'S', static_cast<uint8_t>(period_ >> 24), static_cast<uint8_t>(period_ >> 16),
                      static_cast<uint8_t>(period_ >> 8), static_cast<uint8_t>(period_), mask_};
    if (WriteSerialData(cmd, 6) != 0) return -1;
    // Silence is measured from this start, not from the last byte of an earlier run.
    keepAlive_.Heard(TickCount());
    return 0;
  }
  RecordAssembler assembler_{StreamRecordLength};
  KeepAlive keepAlive_{3000, 1500};
  uint32_t period_ = 0;
  uint8_t mask_ = 0;
};

BoxModel FinchRow() {
  // Fields not set below keep the Heron's values; the test checks this for the picture.
  BoxModel m = *FindBoxModel(kHeron);  // a picture and layout to show
  m.type = kFinch;
  m.name = "Finch";
  m.chooserButton = 0;
  m.numAnalog = 3;
  m.numDigital = 0;
  m.periodSteps = {{{8, 1000}, {INT16_MIN, 0}, {INT16_MIN, 0}, {INT16_MIN, 0}}};
  m.periodBeyond = 1000;
  m.maxGain = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  m.iconIds = {0, 0, 0, 0, 404, 405, 406, 0, 0};
  m.supportsLogging = m.hasInBoxTrigger = m.hasPreTriggerData = false;
  m.maxLogStateSize = 0;
  m.serial = {":38400,n,8,1", 4096, 64, true, 0, 0, 0};
  return m;
}

class MadeUpBox : public RunWithBox {
 protected:
  void TearDown() override {
    // The fixture is torn down first, while the driver's factory is still registered.
    RunWithBox::TearDown();
    ClearInterfaceModels();
  }
};

TEST_F(MadeUpBox, RecordsFromEndToEndThroughTheTableAndTheSharedPieces) {
  RegisterBoxModel(FinchRow());
  RegisterInterfaceModel(kFinch, [] { return new Finch; });
  auto sim = std::make_shared<FinchSimulator>();
  // Each port made shares the same simulator, which lets the test switch quiet and read pings from
  // outside.
  SetSerialPortFactory([sim] { return std::make_unique<SimulatedBoxPort>(sim); });
  gSignalInterface = MakeInterface(kFinch);
  ASSERT_TRUE(gSignalInterface);
  ASSERT_EQ(gSignalInterface->ConnectWithProgress(), 0);
  EXPECT_STREQ(gSignalInterface->GetModel(), "Finch");
  EXPECT_EQ(gSignalInterface->NumAnalog(), 3);  // from its row
  EXPECT_EQ(gSignalInterface->GetPictureID(), FindBoxModel(kHeron)->pictureId);

  ASSERT_TRUE(PlugSensor(4, 128, 0));
  ASSERT_TRUE(PlugSensor(6, 128, 0));  // A and C: the box sends them in channel order
  // 10 ms a sample, which gives the k x 0.010 s expected of the recorded times below.
  gUserSamplePeriod = 10000;
  auto* table = new TestDisplay;
  table->SetInput(0, &gChSetup[4], gChSetup[4].measurementName);
  table->SetInput(1, &gChSetup[6], gChSetup[6].measurementName);
  StartExperiment(kRecord);
  ASSERT_TRUE(gSampling);
  Cycle(50);
  sim->quiet = true;  // a quiet spell: pinged, answered, not taken for gone
  Cycle(600);
  EXPECT_GT(sim->pings, 0);
  EXPECT_TRUE(gSampling);
  sim->quiet = false;
  Cycle(20);
  StopExperiment();
  EXPECT_TRUE(alerts.shown.empty());
  ASSERT_EQ(DataSetList().size(), 1u);

  const int channels[] = {0, 2};
  for (int i = 0; i < 2; ++i) {
    DataCache* cache = table->Inputs()[i].runs[0];
    ASSERT_TRUE(cache);
    // Copies the values out now, because the reload below fills the same cache again.
    std::vector<DataValue> live = Values(cache);
    ASSERT_GE(live.size(), 60u);
    const ChSetupRec& r = gChSetup[4 + channels[i]];
    for (size_t k = 0; k < live.size(); ++k) {
      // The times run on without a gap across the quiet spell, since the late samples keep their
      // numbers.
      ASSERT_FLOAT_EQ(live[k].x, static_cast<float>(k * 0.010)) << k;
      ASSERT_NEAR(live[k].y, VoltsToValue(r, CountsToVolts(r, FinchSimulator::Raw(channels[i], k))), 1e-5) << k;
    }
    // Rebuilt from the run's file, the same values.
    ASSERT_EQ(LoadDataCache(kSourceChannel, &gChSetup[4 + channels[i]], cache->Name(), "Pasada #1", cache), cache);
    std::vector<DataValue> replayed = Values(cache);
    ASSERT_EQ(replayed.size(), live.size());
    for (size_t k = 0; k < live.size(); ++k) ASSERT_EQ(replayed[k].y, live[k].y) << k;
  }
}

}  // namespace
