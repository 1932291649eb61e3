// A Heron driver that keeps a copy of every record it delivered, so a test
// can compare what a run kept with what the box gave it.
#pragma once

#include <cstdint>
#include <vector>

#include "drivers/heron.h"

class RecordingHeron : public Heron {
 public:
  int16_t GetData(uint8_t* buffer, int32_t& size) override {
    int16_t r = Heron::GetData(buffer, size);
    delivered.insert(delivered.end(), buffer, buffer + size);
    return r;
  }
  std::vector<uint8_t> delivered;
};
