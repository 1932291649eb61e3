// The simulated Heron box on its virtual clock, and tarnwick-boxsim on a real
// pseudo-terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "boxsim/heron_sim.h"
#include "boxsim/signal_source.h"
#include "drivers/heron_protocol.h"
#include "drivers/srecord.h"

// Drives the simulated box with raw command bytes and compares its answers byte for byte. Time is
// an argument here: Wire holds a virtual clock, Send hands bytes over at that instant, and TakeAt
// moves the clock and collects what the box has sent by then, so seconds of streaming are tested
// without waiting. Stream tests set the timing and the channels, then send the start byte.
// Expected values are either worked out by hand or taken from ExpectedRaw, which has a test of its
// own. The process test at the end leaves the virtual clock, spawns the real executable and works
// against real deadlines.
extern char** environ;

namespace {

using boxsim::HeronConfig;
using boxsim::HeronFirmware;
using boxsim::HeronRom;
using boxsim::HeronSimulator;
using boxsim::Waveform;
using Bytes = std::vector<uint8_t>;

// Virtual time counts in microseconds, so a millisecond is 1000 units.
constexpr uint64_t kMs = 1000, kSec = 1000000;

// Copies by the string's length, so zero bytes inside a reply survive as long as the string itself
// was built with an explicit length.
Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Both 32-bit numbers and the ping period go out high byte first, 12 bytes in all. A sample falls
// due every period x mult microseconds: 100 and 1000 give 100 ms. The ping period counts in units
// of the base period, so 500 at 100 us is 50 ms.
Bytes TimingCmd(uint32_t period, uint32_t mult, uint16_t ping = 0, uint8_t flag = 0) {
  return {0x12,
          uint8_t(period >> 24), uint8_t(period >> 16), uint8_t(period >> 8), uint8_t(period),
          uint8_t(mult >> 24), uint8_t(mult >> 16), uint8_t(mult >> 8), uint8_t(mult),
          uint8_t(ping >> 8), uint8_t(ping), flag};
}

// The level travels in the offset field; amplitude and frequency stay zero.
boxsim::AnalogSource Const(double v) { return {Waveform::kConstant, 0, 0, v, 1}; }

// A box with a wire: bytes go in at the current virtual time.
struct Wire {
  explicit Wire(HeronConfig c = {}) : box(std::move(c)) {}
  // Sending does not advance the clock, so several Sends in a row reach the box at the same
  // instant.
  void Send(const Bytes& b) { box.Receive(b.data(), b.size(), now); }
  // Takes an absolute time, not a step, and leaves the clock there for the next Send. The buffer
  // of 1 MiB is far larger than any reply expected here, so a short result means the box had no
  // more to send.
  Bytes TakeAt(uint64_t at) {
    now = at;
    Bytes out(1 << 20);
    out.resize(box.Transmit(out.data(), out.size(), now));
    return out;
  }
  Bytes Take() { return TakeAt(now); }
  HeronSimulator box;
  uint64_t now = 0;
};

// ---------------------------------------------------------------- identification and download

TEST(HeronSimIdentify, RepliesByRomKind) {
  // The 1.00 ROM answers with its name alone, the 1.20 ROM adds the self-test code as four bytes,
  // high byte first, and the RAM firmware adds none. A code of zero needs the explicit length of
  // 16, because a plain literal would end at its first zero byte.
  struct Case {
    HeronRom rom;
    uint32_t selfTest;
    std::string reply;
    bool wrongSpeed;
  } cases[] = {
      {HeronRom::kRom10NeedsPatch, 0, "Heroni  1.00", true},
      {HeronRom::kNeedsRam, 0, std::string("Heroni  1.20\0\0\0\0", 16), false},
      {HeronRom::kNeedsRam, 0x01020304, "Heroni  1.20\x01\x02\x03\x04", false},
      {HeronRom::kRamRunning, 0, "Heroni  2.10RAM", false},
  };
  for (const Case& c : cases) {
    HeronConfig cfg;
    cfg.rom = c.rom;
    cfg.selfTestCode = c.selfTest;
    Wire w(cfg);
    w.Send({0x01});
    EXPECT_EQ(w.Take(), Str(c.reply)) << c.reply;
    EXPECT_EQ(w.box.WrongSpeed(), c.wrongSpeed) << c.reply;
  }
}

// Builds the records as text and parses them back, so each carries a valid checksum as its last
// byte, which Download relies on. The fill pattern differs between records: byte 2 of record 1 is
// 37 + 22 = 59. EXPECT is used because ASSERT cannot return from a function with a result.
std::vector<SRecord> Image(int records) {
  std::string text;
  for (int i = 0; i < records; ++i) {
    uint8_t data[32];
    for (int j = 0; j < 32; ++j) data[j] = uint8_t(i * 37 + j * 11);
    text += FormatSRecord('2', 0x020000 + 32 * i, data, sizeof data) + "\r\n";
  }
  std::vector<SRecord> out;
  EXPECT_TRUE(ParseSRecords(text, out));
  return out;
}

// Sends each record as the driver does, one byte per call when `slowly`
// (the patch goes out with pauses), and checks the checksum echo.
void Download(Wire& w, std::vector<SRecord> image, int corrupt, bool slowly) {
  // Flips one bit of the checksum so that it no longer matches the data; a negative index leaves
  // the image whole. The image is a copy, so the caller can send its own again.
  if (corrupt >= 0) image[corrupt].bytes.back() ^= 0x01;
  for (const SRecord& r : image) {
    Bytes cmd{0x02};
    cmd.insert(cmd.end(), r.bytes.begin(), r.bytes.end());
    if (slowly) {
      for (uint8_t b : cmd) {
        // Each byte arrives in a call of its own and 10 ms after the last, so the box must keep a
        // partial record between calls.
        w.now += 10 * kMs;
        w.Send({b});
      }
    } else {
      w.Send(cmd);
    }
    // The echo is the checksum as received, even for the damaged record, so it does not tell
    // whether the box accepted it.
    EXPECT_EQ(w.Take(), Bytes{r.bytes.back()});
  }
  // Ends the download. What the box says to this is left unread for the caller, because a patch
  // and the RAM firmware answer differently.
  w.Send({0x03});
}

TEST(HeronSimDownload, RamFirmwareStartsOnlyWhenEveryRecordIsValid) {
  const auto image = Image(8);
  // No damage, then the first and the last of the eight records.
  for (int corrupt : {-1, 0, 7}) {
    HeronConfig cfg;
    cfg.rom = HeronRom::kNeedsRam;
    Wire w(cfg);
    // The ROM knows nothing of runs.
    w.Send({0x21});
    EXPECT_TRUE(w.TakeAt(w.now + kSec).empty());
    Download(w, image, corrupt, false);
    w.Send({0x01});
    if (corrupt < 0) {
      // The OK that ends the download was still waiting, so it comes out in front of the
      // identification. After a damaged download there is no OK and the ROM still answers.
      EXPECT_EQ(w.Take(), Str("OKHeroni  2.10RAM"));
      EXPECT_EQ(w.box.AcceptedRecords(), 8);
      EXPECT_EQ(w.box.Firmware(), HeronFirmware::kRam);
    } else {
      EXPECT_EQ(w.Take(), Str(std::string("Heroni  1.20\0\0\0\0", 16))) << corrupt;
      // The good records still count, but seven of eight are not enough to start the firmware.
      EXPECT_EQ(w.box.AcceptedRecords(), 7);
      EXPECT_EQ(w.box.Firmware(), HeronFirmware::kRom12);
    }
  }
}

TEST(HeronSimDownload, PatchFixesTheSpeedThenRamFirmwareLoads) {
  HeronConfig cfg;
  cfg.rom = HeronRom::kRom10NeedsPatch;
  Wire w(cfg);
  Download(w, Image(3), 1, true);
  EXPECT_TRUE(w.box.WrongSpeed());  // a damaged patch changes nothing
  // The whole patch is sent again after the failed try, so nothing left over from that try may
  // spoil it.
  Download(w, Image(3), -1, true);
  // A patch that takes effect is silent, unlike the RAM firmware, which reports OK further down.
  EXPECT_TRUE(w.Take().empty());
  EXPECT_FALSE(w.box.WrongSpeed());
  EXPECT_EQ(w.box.Firmware(), HeronFirmware::kRom10Patched);
  w.Send({0x01});
  // The patched ROM still calls itself 1.00, so only WrongSpeed and Firmware show the difference.
  EXPECT_EQ(w.Take(), Str("Heroni  1.00"));
  Download(w, Image(5), -1, false);
  EXPECT_EQ(w.Take(), Str("OK"));
  w.Send({0x01});
  EXPECT_EQ(w.Take(), Str("Heroni  2.10RAM"));
}

// ---------------------------------------------------------------- configuration

TEST(HeronSimConfig, CommandsSplitAnywhereAreAssembled) {
  const Bytes timing = TimingCmd(0x00012345, 0x00000A0B, 0x01F4, 1);
  // The timing command is 12 bytes long and cut runs from 1 to 11, so the first piece always ends
  // inside it.
  for (size_t cut = 1; cut < timing.size(); ++cut) {
    Wire w;
    Bytes all = timing;
    // Three more commands follow in the same stream: channels (0x11), trigger (0x13) and rotation
    // resolution (0x14). The trigger threshold is signed, high byte first: 0xF830 is 63536 - 65536
    // = -2000.
    for (uint8_t b : Bytes{0x11, 0x19, 0xA4, 0x13, 0x02, 0x01, 0xF8, 0x30, 0x14, 0x02}) all.push_back(b);
    // First part, then the rest in two more pieces.
    w.box.Receive(all.data(), cut, 0);
    // 10000 is the period a new box starts with; a partial command must not touch it.
    EXPECT_EQ(w.box.Timing().period, 10000u) << cut;  // not yet complete
    // The second cut moves too. With cut 1 it lands at 11, just before the last timing byte; with
    // cut 11 it lands at 16, inside the trigger command.
    size_t mid = cut + (all.size() - cut) / 2;
    w.box.Receive(all.data() + cut, mid - cut, 0);
    w.box.Receive(all.data() + mid, all.size() - mid, 0);
    EXPECT_EQ(w.box.Timing().period, 0x12345u) << cut;
    EXPECT_EQ(w.box.Timing().multiplier, 0xA0Bu) << cut;
    EXPECT_EQ(w.box.PingPeriod(), 500) << cut;
    EXPECT_EQ(w.box.Timing().rateFlag, 1) << cut;
    EXPECT_EQ(w.box.Channels().analog, 0x19) << cut;
    EXPECT_EQ(w.box.Channels().digital, 0xA4) << cut;
    EXPECT_EQ(w.box.Trigger().code, 2) << cut;
    EXPECT_EQ(w.box.Trigger().slope, 1) << cut;
    EXPECT_EQ(w.box.Trigger().threshold, -2000) << cut;
    EXPECT_EQ(w.box.RotationResolution(), 2) << cut;
    EXPECT_TRUE(w.Take().empty()) << cut;  // configuration is never answered
  }
}

TEST(HeronSimConfig, StateIsStoredWithItsChecksumAndReturned) {
  // The reply is the complement of the low byte of the sum: 260 is 0x104, so 0x04 becomes 0xFB.
  // With the wrong-checksum setting the reply is one higher, 0xFC, yet the data is stored. The
  // oversized block also gets a reply one too high, 0xFF where its sum of 3073 would give 0xFE,
  // and is not stored.
  struct Case {
    Bytes data;
    bool wrong;
    uint8_t reply;
    bool kept;
  } cases[] = {
      {{1, 2, 3, 250, 4}, false, 0xFB, true},  // sum 260: one's complement, low byte
      {{}, false, 0xFF, true},
      {{1, 2, 3, 250, 4}, true, 0xFC, true},
      {Bytes(3073, 1), false, uint8_t(~3073u + 1), false},  // larger than the box holds
  };
  for (const Case& c : cases) {
    HeronConfig cfg;
    cfg.wrongStateChecksum = c.wrong;
    Wire w(cfg);
    // Stores a small known state first, so that a refused block can be told from one that was
    // kept. Only the size of the reply is checked, since its value depends on the wrong-checksum
    // setting.
    w.Send({0x15, 0, 2, 9, 9});
    ASSERT_EQ(w.Take().size(), 1u);
    Bytes cmd{0x15, uint8_t(c.data.size() >> 8), uint8_t(c.data.size())};
    cmd.insert(cmd.end(), c.data.begin(), c.data.end());
    for (uint8_t b : cmd) w.Send({b});  // one byte at a time
    EXPECT_EQ(w.Take(), Bytes{c.reply}) << c.data.size();
    Bytes expected = c.kept ? c.data : Bytes{9, 9};
    EXPECT_EQ(w.box.StoredState(), expected);
    w.Send({0x16});
    // The state comes back behind a 16-bit length, high byte first, in the same layout in which it
    // was sent.
    Bytes back{uint8_t(expected.size() >> 8), uint8_t(expected.size())};
    back.insert(back.end(), expected.begin(), expected.end());
    EXPECT_EQ(w.Take(), back) << c.data.size();
  }
}

// ---------------------------------------------------------------- readings

TEST(HeronSimReading, ExpectedRawScalesByGainRoundsAndClamps) {
  // 10 V after the gain stands for 32767 counts: 1.0 V gives 3276.7, rounded to 3277, and 0.5 V at
  // gain 10 gives 16383.5, rounded to 16384. Beyond the 16-bit range the value sticks at the
  // limit, as 11 V does at 32767.
  struct Case {
    double volts;
    int gain;
    int16_t raw;
  } cases[] = {{1.0, 1, 3277}, {0.5, 10, 16384}, {-0.25, 1, -819}, {0.0, 10, 0},
               {11.0, 1, 32767}, {-11.0, 1, -32768}, {1.2, 10, 32767}};
  for (const Case& c : cases) {
    HeronConfig cfg;
    cfg.signals.analog[1] = Const(c.volts);
    HeronSimulator box(cfg);
    EXPECT_EQ(box.ExpectedRaw(1, 0.3, c.gain), c.raw) << c.volts << " x" << c.gain;
  }
}

TEST(HeronSimReading, SingleReadingFormats) {
  HeronConfig cfg;
  cfg.signals.analog[0] = Const(0.5);
  cfg.signals.analog[1] = Const(-0.25);
  cfg.signals.analog[2] = Const(2.0);
  cfg.signals.echoSeconds = 0.006;
  // Analog mask bits select a channel together with its gain: 0x01 and 0x02 are A at 1 and 10,
  // 0x04 and 0x08 the same for B, 0x10 is C. So 0x15 reads A, B and C in that order. The low four
  // bits of a record's first byte hold the digital line levels, and F means all are high.
  struct Case {
    uint8_t analog, digital;
    Bytes reply;
  } cases[] = {
      {0x01, 0x00, {0x1F, 0x06, 0x66}},        // A x1: 1638
      {0x02, 0x00, {0x1F, 0x40, 0x00}},        // A x10: 16384
      {0x08, 0x00, {0x1F, 0xE0, 0x00}},        // B x10: -8192
      {0x10, 0x00, {0x1F, 0x19, 0x99}},        // C: 6553
      {0x15, 0x00, {0x1F, 0x06, 0x66, 0xFC, 0xCD, 0x19, 0x99}},  // B x1: -819
      {0x00, 0x80, {0x1F, 0x5F, 0x17, 0x70, 0, 0, 0, 0}},  // motion: 6000 us echo
  };
  for (const Case& c : cases) {
    Wire w(cfg);
    // 0x27 asks for one reading, which is answered at once without a run being started.
    w.Send({0x11, c.analog, c.digital, 0x27});
    EXPECT_EQ(w.Take(), c.reply) << int(c.analog) << "/" << int(c.digital);
  }
}

// ---------------------------------------------------------------- the stream

TEST(HeronSimStream, SamplesEveryPeriodCarryTheSignals) {
  HeronConfig cfg;
  cfg.signals.analog[0] = {Waveform::kSine, 2.5, 0.5, 0, 1};
  cfg.signals.analog[1] = {Waveform::kTriangle, 0.8, 2, 0.1, 1};
  Wire w(cfg);
  // Starting at an odd instant shows that sample times count from the start command and not from
  // zero.
  w.now = 1234;
  w.Send(TimingCmd(10000, 1));
  w.Send({0x11, 0x09, 0x00, 0x21});  // A x1, B x10
  // One microsecond before the full second, samples 0 to 99 are due and sample 100 is not.
  Bytes got = w.TakeAt(1234 + kSec - 1);
  ASSERT_EQ(got.size(), 100u * 5);
  std::set<int16_t> distinct;
  for (uint64_t k = 0; k < 100; ++k) {
    const uint8_t* r = &got[k * 5];
    EXPECT_EQ(w.box.SampleTimeUs(k), 1234 + k * 10000);
    double t = w.box.SampleTimeSeconds(k);
    int16_t a = int16_t(r[1] << 8 | r[2]), b = int16_t(r[3] << 8 | r[4]);
    ASSERT_EQ(r[0], 0x1F) << k;
    EXPECT_EQ(a, w.box.ExpectedRaw(0, t, 1)) << k;
    EXPECT_EQ(b, w.box.ExpectedRaw(1, t, 10)) << k;
    distinct.insert(a);
  }
  // At 0.5 Hz one second covers half a wave, so the falling side can repeat counts of the rising
  // side, and a bound near 100 would be too strict.
  EXPECT_GT(distinct.size(), 50u);  // a live signal, not a constant
  EXPECT_EQ(w.TakeAt(1234 + kSec).size(), 5u);  // sample 100, on the second
  w.Send({0x22});
  EXPECT_TRUE(w.TakeAt(3 * kSec).empty());
  EXPECT_FALSE(w.box.Running());
}

TEST(HeronSimStream, GateEdgesAndCountsInTheirRecords) {
  HeronConfig cfg;
  cfg.signals.digital[0] = {boxsim::DigitalSource::Kind::kGate, 0.2, 0.02, 0.05, 0};
  cfg.signals.digital[1] = {boxsim::DigitalSource::Kind::kCounter, 0, 0, 0, 50};
  Wire w(cfg);
  w.Send(TimingCmd(100, 1000));      // 100 us time base, a sample every 100 ms
  w.Send({0x11, 0x00, 0x24, 0x21});  // timing on 1, counting on 2
  // Line 1 is low while the gate is blocked; line 2 pulses low every 20 ms.
  const Bytes expected = {
      0x1F, 0x00, 0x00,              // 0 ms
      0x2E, 0x00, 0x00, 0x01, 0xF4,  // 50 ms: gate blocked (500 units)
      0x2F, 0x00, 0x00, 0x02, 0xBC,  // 70 ms: clear again
      0x1D, 0x00, 0x05,              // 100 ms: 5 pulses, one just begun
      0x1D, 0x00, 0x05,              // 200 ms
      0x2E, 0x00, 0x00, 0x09, 0xC4,  // 250 ms
      0x2F, 0x00, 0x00, 0x0A, 0x8C,  // 270 ms
      0x1D, 0x00, 0x05,              // 300 ms
  };
  // Each count covers the time since the sample before, its end included. Pulses begin at 20, 40,
  // 60, 80 and 100 ms, so the sample at 100 ms already holds 5.
  EXPECT_EQ(w.TakeAt(300 * kMs), expected);
}

TEST(HeronSimStream, MotionEchoEveryPingPeriod) {
  HeronConfig cfg;
  cfg.signals.echoSeconds = 0.0042;
  Wire w(cfg);
  w.Send(TimingCmd(100, 1000, 500));  // ping every 50 ms
  w.Send({0x11, 0x00, 0x80, 0x21});
  const Bytes expected = {
      0x1F, 0x5F, 0x10, 0x68, 0, 0, 0x00, 0x00,  // sample, then ping at 0
      0x5F, 0x10, 0x68, 0, 0, 0x01, 0xF4,        // 50 ms
      0x1F, 0x5F, 0x10, 0x68, 0, 0, 0x03, 0xE8,  // 100 ms
  };
  // A motion record holds the echo in microseconds (4200 is 0x1068) and then the ping time in base
  // periods. The first ping goes out at the start, not one period later, and a sample due at the
  // same instant comes first.
  EXPECT_EQ(w.TakeAt(100 * kMs), expected);
  EXPECT_EQ(w.box.PingPeriod(), 500);
}

TEST(HeronSimStream, PauseStopsTheRunClockUntilResumed) {
  HeronConfig cfg;
  cfg.signals.analog[0] = Const(1.0);
  Wire w(cfg);
  w.Send(TimingCmd(10000, 1));
  w.Send({0x11, 0x01, 0x00, 0x21});
  // Samples 0 to 10 are due by now, the one at exactly 100 ms included.
  EXPECT_EQ(w.TakeAt(100 * kMs).size(), 11u * 3);
  w.now = 105 * kMs;
  w.Send({0x23});
  EXPECT_TRUE(w.box.Paused());
  EXPECT_TRUE(w.TakeAt(2 * kSec).empty());
  w.Send({0x2a});  // a keep-alive does not end a pause
  EXPECT_TRUE(w.TakeAt(2500 * kMs).empty());
  w.Send({0x24});
  EXPECT_FALSE(w.box.Paused());
  // Sample 11 was 5 ms away when the pause began.
  EXPECT_TRUE(w.TakeAt(2505 * kMs - 1).empty());
  // The pause lasted from 105 to 2500 ms, so later samples move by 2395 ms: sample 11 goes from
  // 110 to 2505 ms. Samples already sent keep their times.
  EXPECT_EQ(w.TakeAt(2505 * kMs), (Bytes{0x1F, 0x0C, 0xCD}));
  EXPECT_EQ(w.box.SampleTimeUs(10), 100 * kMs);
  EXPECT_EQ(w.box.SampleTimeUs(11), 2505 * kMs);
}

TEST(HeronSimStream, TriggerHoldsTheStreamUntilTheLevelIsCrossed) {
  HeronConfig cfg;
  cfg.signals.analog[0] = {Waveform::kRamp, 5, 1, 0, 1};    // 10 t - 5 V
  cfg.signals.analog[2] = {Waveform::kRamp, 5, 0.5, 0, 1};  // 5 t - 5 V
  cfg.signals.digital[0] = {boxsim::DigitalSource::Kind::kGate, 1, 0.05, 0.205, 0};
  cfg.signals.digital[1] = {boxsim::DigitalSource::Kind::kGate, 1, 0.05, 0, 0};
  // The trigger is tested at sample times. A analog level must be crossed in the given direction:
  // the falling case starts at -5 V, already below its threshold of 0, and still waits until
  // sample 100. Code 2 means the second enabled channel, not B, so mask 0x11 selects C, which
  // reaches 0.95 V, or 3113 counts, at sample 119.
  struct Case {
    const char* what;
    uint8_t analog, code, slope;
    int16_t threshold;
    int64_t firesAt;  // sample number, -1 never
  } cases[] = {
      {"A rising", 0x01, 1, 1, 3000, 60},          // 1.0 V at 0.6 s, 0.9 V before
      {"A falling", 0x01, 1, 0, 0, 100},           // the ramp drops back at 1 s
      {"second enabled is C", 0x11, 2, 1, 3000, 119},
      {"no second channel", 0x01, 2, 1, 3000, -1},
      // A line is tested for its level, not for an edge.
      {"gate clear, wait for clear", 0x01, 4, 1, 0, 0},  // blocked 205-255 ms
      {"gate blocks", 0x01, 4, 0, 0, 21},
      {"second gate clears", 0x01, 5, 1, 0, 5},  // blocked 0-50 ms
  };
  for (const Case& c : cases) {
    Wire w(cfg);
    w.Send(TimingCmd(10000, 1));
    // No digital channel is enabled, yet the gate cases still fire, so the trigger reads the lines
    // whatever the mask says.
    w.Send({0x11, c.analog, 0x00});
    w.Send({0x13, c.code, c.slope, uint8_t(c.threshold >> 8), uint8_t(c.threshold)});
    w.Send({0x21});
    if (c.firesAt < 0) {
      EXPECT_TRUE(w.TakeAt(3 * kSec).empty()) << c.what;
      EXPECT_TRUE(w.box.WaitingForTrigger()) << c.what;
      continue;
    }
    const uint64_t k = uint64_t(c.firesAt);
    // For sample 0 there is no earlier instant to check; the unsigned subtraction would wrap to a
    // huge time.
    if (k > 0) {
      EXPECT_TRUE(w.TakeAt(k * 10 * kMs - 1).empty()) << c.what;
    }
    Bytes got = w.TakeAt(k * 10 * kMs);
    const size_t len = c.analog == 0x11 ? 5 : 3;
    ASSERT_EQ(got.size(), 6 + len) << c.what;
    // A trigger record comes before the first sample and carries the sample number in its last
    // four bytes, high byte first. One byte is enough for the numbers in this table.
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 6), (Bytes{0x61, 0xF0, 0, 0, 0, uint8_t(k)})) << c.what;
    // Only the record kind is compared, because the low bits follow the gates and differ from case
    // to case.
    EXPECT_EQ(got[6] & 0xF0, 0x10) << c.what;
    EXPECT_EQ(int16_t(got[7] << 8 | got[8]), w.box.ExpectedRaw(0, w.box.SampleTimeSeconds(k), 1))
        << c.what;
    EXPECT_EQ(w.TakeAt((k + 2) * 10 * kMs).size(), 2 * len) << c.what;  // then the stream
  }
}

TEST(HeronSimStream, TriggerSetWhileRunningWaitsForTheNextCrossing) {
  HeronConfig cfg;
  cfg.signals.analog[0] = {Waveform::kRamp, 5, 1, 0, 1};
  Wire w(cfg);
  w.Send(TimingCmd(10000, 1));
  w.Send({0x11, 0x01, 0x00, 0x13, 1, 1, 0x0B, 0xB8, 0x21});
  EXPECT_EQ(w.TakeAt(600 * kMs).size(), 6u + 3);
  // Samples 61 to 70 follow as a normal stream once the trigger has fired.
  EXPECT_EQ(w.TakeAt(705 * kMs).size(), 10u * 3);
  // At 705 ms the ramp is already above 3000 counts, so the level alone must not fire. It drops at
  // 1 s and crosses again at 1.6 s, and the reported number 160 still counts from the start of the
  // run.
  w.Send({0x13, 1, 1, 0x0B, 0xB8});
  EXPECT_TRUE(w.TakeAt(1590 * kMs).empty());
  Bytes got = w.TakeAt(1600 * kMs);
  ASSERT_EQ(got.size(), 6u + 3);
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 6), (Bytes{0x61, 0xF0, 0, 0, 0, 160}));
}

TEST(HeronSimStream, ASlowReaderOverrunsTheSendQueue) {
  HeronConfig cfg;
  cfg.sendQueueCapacity = 20;
  Wire w(cfg);
  w.Send(TimingCmd(10000, 1));
  w.Send({0x11, 0x05, 0x00, 0x21});  // 5-byte samples
  for (uint64_t t = 0; t <= kSec; t += 10 * kMs) {  // a reader keeping up
    Bytes got = w.TakeAt(t);
    ASSERT_EQ(got.size(), 5u) << t;
  }
  EXPECT_FALSE(w.box.Overran());
  Bytes got = w.TakeAt(2 * kSec);
  // The queue holds 20 bytes, which is four samples. The fifth does not fit, so the box adds the
  // single byte 0x62 beyond the limit and ends the run.
  ASSERT_EQ(got.size(), 4u * 5 + 1);
  EXPECT_EQ(got.back(), 0x62);
  EXPECT_TRUE(w.box.Overran());
  EXPECT_FALSE(w.box.Running());
  EXPECT_TRUE(w.TakeAt(3 * kSec).empty());
}

TEST(HeronSimStream, SilentBoxAnswersNothingUntilItSpeaksAgain) {
  HeronConfig cfg;
  cfg.silent = true;
  Wire w(cfg);
  w.Send(TimingCmd(10000, 1));
  w.Send({0x11, 0x01, 0x00, 0x21});
  EXPECT_TRUE(w.TakeAt(3 * kSec).empty());
  w.Send({0x2a});
  w.Send({0x01});
  EXPECT_TRUE(w.TakeAt(4500 * kMs).empty());
  w.box.SetSilent(false);
  // What fell due during the silence is dropped and not queued, so only the sample at 4510 ms
  // arrives, and the identification asked for earlier is not answered late.
  EXPECT_EQ(w.TakeAt(4510 * kMs).size(), 3u);  // the run went on meanwhile
  // Speaking again, the running box answers a keep-alive even with nothing queued.
  w.Send({0x2a, 0x2c});
  EXPECT_EQ(w.Take(), Bytes{0x60});
  w.Send({0x22, 0x2a});  // stopped: nothing to keep alive
  EXPECT_TRUE(w.Take().empty());
}

// ---------------------------------------------------------------- logging

TEST(HeronSimLogging, LoggedRunsAreCountedAndSentWithTheirEnds) {
  HeronConfig cfg;
  cfg.signals.analog[0] = Const(1.0);
  cfg.loggedRuns = {{0x1F, 0x00, 0x01}};
  Wire w(cfg);
  w.Send(TimingCmd(10000, 10));
  w.Send({0x11, 0x01, 0x00, 0x2b});
  EXPECT_TRUE(w.box.Logging());
  EXPECT_TRUE(w.TakeAt(350 * kMs).empty());  // recorded, not sent
  w.Send({0x22, 0x26});
  // The reply is a 16-bit byte count followed by the number of runs. The stored run takes 3 bytes
  // and the new one 4 samples of 3 bytes (0, 100, 200 and 300 ms), each with one end byte: 4 + 13
  // = 17.
  EXPECT_EQ(w.Take(), (Bytes{0x00, 4 + 13, 0x02}));
  w.Send({0x29});
  const Bytes expected = {0x1F, 0x00, 0x01, 0x68,  // the run the box held
                          0x1F, 0x0C, 0xCD, 0x1F, 0x0C, 0xCD, 0x1F, 0x0C, 0xCD,
                          0x1F, 0x0C, 0xCD, 0x68};
  EXPECT_EQ(w.Take(), expected);
}

// ---------------------------------------------------------------- signal options

TEST(SignalOptions, ParseIntoTheirChannels) {
  boxsim::SignalSet s;
  std::string error;
  ASSERT_TRUE(boxsim::ParseSignalOption("A=sine:2.5:0.5", s, &error)) << error;
  EXPECT_EQ(s.analog[0].wave, Waveform::kSine);
  EXPECT_DOUBLE_EQ(s.analog[0].amplitude, 2.5);
  EXPECT_DOUBLE_EQ(s.analog[0].frequency, 0.5);
  EXPECT_DOUBLE_EQ(s.analog[0].offset, 0);
  ASSERT_TRUE(boxsim::ParseSignalOption("B=square:1:2:0.5", s, &error)) << error;
  EXPECT_EQ(s.analog[1].wave, Waveform::kSquare);
  // At 2 Hz a half wave lasts 0.25 s, so 0.1 s is in the high half (0.5 + 1) and 0.3 s in the low
  // half (0.5 - 1).
  EXPECT_DOUBLE_EQ(s.analog[1].Volts(0.1), 1.5);
  EXPECT_DOUBLE_EQ(s.analog[1].Volts(0.3), -0.5);
  ASSERT_TRUE(boxsim::ParseSignalOption("C=const:1.2", s, &error)) << error;
  EXPECT_DOUBLE_EQ(s.analog[2].Volts(7), 1.2);
  ASSERT_TRUE(boxsim::ParseSignalOption("D1=gate:0.2:0.02", s, &error)) << error;
  EXPECT_TRUE(s.digital[0].High(0.03));
  EXPECT_FALSE(s.digital[0].High(0.21));
  // The search is strictly after the given time: the gate blocks at 200000 us itself, so the next
  // edge is its clearing 20 ms later.
  EXPECT_EQ(s.digital[0].NextEdgeAfterUs(200000), 220000u);
  ASSERT_TRUE(boxsim::ParseSignalOption("D2=count:50", s, &error)) << error;
  EXPECT_EQ(s.digital[1].CountAtUs(kSec), 50u);
  ASSERT_TRUE(boxsim::ParseSignalOption("echo=0.006", s, &error)) << error;
  EXPECT_DOUBLE_EQ(s.echoSeconds, 0.006);
  ASSERT_TRUE(boxsim::ParseSignalOption("a=noise:0.1:50:0:7", s, &error)) << error;
  EXPECT_EQ(s.analog[0].wave, Waveform::kNoise);
  EXPECT_EQ(s.analog[0].seed, 7u);
}

TEST(SignalOptions, RejectMalformedOptions) {
  // Besides missing or unreadable fields, these cover values out of range, such as a gate blocked
  // for longer than its period, and a fifth field, which noise takes as its seed but square
  // refuses.
  for (const char* bad : {"A", "A=", "Z=const:1", "A=sine:2.5", "A=sine:1:-2", "A=const:x",
                          "A=wobble:1:1", "D1=gate:0.2:0.3", "D1=gate:0.2", "D2=count:-1",
                          "echo=1", "B=square:1:2:0.5:9"}) {
    boxsim::SignalSet s;
    std::string error;
    EXPECT_FALSE(boxsim::ParseSignalOption(bad, s, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(SignalSources, NoiseIsRepeatableAndSeeded) {
  boxsim::AnalogSource a{Waveform::kNoise, 1, 100, 0, 7}, b = a, c = a;
  c.seed = 8;
  int differ = 0;
  for (int i = 0; i < 50; ++i) {
    // Steps of 13 ms are longer than the 10 ms for which a noise value is held, so each step reads
    // a new value.
    double t = i * 0.013;
    EXPECT_EQ(a.Volts(t), b.Volts(t));
    EXPECT_LE(std::abs(a.Volts(t)), 1.0);
    differ += a.Volts(t) != c.Volts(t);
  }
  EXPECT_GT(differ, 40);
  EXPECT_EQ(a.Volts(0.001), a.Volts(0.009));  // held for 1/100 s
}

// ---------------------------------------------------------------- the real process

bool ReadUntil(int fd, std::string& got, size_t want, char stopAt, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (got.size() < want && (stopAt == 0 || got.find(stopAt) == std::string::npos)) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, int(left.count())) <= 0) continue;
    char buf[256];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) got.append(buf, size_t(n));
    else if (n == 0) return false;
  }
  return true;
}

TEST(BoxsimProcess, AnswersIdentificationOnItsPseudoTerminal) {
  int in[2], out[2];
  // Close-on-exec keeps the pipe ends out of the child except for the copies made on its
  // descriptors 0 and 1. If the child inherited the write end of its own stdin, closing ours would
  // never give it an end of file.
  ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  const char* argv[] = {TARNWICK_BOXSIM_EXE, "heron", "A=const:1", "--rom", "ram",
                        "--selftest", "7", "--until-stdin-closes", nullptr};
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, TARNWICK_BOXSIM_EXE, &fa, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(in[0]);
  ::close(out[1]);
  ASSERT_EQ(spawned, 0) << TARNWICK_BOXSIM_EXE;

  std::string line;
  bool gotLine = ReadUntil(out[0], line, SIZE_MAX, '\n', std::chrono::seconds(5));
  std::string path = line.substr(0, line.find('\n'));
  std::string reply;
  if (gotLine) {
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal, and O_NONBLOCK
    // keeps a read from hanging past the deadline in ReadUntil.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(fd, 0) << path;
    if (fd >= 0) {
      // Raw mode has to be set before the first byte is written. In line mode the terminal would
      // hold back a reply that has no newline and echo it to the simulator.
      termios t{};
      ::tcgetattr(fd, &t);
      ::cfmakeraw(&t);
      ::cfsetispeed(&t, B19200);
      ::cfsetospeed(&t, B19200);
      ::tcsetattr(fd, TCSANOW, &t);
      const uint8_t identify = heron::kIdentifyCmd;
      EXPECT_EQ(::write(fd, &identify, 1), 1);
      ReadUntil(fd, reply, 16, 0, std::chrono::seconds(3));
      ::close(fd);
    }
  }
  ::close(in[1]);  // the simulator ends when its stdin closes
  int status = -1;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  // WNOHANG gives 0 while the child still runs, so this polls every 10 ms for up to 3 s, then
  // kills the child and reaps it.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "tarnwick-boxsim did not end when its stdin closed";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::close(out[0]);
  // The fatal checks wait until the child has ended and the pipes are closed, so a failure here
  // leaves no process behind.
  ASSERT_TRUE(gotLine) << "no pseudo-terminal path printed";
  EXPECT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
  EXPECT_EQ(reply, std::string("Heroni  1.20\0\0\0\x07", 16));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
