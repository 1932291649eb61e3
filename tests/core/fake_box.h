// A box with one model's capabilities and no wire, for tests of what sits
// above the drivers. Connect() finds nothing unless a test says otherwise.
#pragma once

#include "drivers/signal_interface.h"

class FakeBox : public SignalInterface {
 public:
  explicit FakeBox(int16_t model = kHeron) {
    type = model;
    static const int16_t layouts[] = {0, 1001, 1003, 1004, 1005};
    channelLayoutId = layouts[model >= 1 && model <= 4 ? model : 0];
  }
  int16_t Connect() override { return 20001; }
  int16_t NumAnalog() override { return type == kWren || type == kHeron ? 3 : 4; }
  int16_t NumDigital() override { return type == kWren ? 0 : type == kHeron ? 2 : 4; }
  uint32_t MinSamplePeriod(int16_t streams) override {
    switch (type) {
      case kKite: return streams < 0 ? 100 : streams <= 1 ? 10 : streams == 2 ? 20 : streams <= 4 ? 50 : 100;
      case kWren: return streams <= 2 ? 5000 : 10000;
      case kHeron: return streams <= 1 ? 50 : 100;
      default: return streams < 0 ? 100 : streams <= 1 ? 4 : streams <= 3 ? 10 : streams == 4 ? 20 : 100;
    }
  }
  uint32_t MaxSamplePeriod() override { return type == kKite || type == kWren ? 100000 : 3600000000u; }
  Boolean HasAnalogOutput() override { return type == kKite || type == kEgret ? TRUE : FALSE; }
  int16_t MaxGain(uint8_t) override { return 1; }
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
