// The data set of a recorded three-channel run at 10 ms, record by record
// against the signals of the box that played it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "data/data_set.h"
#include "boxsim/heron_sim.h"

// The number of samples in "Pasada #1", or -1 when it is not as recorded.
inline long CheckThreeChannelRun(const boxsim::HeronSimulator& box, long atLeast) {
  std::unique_ptr<DataSet> data(LoadDataSet("Pasada #1"));
  if (!data) {
    ADD_FAILURE() << "no data set";
    return -1;
  }
  EXPECT_EQ(data->RunNumber(), 1);
  EXPECT_EQ(data->State().analogMask, 7);
  EXPECT_EQ(data->State().basePeriod * data->State().periodMultiplier, 10000u);
  // One 7-byte sample record per sample: a header, then three big-endian counts.
  if (data->UsedBytes() % 7 != 0) {
    ADD_FAILURE() << data->UsedBytes() << " bytes is no whole number of records";
    return -1;
  }
  long samples = data->UsedBytes() / 7;
  EXPECT_GE(samples, atLeast);
  for (long k = 0; k < samples; ++k) {
    const uint8_t* r = data->FirstData() + 7 * k;
    if ((r[0] & 0xF0) != 0x10) {
      ADD_FAILURE() << "record " << k << " is no sample";
      return -1;
    }
    for (int ch = 0; ch < 3; ++ch) {
      int16_t raw = static_cast<int16_t>((r[1 + 2 * ch] << 8) | r[2 + 2 * ch]);
      if (raw != box.ExpectedRaw(ch, k * 0.010, 1)) {
        ADD_FAILURE() << "sample " << k << " channel " << ch << ": " << raw << " against "
                      << box.ExpectedRaw(ch, k * 0.010, 1);
        return -1;
      }
    }
  }
  return samples;
}
