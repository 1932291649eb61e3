#include "drivers/heron_protocol.h"

#include <cstring>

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

Identification ParseIdentification(const uint8_t* reply, size_t n, bool garbled) {
  Identification id;
  if (garbled) {
    id.heron = true;
    id.needsPatch = true;
    return id;
  }
  if (n < kIdentifyLength || std::memcmp(reply, kModelName, kModelNameLength) != 0) return id;
  id.heron = true;
  id.model.assign(reinterpret_cast<const char*>(reply), kModelNameLength);
  id.version.assign(reinterpret_cast<const char*>(reply) + kModelNameLength, 4);
  if (n > kIdentifyLength) {
    // After the version: "RAM" with its firmware running, else a self-test word.
    if (n >= 15 && std::memcmp(reply + 12, "RAM", 3) == 0) return id;
    id.needsFirmware = true;
    for (size_t i = 12; i < 16 && i < n; ++i) id.selfTest = (id.selfTest << 8) | reply[i];
    return id;
  }
  id.needsFirmware = true;
  id.needsPatch = id.version[0] == '1' && id.version[2] == '0';
  return id;
}

namespace {
void PutBE32(std::vector<uint8_t>& b, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(v >> shift));
}
void PutBE16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
}  // namespace

std::vector<uint8_t> TimingCommand(uint32_t basePeriod, uint32_t multiplier, uint16_t pingPeriod,
                                   uint8_t rateControlled) {
  std::vector<uint8_t> cmd{kTimingConfigCmd};
  PutBE32(cmd, basePeriod);
  PutBE32(cmd, multiplier);
  PutBE16(cmd, pingPeriod);
  cmd.push_back(rateControlled);
  return cmd;
}

std::vector<uint8_t> TriggerCommand(uint8_t code, uint8_t slope, int16_t value) {
  std::vector<uint8_t> cmd{kTriggerCmd, code, slope};
  PutBE16(cmd, static_cast<uint16_t>(value));
  return cmd;
}

uint8_t DigitalTriggerCode(int16_t channel) { return channel == 0 ? 4 : channel == 1 ? 5 : 0; }

std::vector<uint8_t> StoreStateCommand(const std::vector<uint8_t>& state) {
  std::vector<uint8_t> cmd{kStoreStateCmd};
  PutBE16(cmd, static_cast<uint32_t>(state.size()));
  cmd.insert(cmd.end(), state.begin(), state.end());
  return cmd;
}

bool ParseSingleReading(const uint8_t* reply, size_t n, int16_t& raw) {
  if (n < 3 || (reply[0] & 0xF0) != kRecSample) return false;
  raw = static_cast<int16_t>((reply[1] << 8) | reply[2]);
  return true;
}

bool ParseEchoReading(const uint8_t* reply, size_t n, uint16_t& microseconds) {
  if (n < 8 || (reply[1] & 0xF0) != kRecEcho) return false;
  microseconds = static_cast<uint16_t>((reply[2] << 8) | reply[3]);
  return true;
}

bool ParseLogAmount(const uint8_t* reply, size_t n, int32_t& count, int16_t& flags) {
  if (n < 3) return false;
  count = (reply[0] << 8) | reply[1];
  flags = reply[2];
  return true;
}

}  // namespace heron
