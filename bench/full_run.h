// The benchmarks' full run: three voltage sensors and one recorded run
// filling the 800000-byte buffer (72727 records of five analog streams),
// written to its data set file and joined to the data list.
#pragma once

#include "acquisition/run.h"
#include "data/data_cache.h"
#include "data/data_set.h"
#include "setup/ch_setup.h"
#include "setup/sensor_catalogue.h"

inline void RecordFullRun() {
  for (int c = 4; c <= 6; ++c) PlugSensor(c, 128, 2);
  SampleState s;
  s.basePeriod = 4;
  s.periodMultiplier = 25;
  s.analogMask = 0x1F;
  DataSet* data = NewDataSet("Pasada #1", 1, &s, static_cast<long>(kMaxBlockBytes));
  uint8_t* p = data->Position();
  long records = static_cast<long>(kMaxBlockBytes) / 11;
  for (long i = 0; i < records; ++i) {
    p[0] = 0x1F;
    for (int b = 1; b < 11; ++b) p[b] = static_cast<uint8_t>(i * 7 + b);
    p += 11;
  }
  data->Advance(records * 11);
  data->Write();
  AddRecordedRun({data->Name(), 1, data->FileNumber()});
  delete data;
}
