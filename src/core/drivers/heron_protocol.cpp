#include "drivers/heron_protocol.h"

#include "drivers/signal_interface.h"

namespace heron {

uint8_t AnalogConfigByte(uint8_t analogMask, const uint8_t* gains) {
  uint8_t b = 0;
  if (analogMask & 1) b |= gains && gains[0] > 1 ? kAnalogAGain : kAnalogA;
  if (analogMask & 2) b |= gains && gains[1] > 1 ? kAnalogBGain : kAnalogB;
  if (analogMask & 4) b |= kAnalogC;
  return b;
}

uint8_t DigitalConfigByte(uint8_t timingMask, uint8_t countMask, uint8_t motionMask) {
  uint8_t b = 0;
  if (timingMask & 1) b |= kTiming1;
  if (timingMask & 2) b |= kTiming2;
  if (countMask & 1) b |= kCount1;
  if (countMask & 2) b |= kCount2;
  if (motionMask) b |= kMotion;
  return b;
}

size_t RecordLength(uint8_t header, size_t sampleLength) {
  // The box's own 0xF0 record besides the stream's; it never sends values (0x30).
  if ((header & 0xF0) == 0xF0) return 5;
  if ((header & 0xF0) == kRecValue) return 0;
  return StreamRecordLength(header, sampleLength);
}

uint8_t StateChecksum(const uint8_t* bytes, size_t n) {
  uint32_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum += bytes[i];
  return static_cast<uint8_t>(~sum);
}

}  // namespace heron
