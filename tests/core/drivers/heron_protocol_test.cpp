// The Heron's replies read without a port.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/heron_protocol.h"

namespace {

// Feeds hand-written bytes to the parsers and command builders of the heron namespace and compares
// the results, with no port or driver object involved. Replies are checked for the fields read out
// of them and for refusal when they are too short or of the wrong kind, commands byte for byte.
// Numbers of several bytes have the high byte first in both directions. The tests share no state,
// so their order is free.
TEST(HeronProtocol, IdentificationReplies) {
  const struct {
    const char* what;
    std::string reply;
    // An input to the parser, unlike the fields below it, which are expected results.
    bool garbled;
    bool heron, firmware, patch;
    // The bytes after the 12 characters of model and version, high byte first; a word cut short
    // counts only what came, so a lone 5 is 5 and not 0x05000000.
    uint32_t selfTest;
  } rows[] = {
      {"running its RAM firmware", std::string("Heroni  2.10RAM"), false, true, false, false, 0},
      {"ROM 2, no firmware yet", "Heroni  2.10", false, true, true, false, 0},
      {"ROM 1.0 answering cleanly", "Heroni  1.00", false, true, true, true, 0},
      {"ROM 1.5 is not patched", "Heroni  1.50", false, true, true, false, 0},
      {"a self-test word", std::string("Heroni  2.10\x01\x02\x03\x04", 16), false, true, true, false,
       0x01020304},
      {"a self-test word cut short", std::string("Heroni  2.10\x05", 13), false, true, true, false, 5},
      {"another box", "Wrenxx  2.10", false, false, false, false, 0},
      {"too short", "Heroni  2.", false, false, false, false, 0},
      {"garbled by another speed", "\xff\x13", true, true, false, true, 0},
  };
  for (const auto& r : rows) {
    auto id = heron::ParseIdentification(reinterpret_cast<const uint8_t*>(r.reply.data()), r.reply.size(),
                                          r.garbled);
    EXPECT_EQ(id.heron, r.heron) << r.what;
    EXPECT_EQ(id.needsFirmware, r.firmware) << r.what;
    EXPECT_EQ(id.needsPatch, r.patch) << r.what;
    EXPECT_EQ(id.selfTest, r.selfTest) << r.what;
    // A garbled reply has no text to compare, and with only two bytes substr(8, 4) would throw.
    if (r.heron && !r.garbled) {
      EXPECT_EQ(id.model, "Heroni  ") << r.what;
      EXPECT_EQ(id.version, r.reply.substr(8, 4)) << r.what;
    }
  }
}

TEST(HeronProtocol, CommandsAsTheBoxTakesThem) {
  using V = std::vector<uint8_t>;
  EXPECT_EQ(heron::TimingCommand(0x01020304, 5, 1000, 1),
            (V{heron::kTimingConfigCmd, 1, 2, 3, 4, 0, 0, 0, 5, 0x03, 0xE8, 1}));
  EXPECT_EQ(heron::TriggerCommand(2, 1, -2), (V{heron::kTriggerCmd, 2, 1, 0xFF, 0xFE}));
  EXPECT_EQ(heron::TriggerCommand(4, 0, 0x1234), (V{heron::kTriggerCmd, 4, 0, 0x12, 0x34}));
  EXPECT_EQ(heron::DigitalTriggerCode(0), 4);
  EXPECT_EQ(heron::DigitalTriggerCode(1), 5);
  EXPECT_EQ(heron::DigitalTriggerCode(2), 0);  // the box has two digital lines
  EXPECT_EQ(heron::StoreStateCommand({9, 8, 7}), (V{heron::kStoreStateCmd, 0, 3, 9, 8, 7}));
  // One command byte, two length bytes and 300 of data; more than 255 are needed to bring the high
  // length byte into use.
  EXPECT_EQ(heron::StoreStateCommand(V(300, 1)).size(), 303u);
  EXPECT_EQ(heron::StoreStateCommand(V(300, 1))[1], 1);  // 300 = 0x012C
  EXPECT_EQ(heron::StoreStateCommand(V(300, 1))[2], 0x2C);
}

TEST(HeronProtocol, RepliesOutsideStreaming) {
  int16_t raw = 0;
  const uint8_t sample[] = {0x13, 0x80, 0x01};
  EXPECT_TRUE(heron::ParseSingleReading(sample, 3, raw));
  // 0x8001 as a signed 16-bit number is -32768 + 1.
  EXPECT_EQ(raw, -32767);
  // A one-byte sample record, then the echo record: 0x52 and the time 0x012C = 300.
  const uint8_t echo[] = {0x13, 0x52, 0x01, 0x2C, 0, 0, 0, 9};
  EXPECT_FALSE(heron::ParseSingleReading(sample, 2, raw));
  EXPECT_FALSE(heron::ParseSingleReading(echo + 1, 3, raw));  // not a sample record
  uint16_t us = 0;
  EXPECT_TRUE(heron::ParseEchoReading(echo, 8, us));
  EXPECT_EQ(us, 300);
  EXPECT_FALSE(heron::ParseEchoReading(echo, 7, us));
  EXPECT_FALSE(heron::ParseEchoReading(sample, 3, us));
  int32_t count = 0;
  int16_t flags = 0;
  const uint8_t amount[] = {0xFF, 0xFE, 0x05};
  EXPECT_TRUE(heron::ParseLogAmount(amount, 3, count, flags));
  // The count is unsigned: 0xFFFE widens to 65534, not to -2.
  EXPECT_EQ(count, 65534);
  EXPECT_EQ(flags, 5);
  EXPECT_FALSE(heron::ParseLogAmount(amount, 2, count, flags));
}

}  // namespace
