// The Heron's replies read without a port.
#include <gtest/gtest.h>

#include <string>

#include "drivers/heron_protocol.h"

namespace {

TEST(HeronProtocol, IdentificationReplies) {
  const struct {
    const char* what;
    std::string reply;
    bool garbled;
    bool heron, firmware, patch;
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
    if (r.heron && !r.garbled) {
      EXPECT_EQ(id.model, "Heroni  ") << r.what;
      EXPECT_EQ(id.version, r.reply.substr(8, 4)) << r.what;
    }
  }
}

}  // namespace
