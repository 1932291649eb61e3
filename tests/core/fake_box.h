// A box with one model's capabilities and no wire, for tests of what sits
// above the drivers. Connect() finds nothing unless a test says otherwise.
#pragma once

#include "drivers/model_table.h"

class FakeBox : public ModelInterface {
 public:
  explicit FakeBox(int16_t model = kHeron) : ModelInterface(model) {}
  int16_t Connect() override { return 20001; }
  int16_t StartData(uint32_t, uint32_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, const uint8_t*,
                    Boolean) override {
    return 0;
  }
  int16_t RestartData(uint32_t, uint32_t) override { return 0; }
  int16_t GetData(uint8_t*, int32_t& size) override {
    size = 0;
    return 0;
  }
  int16_t ReadOneAnalog(uint8_t, int, double*) override { return -1; }
  int16_t StopData() override { return 0; }
};
