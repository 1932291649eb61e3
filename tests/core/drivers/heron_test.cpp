// The Heron driver against scripted box bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "../shell/recording_alert_sink.h"
#include "drivers/heron.h"
#include "drivers/heron_protocol.h"
#include "drivers/serial_link.h"
#include "drivers/srecord.h"
#include "platform/clock.h"
#include "platform/port_list.h"
#include "platform/memory_serial_port.h"
#include "shell/ui_seams.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A Heron connected to a scripted port, without the connection exchange.
class ConnectedHeron : public Heron {
 public:
  void MarkConnected() { connected = 1; }
};

class HeronTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseManualClock(true);
    SetAlertSink(&alerts);
    SetConfiguredPorts({"/dev/scripted"});
    SetSerialPortFactory([this] {
      auto p = std::make_unique<MemorySerialPort>();
      port = p.get();
      if (script) script(*port);
      return p;
    });
  }
  void TearDown() override {
    CloseCommPort();
    SetSerialPortFactory(nullptr);
    SetConfiguredPorts({});
    SetAlertSink(nullptr);
    UseManualClock(false);
  }
  // Opens the port the way a search does, with the script attached.
  void OpenPort() {
    SerialModelSettings s{":19200,n,8,1", 100, 100, true, 0, 0, 0};
    ASSERT_EQ(SearchSerialPorts(s, [] { return int16_t(0); }, nullptr), 0);
  }
  // Starts a run of analog channels `mask` with the given conditions set.
  void Start(ConnectedHeron& h, uint8_t analogMask) {
    static const uint8_t gains[3] = {1, 1, 1};
    ASSERT_EQ(h.StartData(1000, 1, analogMask, 0, 0, 0, 0, gains, FALSE), 0);
  }
  Bytes Get(ConnectedHeron& h, int16_t& result, int32_t room = 4096) {
    Bytes buf(static_cast<size_t>(room));
    int32_t size = room;
    result = h.GetData(buf.data(), size);
    buf.resize(static_cast<size_t>(size));
    return buf;
  }
  RecordingAlertSink alerts;
  MemorySerialPort* port = nullptr;
  std::function<void(MemorySerialPort&)> script;
};

TEST_F(HeronTest, ASplitRecordIsCarriedToTheNextCall) {
  ConnectedHeron h;  // its constructor closes any open port
  OpenPort();
  Start(h, 0x03);  // A and B: samples of 5 bytes
  port->Push({0x10, 0x01, 0x02, 0x03, 0x04, 0x11, 0x05});
  int16_t r;
  EXPECT_EQ(Get(h, r), (Bytes{0x10, 0x01, 0x02, 0x03, 0x04}));
  EXPECT_EQ(r, 0);
  port->Push({0x06, 0x07, 0x08, 0x40});
  EXPECT_EQ(Get(h, r), (Bytes{0x11, 0x05, 0x06, 0x07, 0x08, 0x40}));
}

TEST_F(HeronTest, KeepAliveAfterThreeSecondsThenReadFailure) {
  ConnectedHeron h;  // its constructor closes any open port
  OpenPort();
  Start(h, 0x01);
  port->written.clear();
  int16_t r;
  AdvanceManualClock(3001);
  Get(h, r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(port->written, Bytes{heron::kKeepAliveCmd});
  AdvanceManualClock(1000);
  Get(h, r);
  EXPECT_EQ(r, 0);  // not yet
  AdvanceManualClock(501);
  Get(h, r);
  EXPECT_EQ(r, 20004);
}

TEST_F(HeronTest, NoKeepAliveWhilePaused) {
  ConnectedHeron h;  // its constructor closes any open port
  OpenPort();
  Start(h, 0x01);
  h.PauseData();
  port->written.clear();
  int16_t r;
  AdvanceManualClock(10000);
  Get(h, r);
  EXPECT_EQ(r, 0);
  EXPECT_TRUE(port->written.empty());
}

TEST_F(HeronTest, InBoxTriggerSequence) {
  ConnectedHeron h;  // its constructor closes any open port
  OpenPort();
  h.SetStartCondition(1000, 1, kCondChannel, 4, 1.0, 1, 0x01, nullptr);
  h.SetStopCondition(1000, 1, kCondNone, 0, 0, 0, 0x01, nullptr);
  port->written.clear();
  Start(h, 0x01);
  // The trigger command went to the box: channel code 1, rising, 3276 counts.
  auto t = std::find(port->written.begin(), port->written.end(), uint8_t{0x13});
  ASSERT_NE(t, port->written.end());
  EXPECT_EQ(Bytes(t, t + 5), (Bytes{0x13, 1, 1, 0x0C, 0xCC}));
  EXPECT_EQ(h.CondStarted(), TRUE);
  // Status 0x61, then the trigger time (dropped), then an event at 150.
  port->Push({0x61, 0xF0, 0, 0, 0, 100, 0x21, 0, 0, 0, 150});
  int16_t r;
  Bytes got = Get(h, r);
  EXPECT_EQ(r, kStartConditionMet);
  EXPECT_EQ(got, (Bytes{0x61, 0x21, 0, 0, 0, 50}));  // time made relative to the trigger
}

TEST_F(HeronTest, SoftwareStartConditionDropsRecordsUntilMet) {
  ConnectedHeron h;  // its constructor closes any open port
  OpenPort();
  h.SetStartCondition(1000, 1, kCondSamples, 0, 3, 0, 0x01, nullptr);
  Start(h, 0x01);
  port->Push({0x10, 0, 1, 0x10, 0, 2, 0x10, 0, 3, 0x10, 0, 4});
  int16_t r;
  EXPECT_EQ(Get(h, r), (Bytes{0x10, 0, 3, 0x10, 0, 4}));
  EXPECT_EQ(r, kStartConditionMet);
}

TEST_F(HeronTest, StopConditionMidBatchEndsTheStream) {
  ConnectedHeron h;  // its constructor closes any open port
  OpenPort();
  h.SetStopCondition(1000, 1, kCondSamples, 0, 2, 0, 0x01, nullptr);
  Start(h, 0x01);
  port->Push({0x10, 0, 1, 0x10, 0, 2, 0x10, 0, 3, 0x10, 0, 4});
  int16_t r;
  EXPECT_EQ(Get(h, r), (Bytes{0x10, 0, 1, 0x10, 0, 2, heron::kEndOfData}));
  EXPECT_EQ(r, 0);
}

TEST_F(HeronTest, BadInputIsRefusedAndKeepsWhatCameBefore) {
  ConnectedHeron h;  // its constructor closes any open port
  OpenPort();
  Start(h, 0x01);
  int16_t r;
  port->Push({0x10, 0, 7, 0x30, 1, 2});  // 0x3x never comes from this box
  EXPECT_EQ(Get(h, r), (Bytes{0x10, 0, 7}));
  EXPECT_EQ(r, 20004);
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0].templateId, 212);
  EXPECT_EQ(alerts.shown[0].params[0], "Formato de datos de interface equivocado.");

  const struct { uint16_t errors; std::vector<uint8_t> bytes; int32_t room; int16_t result; } cases[] = {
      {kCeRxOver, {}, 4096, 20703},
      {kCeFrame, {}, 4096, 20004},
      {kCeBreak, {}, 4096, 20004},  // the box unplugged
      {0, {}, 31, 20702},
      {0, {0x62}, 4096, 20701},
  };
  for (const auto& c : cases) {
    port->errors = c.errors;
    port->Push(c.bytes);
    Get(h, r, c.room);
    EXPECT_EQ(r, c.result) << c.errors;
    port->incoming.clear();
  }
}

TEST_F(HeronTest, StateStoreChecksAndFreesTheBlock) {
  ConnectedHeron h;  // its constructor closes any open port
  OpenPort();
  Bytes state = {1, 2, 3, 250};
  uint8_t sum = heron::StateChecksum(state.data(), state.size());
  EXPECT_EQ(sum, static_cast<uint8_t>(~(1 + 2 + 3 + 250)));
  for (bool good : {true, false}) {
    port->onWrite = [&](MemorySerialPort& p, const uint8_t* d, size_t n) {
      if (d[0] == heron::kStoreStateCmd) p.Push({static_cast<uint8_t>(good ? sum : sum + 1)});
    };
    Bytes block = state;
    EXPECT_EQ(h.LogStateStore(std::move(block)), good ? 0 : -1);
    EXPECT_TRUE(block.empty());
  }
}

// A scripted box for connection: replies to identification by its state.
struct ScriptedBox {
  enum Rom { kRom10, kNeedsRam, kRunning } rom;
  bool clean = false;       // an old ROM that already answers at the right speed
  bool garbled = false;     // old ROM speaking at another speed
  int records = 0, patchRecords = 0;
  int patchLeft = -1;       // bytes of the patch record still to come; -2: its count
  bool patchSent = false;
  void Attach(MemorySerialPort& p) {
    garbled = rom == kRom10 && !clean;
    p.onWrite = [this](MemorySerialPort& port, const uint8_t* d, size_t n) {
      if (n == 1 && patchLeft != -1) {  // the patch comes a byte at a time
        if (patchLeft == -2) patchLeft = d[0];
        else if (--patchLeft == 0) patchLeft = -1, patchSent = true;
        return;
      }
      if (n == 1 && d[0] == heron::kIdentifyCmd) {
        if (garbled) {
          port.Push({0xFF, 0x00});
          port.errors |= kCeFrame;
          return;
        }
        std::string id = rom == kRunning ? "Heroni  2.10RAM" : rom == kNeedsRam ? "Heroni  1.20" : "Heroni  1.00";
        Bytes b(id.begin(), id.end());
        if (rom == kNeedsRam) b.insert(b.end(), {0, 0, 0, 0});
        port.Push(b);
      } else if (d[0] == heron::kDownloadRecordCmd && n > 1) {
        ++records;
        port.Push({d[n - 1]});  // echo the checksum
      } else if (d[0] == heron::kDownloadRecordCmd) {
        patchLeft = -2;
      } else if (n == 1 && d[0] == heron::kEndDownloadCmd) {
        if (patchSent) {  // patched: the ROM now talks at the right speed
          patchSent = garbled = false;
          ++patchRecords;
        } else {
          rom = kRunning;
          port.Push({'O', 'K'});
        }
      }
    };
  }
};

TEST_F(HeronTest, ConnectDownloadsOnlyWhatTheBoxNeeds) {
  const struct { ScriptedBox::Rom rom; bool patched; bool ramLoaded; bool clean = false; } cases[] = {
      {ScriptedBox::kRunning, false, false},  // RAM firmware runs: no download
      {ScriptedBox::kNeedsRam, false, true},
      {ScriptedBox::kRom10, true, true},      // ROM 1.0: the patch first
      {ScriptedBox::kRom10, true, true, true},  // ROM 1.0 answering cleanly: patched all the same
  };
  for (const auto& c : cases) {
    ScriptedBox box{c.rom, c.clean};
    script = [&box](MemorySerialPort& p) { box.Attach(p); };
    Heron h;
    EXPECT_EQ(h.ConnectWithProgress(), 0) << c.rom;
    EXPECT_EQ(h.Connected(), TRUE);
    EXPECT_STREQ(h.GetModel(), "Heroni  ");
    EXPECT_STREQ(h.GetVersion(), "2.10");
    EXPECT_EQ(box.patchRecords > 0, c.patched) << c.rom;
    EXPECT_EQ(box.records > 0, c.ramLoaded) << c.rom;
    CloseCommPort();
  }
}

TEST_F(HeronTest, ASelfTestFailureEndsTheSearch) {
  script = [](MemorySerialPort& p) {
    p.onWrite = [](MemorySerialPort& port, const uint8_t* d, size_t n) {
      if (n == 1 && d[0] == heron::kIdentifyCmd) {
        std::string id = "Heroni  1.20";
        Bytes b(id.begin(), id.end());
        b.insert(b.end(), {0, 0, 0, 7});
        port.Push(b);
      }
    };
  };
  Heron h;
  EXPECT_EQ(h.ConnectWithProgress(), 20009);
  EXPECT_EQ(h.Connected(), FALSE);
}

TEST_F(HeronTest, SingleReadings) {
  script = [](MemorySerialPort& p) {
    p.onWrite = [](MemorySerialPort& port, const uint8_t* d, size_t n) {
      if (n == 1 && d[0] == heron::kIdentifyCmd) {
        std::string id = "Heroni  2.10RAM";
        port.Push(Bytes(id.begin(), id.end()));
      } else if (n == 1 && d[0] == heron::kSingleReadingCmd) {
        port.Push({0x10, 0x0C, 0xCC, 0x50, 0x17, 0x70, 0, 0, 0, 0});
      }
    };
  };
  Heron h;
  ASSERT_EQ(h.ConnectWithProgress(), 0);
  double volts = 0;
  ASSERT_EQ(h.ReadOneAnalog(1, 10, &volts), 0);
  EXPECT_NEAR(volts, 0.09999, 1e-4);  // 3276 counts at gain 10
  // Motion: a 1-byte sample, then the echo of 6000 us.
  port->onWrite = [](MemorySerialPort& pp, const uint8_t* d, size_t n) {
    if (n == 1 && d[0] == heron::kSingleReadingCmd) pp.Push({0x10, 0x50, 0x17, 0x70, 0, 0, 0, 9});
  };
  double seconds = 0;
  ASSERT_EQ(h.ReadOneMotion(0, &seconds), 0);
  EXPECT_NEAR(seconds, 0.006, 1e-9);
}

TEST(SerialLink, SettingsTextAndErrorAlerts) {
  SerialSettings s;
  ASSERT_TRUE(ParseSerialSettings(":19200,n,8,1", s));
  EXPECT_EQ(s.baud, 19200);
  ASSERT_TRUE(ParseSerialSettings("9600,N,8,2", s));
  EXPECT_EQ(s.stopBits, 2);
  for (const char* bad : {"", ":19200", ":19200,x,8,1", ":fast,n,8,1", ":19200,n,8,1,9"})
    EXPECT_FALSE(ParseSerialSettings(bad, s)) << bad;

  RecordingAlertSink sink;
  SetAlertSink(&sink);
  EXPECT_EQ(DisplayCommPortErrors(kCeBreak | kCeFrame | kCeRxParity), 3);
  ASSERT_EQ(sink.shown.size(), 3u);
  EXPECT_EQ(sink.shown[0].params[0], "Hardware detected a break condition.");  // in table order
  EXPECT_EQ(sink.shown[1].params[0], "Hardware detected a framing error.");
  EXPECT_EQ(sink.shown[2].params[0], "Hardware detected a parity error.");
  EXPECT_EQ(DisplayCommPortErrors(0), 0);
  EXPECT_EQ(DisplayCommPortErrors(0x4000), 1);  // no known bit
  EXPECT_EQ(DisplayCommPortErrors(-1), 1);
  EXPECT_EQ(sink.shown.back().params[0],
            "Requested mode is not supported, or the idComDev parameter is invalid.");
  SetAlertSink(nullptr);
}

TEST(SerialLink, PortSearchReportsEachFailureAndGoesOn) {
  UseManualClock(true);
  RecordingAlertSink sink;
  SetAlertSink(&sink);
  struct Recorder : ConnectProgressSink {
    std::vector<std::string> texts;
    void SetText(const std::string& t) override { texts.push_back(t); }
  } progress;
  SetConnectProgressSink(&progress);
  SetConfiguredPorts({"/dev/a", "/dev/b", "/dev/c", "/dev/d"});
  std::vector<int> results = {kOpenInUse, kOpenFailed, kOpenBadParameters, kOpenOk};
  size_t next = 0;
  SetSerialPortFactory([&] {
    auto p = std::make_unique<MemorySerialPort>();
    p->openResult = results[next++];
    return p;
  });
  SerialModelSettings s{":19200,n,8,1", 100, 100, true, 1500, 500, 500};
  int identified = 0;
  EXPECT_EQ(SearchSerialPorts(s, [&] { ++identified; return int16_t(0); }, nullptr), 0);
  EXPECT_EQ(identified, 1);
  auto has = [&](const char* prefix, const char* device) {
    for (const auto& t : progress.texts)
      if (t.rfind(prefix, 0) == 0 && t.find(device) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("El puerto de acceso serie est\xE1 en uso por otro programa.", "COM1  /dev/a"));
  EXPECT_TRUE(has("No se puede acceder a puerta de acceso serie", "COM2  /dev/b"));
  EXPECT_TRUE(has("El puerto de acceso serie no est\xE1 configurado.", "COM3  /dev/c"));
  EXPECT_EQ(gCommPort, 0);  // the good port stays open
  CloseCommPort();
  EXPECT_EQ(gCommPort, -1);
  SetSerialPortFactory(nullptr);
  SetConfiguredPorts({});
  SetConnectProgressSink(nullptr);
  SetAlertSink(nullptr);
  UseManualClock(false);
}

}  // namespace

namespace {

TEST_F(HeronTest, TheEndMarkFitsWhenTheBatchFillsTheBuffer) {
  ConnectedHeron h;
  OpenPort();
  h.SetStopCondition(1000, 1, kCondSamples, 0, 11, 0, 0x01, nullptr);
  Start(h, 0x01);
  // Eleven 3-byte samples are 33 bytes: exactly a 33-byte buffer.
  for (int i = 0; i < 11; ++i) port->Push({0x10, 0, static_cast<uint8_t>(i)});
  int16_t r;
  Bytes got = Get(h, r, 33);
  ASSERT_FALSE(got.empty());
  EXPECT_LE(got.size(), 33u);
  Bytes rest = Get(h, r, 33);  // what did not fit comes next time
  got.insert(got.end(), rest.begin(), rest.end());
  ASSERT_EQ(got.size(), 34u);
  EXPECT_EQ(got.back(), heron::kEndOfData);
}

}  // namespace
