// The cache pool and a cache's reading, writing and interpolation.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "../shell/recording_alert_sink.h"
#include "data/data_cache.h"
#include "platform/memory.h"
#include "setup/ch_setup.h"

namespace {

class Caches : public ::testing::Test {
 protected:
  void SetUp() override {
    InitDataCaches();
    SetAlertSink(&alerts);
  }
  void TearDown() override {
    DisposeAllDataCaches();
    SetAlertSink(nullptr);
    SetLargestFreeBlock(0);
  }
  DataCache* Make(int16_t type, const char* set = "Pasada #1", long values = 100) {
    char name[32] = "v";
    char setName[255];
    std::snprintf(setName, sizeof setName, "%s", set);
    return new DataCache(type, nullptr, name, setName, values);
  }
  RecordingAlertSink alerts;
};

TEST_F(Caches, ThePoolHoldsThirtyTwo) {
  for (int i = 0; i < kCachePoolSize; ++i) ASSERT_NE(Make(kSourceDisplay), nullptr) << i;
  EXPECT_EQ(Make(kSourceDisplay), nullptr);
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0].templateId, 212);
  delete FirstDataCache();  // a freed slot is used again
  EXPECT_NE(Make(kSourceDisplay), nullptr);
}

TEST_F(Caches, WritingReadingAndPositioning) {
  DataCache* c = Make(kSourceChannel, "Pasada #1", 5);
  c->BeginDataAccess();
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(c->Write(i, i * 10));
  EXPECT_FALSE(c->Write(9, 9));  // full
  EXPECT_TRUE(c->Overflowed());
  c->Delete();
  c->Delete();
  EXPECT_EQ(c->NumValues(), 3);
  ASSERT_TRUE(c->Position(1));
  EXPECT_TRUE(c->Write(1.5f, -1));   // overwrites inside...
  EXPECT_EQ(c->NumValues(), 3);      // ...without growing
  EXPECT_TRUE(c->Write(2.5f, -2));
  EXPECT_TRUE(c->Write(3.5f, -3));   // past the end: appends
  EXPECT_EQ(c->NumValues(), 4);
  float x, y;
  c->BeginDataAccess();
  std::vector<float> xs;
  while (c->Read(&x, &y)) xs.push_back(x);
  EXPECT_EQ(xs, (std::vector<float>{0, 1.5f, 2.5f, 3.5f}));
  EXPECT_FALSE(c->Read(4, &x, &y));
  EXPECT_FALSE(c->Position(-1));
  c->Empty();
  EXPECT_FALSE(c->Delete());  // nothing left to delete
  // An emptied cache fills from its start again, to its capacity and no further.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(c->Write(i, i));
  EXPECT_FALSE(c->Write(5, 5));
  ASSERT_TRUE(c->Read(0, &x, &y));
  EXPECT_EQ(x, 0);
  c->EndDataAccess();
}

TEST_F(Caches, ResizeCompactAndMemoryLimits) {
  DataCache* c = Make(kSourceChannel, "Pasada #1", 10);
  c->BeginDataAccess();
  for (int i = 0; i < 8; ++i) c->Write(i, i);
  ASSERT_EQ(c->Resize(5), 0);
  EXPECT_EQ(c->NumValues(), 5);  // cut
  c->Compact();
  EXPECT_EQ(c->Capacity(), 5);
  DataCache* all = Make(kSourceChannel, "Pasada #2", -1);
  EXPECT_EQ(all->Capacity(), static_cast<long>(kMaxBlockBytes / sizeof(DataValue)));  // 100000 values
  SetLargestFreeBlock(100000);
  DataCache* tooBig = Make(kSourceChannel, "Pasada #3", 10000);  // 80000 > 36000 bytes
  EXPECT_EQ(tooBig->Exception(), -1);
  delete tooBig;
}

TEST_F(Caches, CoincidentValues) {
  DataCache* c = Make(kSourceChannel);
  DataCache* other = Make(kSourceChannel);
  c->BeginDataAccess();
  for (float t : {0.0f, 1.0f, 2.0f, 4.0f}) c->Write(t, t * t);
  const struct { float t; bool found; float value; } cases[] = {
      {1.0f, true, 1.0f}, {1.5f, true, 2.5f}, {3.0f, true, 10.0f}, {4.0f, true, 16.0f},
      {-0.5f, false, 0}, {4.5f, false, 0}, {0.5f, true, 0.5f}};
  for (const auto& k : cases) {
    DataValue at{k.t, 99};
    float v = -1;
    EXPECT_EQ(c->GetCoincidentValue(other, &at, &v), k.found ? TRUE : FALSE) << k.t;
    if (k.found) {
      EXPECT_FLOAT_EQ(v, k.value) << k.t;
    }
  }
  DataValue at{7, 42};
  float v = 0;
  EXPECT_EQ(c->GetCoincidentValue(c, &at, &v), TRUE);  // itself: the value given
  EXPECT_EQ(v, 42);
  // Values far apart in size: 3 at 0 s and 2^-24 at 1 s, read at 0.75 s, is
  // 0.75 + 0.75 * 2^-24, whose nearest 32-bit value is the one above 0.75.
  DataCache* wide = Make(kSourceChannel);
  wide->BeginDataAccess();
  wide->Write(0.0f, 3.0f);
  wide->Write(1.0f, std::ldexp(1.0f, -24));
  DataValue between{0.75f, 0};
  ASSERT_EQ(wide->GetCoincidentValue(other, &between, &v), TRUE);
  EXPECT_EQ(v, std::nextafter(0.75f, 1.0f));
}

TEST_F(Caches, NamesMatchingAndRunColours) {
  DataCache* a = Make(kSourceStored, "Datos");
  DataCache* b = Make(kSourceStored, "Datos");
  DataCache* c = Make(kSourceStored, "Datos");
  EXPECT_STREQ(a->DataSetName(), "Datos");
  EXPECT_STREQ(b->DataSetName(), "Datos2");
  EXPECT_STREQ(c->DataSetName(), "Datos3");
  EXPECT_EQ(FindCache("Datos2"), b);
  char name[255];
  EXPECT_EQ(InitCacheListWalk(), 3);
  std::vector<std::string> walked;
  while (GetCacheListWalk(name)) walked.push_back(name);
  EXPECT_EQ(walked, (std::vector<std::string>{"Datos", "Datos2", "Datos3"}));

  ChSetupRec channelA;
  channelA.channelIndex = 4;
  char v[32] = "Voltaje", run[255] = "Pasada #1";
  DataCache* m = new DataCache(kSourceChannel, &channelA, v, run, 10);
  EXPECT_TRUE(m->Match(kSourceChannel, &channelA, "Voltaje", "Pasada #1"));
  EXPECT_FALSE(m->Match(kSourceChannel, &channelA, "Voltaje", "Pasada #2"));
  ChSetupRec channelB;
  channelB.channelIndex = 5;
  EXPECT_FALSE(m->Match(kSourceChannel, &channelB, "Voltaje"));
  EXPECT_TRUE(m->Match("Pasada #1"));
  EXPECT_FALSE(a->Match(kSourceStored, nullptr, "v"));  // stored data never matches that way

  const std::pair<int16_t, int16_t> colours[] = {{0, 0}, {1, 1}, {10, 10}, {11, 1}, {20, 1}, {23, 3}};
  for (auto [runNumber, index] : colours) EXPECT_EQ(ComputeColorIndex(runNumber), index) << runNumber;
}

}  // namespace
