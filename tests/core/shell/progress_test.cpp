#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "shell/progress.h"
#include "shell/ui_seams.h"

namespace {

struct RecordingProgress : ProgressSink, InputSink {
  bool canOpen = true;
  int opens = 0, closes = 0, pumps = 0;
  std::vector<int> percents, cursors;
  std::string text;
  bool OpenProgressWindow(const std::string& t) override {
    ++opens;
    text = t;
    return canOpen;
  }
  void SetProgressPercent(int p) override { percents.push_back(p); }
  void CloseProgressWindow() override { ++closes; }
  void SetCursor(int id) override { cursors.push_back(id); }
  void PumpMessages() override { ++pumps; }
};

class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseManualClock(true);
    SetProgressSink(&rec);
    SetInputSink(&rec);
  }
  void TearDown() override {
    SetProgressSink(nullptr);
    SetInputSink(nullptr);
    UseManualClock(false);
  }
  RecordingProgress rec;
};

TEST_F(ProgressTest, OpensLateOnlyWhenMoreThanHalfRemains) {
  ProgressDisplay(kProgressBegin, 1000, "Abertura: x");
  AdvanceManualClock(200);
  ProgressDisplay(kProgressReport, 900, "Abertura: x");
  EXPECT_EQ(rec.opens, 0);  // too early
  AdvanceManualClock(200);
  ProgressDisplay(kProgressReport, 800, "Abertura: x");
  EXPECT_EQ(rec.opens, 1);
  EXPECT_EQ(rec.text, "Abertura: x");
  AdvanceManualClock(50);
  ProgressDisplay(kProgressReport, 700, "");
  EXPECT_EQ(ProgressPercentShown(), 0);  // redraws wait 100 ms
  AdvanceManualClock(100);
  ProgressDisplay(kProgressReport, 333, "");
  EXPECT_EQ(ProgressPercentShown(), 67);  // 100 - trunc(33.3)
  ProgressDisplay(kProgressEnd, 0, "");
  EXPECT_EQ(rec.closes, 1);
  EXPECT_EQ(ProgressPercentShown(), -1);
  // Messages ran at 200 ms (100 ms since the start), when the window
  // opened and when the bar moved, not at 450 ms.
  EXPECT_EQ(rec.pumps, 3);
}

// Pending messages run a few times a second however often an operation
// reports: a save reports once per record.
TEST_F(ProgressTest, MessagesRunOnAClockNotAtEveryReport) {
  rec.canOpen = false;
  ProgressDisplay(kProgressBegin, 100000, "Escribiendo: x");
  for (int ms = 1; ms <= 1000; ++ms) {
    AdvanceManualClock(1);
    for (int r = 0; r < 50; ++r) ProgressDisplay(kProgressReport, 100000 - ms * 50 - r, nullptr);
  }
  EXPECT_EQ(rec.pumps, 10);  // every 100 ms
  // Few reports that each move far are each looked at on the clock.
  AdvanceManualClock(99);
  ProgressDisplay(kProgressReport, 30000, nullptr);
  EXPECT_EQ(rec.pumps, 10);
  AdvanceManualClock(1);
  ProgressDisplay(kProgressReport, 20000, nullptr);
  EXPECT_EQ(rec.pumps, 11);
  // Many small reports: the clock is looked at within 32 of them.
  AdvanceManualClock(100);
  for (int r = 1; r <= 32; ++r) ProgressDisplay(kProgressReport, 20000 - r, nullptr);
  EXPECT_EQ(rec.pumps, 12);
  ProgressDisplay(kProgressEnd, 0, nullptr);
}

TEST_F(ProgressTest, ReportsWithoutTextShowTheTextTheOperationBeganWith) {
  ProgressDisplay(kProgressBegin, 1000, "Escribiendo: x");
  AdvanceManualClock(400);
  ProgressDisplay(kProgressReport, 900, nullptr);
  EXPECT_EQ(rec.opens, 1);
  EXPECT_EQ(rec.text, "Escribiendo: x");
  ProgressDisplay(kProgressEnd, 0, nullptr);
}

TEST_F(ProgressTest, NeverOpensWhenLessThanHalfRemainsAfter333ms) {
  ProgressDisplay(kProgressBegin, 1000, "");
  for (int t = 0; t < 3000; t += 100) {
    AdvanceManualClock(100);
    ProgressDisplay(kProgressReport, t < 300 ? 900 - t * 2 : 400 - t / 10, "");
  }
  ProgressDisplay(kProgressEnd, 0, "");
  EXPECT_EQ(rec.opens, 0);
}

TEST_F(ProgressTest, AFailedWindowIsNotTriedAgain) {
  rec.canOpen = false;
  ProgressDisplay(kProgressBegin, 1000, "");
  for (int i = 0; i < 5; ++i) {
    AdvanceManualClock(400);
    ProgressDisplay(kProgressReport, 990, "");
  }
  EXPECT_EQ(rec.opens, 1);
  ProgressDisplay(kProgressEnd, 0, "");
  EXPECT_EQ(rec.closes, 0);
}

TEST_F(ProgressTest, CursorFramesCycleFromTheHundred) {
  ProgressCursor(kProgressBegin, 203);
  for (int i = 0; i < 6; ++i) {
    AdvanceManualClock(i == 2 ? 50 : 100);  // a report within 100 ms changes nothing
    ProgressCursor(kProgressReport, 0);
  }
  ProgressCursor(kProgressEnd, 0);
  EXPECT_EQ(rec.cursors, (std::vector<int>{200, 201, 202, 203, 200, 201}));
}

}  // namespace
