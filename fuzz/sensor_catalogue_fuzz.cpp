// Any bytes as a sensor catalogue stream: walked and copied, never read
// past its end.
#include <cstdint>
#include <vector>

#include "setup/sensor_catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  bool digital = data[0] & 1;
  std::vector<uint8_t> bytes(data + 1, data + size);
  auto items = ListCatalogue(bytes, digital);
  ChSetupRec r;
  r.channelBit = static_cast<uint8_t>(1 << (data[0] >> 6));
  for (const auto& it : items) {
    if (digital) FindDigitalSensorResource(bytes, nullptr, it.id, r);
    else FindAnalogSensorResource(bytes, nullptr, it.id, r);
    if (r.numMeasurements > kMaxMeasurements || r.numParams > kMaxParams) __builtin_trap();
  }
  return 0;
}
