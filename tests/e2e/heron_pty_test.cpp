// The Heron driver, the real serial layer and the simulated box on a
// pseudo-terminal: connect with the firmware download, record, stop, and
// check every sample against the box's signal.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "box_process.h"
#include "boxsim/heron_sim.h"
#include "drivers/heron.h"
#include "drivers/serial_link.h"
#include "platform/clock.h"
#include "platform/port_list.h"

namespace {

// The first four entries set up the box process; from index 4 on they are signals, which the test
// parses again for its expected values. Keep that order, or the loop that starts at 4 reads the
// wrong entries.
const std::vector<std::string> kSignals = {"heron", "--rom", "ram", "--from-run-start", "A=sine:2.5:1",
                                           "B=triangle:0.5:3:0.2", "C=const:-1.25"};

// Polls the driver for about ms milliseconds of real time and joins what it delivers. A failed
// read is reported and ends the loop, and the bytes gathered so far are still returned.
std::vector<uint8_t> Record(Heron& heron, uint32_t ms) {
  std::vector<uint8_t> stream, buf(8192);
  uint32_t start = TickCount();
  while (TickCount() - start < ms) {
    // Goes in as the room in the buffer and comes back as the bytes delivered, so it is set anew
    // on each pass.
    int32_t size = static_cast<int32_t>(buf.size());
    int16_t r = heron.GetData(buf.data(), size);
    EXPECT_EQ(r, 0);
    if (r != 0) break;
    stream.insert(stream.end(), buf.begin(), buf.begin() + size);
    SleepMilliseconds(5);
  }
  return stream;
}

TEST(HeronOverPty, ConnectRecordAndCheckEverySample) {
  BoxProcess box(kSignals);
  ASSERT_FALSE(box.device.empty());
  SetConfiguredPorts({box.device});
  Heron heron;
  ASSERT_EQ(heron.ConnectWithProgress(), 0);
  EXPECT_STREQ(heron.GetVersion(), "2.10");  // the RAM firmware answers after the download

  const uint8_t gains[3] = {1, 10, 1};
  // Mask 0x07 records three channels, so a sample is 7 bytes: a header and three 16-bit values,
  // high byte first.
  ASSERT_EQ(heron.StartData(10000, 1, 0x07, 0, 0, 0, 0, gains, FALSE), 0);
  std::vector<uint8_t> stream = Record(heron, 800);
  heron.StopData();

  // What the box's signals give, sample by sample.
  boxsim::HeronConfig config;
  for (size_t i = 4; i < kSignals.size(); ++i)
    ASSERT_TRUE(boxsim::ParseSignalOption(kSignals[i], config.signals));
  boxsim::HeronSimulator expected(config);
  ASSERT_EQ(stream.size() % 7, 0u);
  size_t samples = stream.size() / 7;
  // 800 ms at 10 ms a sample is about 80; half of that allows for a slow start.
  EXPECT_GT(samples, 40u);
  for (size_t k = 0; k < samples; ++k) {
    const uint8_t* r = &stream[k * 7];
    ASSERT_EQ(r[0] & 0xF0, 0x10) << k;
    // Time comes from the sample's position, so one lost sample would shift all later comparisons:
    // sample 3 is at 0.03 s.
    double t = k * 0.010;
    EXPECT_EQ(int16_t((r[1] << 8) | r[2]), expected.ExpectedRaw(0, t, 1)) << k;
    EXPECT_EQ(int16_t((r[3] << 8) | r[4]), expected.ExpectedRaw(1, t, 10)) << k;
    EXPECT_EQ(int16_t((r[5] << 8) | r[6]), expected.ExpectedRaw(2, t, 1)) << k;
  }
  CloseCommPort();
  SetConfiguredPorts({});
}

TEST(HeronOverPty, UnpluggingTheBoxMidRunIsAReadFailure) {
  BoxProcess box(kSignals);
  SetConfiguredPorts({box.device});
  Heron heron;
  ASSERT_EQ(heron.ConnectWithProgress(), 0);
  const uint8_t gains[3] = {1, 1, 1};
  ASSERT_EQ(heron.StartData(10000, 1, 0x01, 0, 0, 0, 0, gains, FALSE), 0);
  std::vector<uint8_t> before = Record(heron, 200);
  EXPECT_FALSE(before.empty());
  // Waits for the process to end, so its side of the line is gone before reading resumes.
  box.Kill();
  int16_t r = 0;
  std::vector<uint8_t> buf(8192), after;
  // Buffered bytes may still arrive first, so reading goes on until an error, for at most 200
  // passes or about two seconds.
  for (int i = 0; i < 200 && r == 0; ++i) {
    int32_t size = static_cast<int32_t>(buf.size());
    r = heron.GetData(buf.data(), size);
    after.insert(after.end(), buf.begin(), buf.begin() + size);
    SleepMilliseconds(10);
  }
  EXPECT_EQ(r, 20004);
  // What was still on its way comes whole: samples of A and nothing else.
  std::vector<uint8_t> all = before;
  // Joined before checking, since a 3-byte sample may be split between the two recordings.
  all.insert(all.end(), after.begin(), after.end());
  ASSERT_EQ(all.size() % 3, 0u);
  for (size_t k = 0; k < all.size() / 3; ++k) ASSERT_EQ(all[3 * k] & 0xF0, 0x10) << k;
  CloseCommPort();
  SetConfiguredPorts({});
}

}  // namespace
