// The Heron box's wire protocol: command bytes, configuration bytes and
// record lengths, shared by the driver and the box simulator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace heron {

enum Command : uint8_t {
  kIdentifyCmd = 0x01,
  kDownloadRecordCmd = 0x02,
  kEndDownloadCmd = 0x03,
  kChannelConfigCmd = 0x11,     // analog byte, digital byte
  kTimingConfigCmd = 0x12,      // period (4), multiplier (4), ping period (2), rate flag (1)
  kTriggerCmd = 0x13,           // channel code (1), slope (1), raw threshold (2)
  kRotationCmd = 0x14,          // resolution (1)
  kStoreStateCmd = 0x15,        // size (2), data; reply: checksum (1)
  kRetrieveStateCmd = 0x16,     // reply: size (2), data
  kStartSampleCmd = 0x21,
  kStopSampleCmd = 0x22,
  kPauseCmd = 0x23,
  kResumeCmd = 0x24,
  kLogAmountCmd = 0x26,         // reply: count (2), flags (1)
  kSingleReadingCmd = 0x27,
  kSendLogCmd = 0x29,
  kKeepAliveCmd = 0x2a,
  kStartLogCmd = 0x2b,
  kReadyCmd = 0x2c,
};

// Analog configuration byte.
enum AnalogBits : uint8_t {
  kAnalogA = 0x01, kAnalogAGain = 0x02, kAnalogB = 0x04, kAnalogBGain = 0x08, kAnalogC = 0x10,
};
// Digital configuration byte.
enum DigitalBits : uint8_t {
  kTiming1 = 0x04, kTiming2 = 0x08, kCount1 = 0x10, kCount2 = 0x20, kMotion = 0x80,
};

// The identification text begins with this model name (two trailing blanks).
constexpr char kModelName[] = "Heroni  ";
constexpr size_t kModelNameLength = 8;
constexpr size_t kIdentifyLength = 12;  // model name + 4 version characters

// The box's record saying when its own trigger fired (header 0xFx + 32-bit time).
constexpr uint8_t kTriggerTimeRecord = 0xF0;
constexpr uint8_t kEndOfData = 0x68;

constexpr int kRomFirmwareResource = 1500;  // the RAM firmware image
constexpr int kPatchResource = 1550;        // the patch for ROM 1.0

// Analog byte from the analog channel mask (bit 0 = A) and sensitivities.
uint8_t AnalogConfigByte(uint8_t analogMask, const uint8_t* gains);
// Digital byte from the timing, counting and motion masks (bit 0 = channel 1).
uint8_t DigitalConfigByte(uint8_t timingMask, uint8_t countMask, uint8_t motionMask);

// Length of the record starting with `header`; 0 for an invalid header.
// `sampleLength` is the length of a sample record of the current run.
size_t RecordLength(uint8_t header, size_t sampleLength);

// What the box's answer to the identify command says.
struct Identification {
  bool heron = false;          // a Heron answered
  std::string model, version;  // "Heroni  ", four version characters
  bool needsFirmware = false;  // its RAM firmware is not loaded
  bool needsPatch = false;     // a ROM 1.0 box: the patch goes first
  uint32_t selfTest = 0;       // the self-test word of a box without firmware
};
// Reads the `n` bytes of the reply (`garbled`: they came at another speed,
// as a ROM 1.0 box answers).
Identification ParseIdentification(const uint8_t* reply, size_t n, bool garbled);

// Commands with their arguments, as the box takes them (big-endian).
std::vector<uint8_t> TimingCommand(uint32_t basePeriod, uint32_t multiplier, uint16_t pingPeriod,
                                   uint8_t rateControlled);
// The box's own trigger: `code` 1-3 analog channel A-C, 4 and 5 digital
// lines 1 and 2, 0 none; `value` in raw counts.
std::vector<uint8_t> TriggerCommand(uint8_t code, uint8_t slope, int16_t value);
uint8_t DigitalTriggerCode(int16_t channel);  // 0 for a channel the box cannot trigger on
std::vector<uint8_t> StoreStateCommand(const std::vector<uint8_t>& state);

// Replies outside streaming; false for a reply too short or of another kind.
// A single analog reading: a sample record with one raw value.
bool ParseSingleReading(const uint8_t* reply, size_t n, int16_t& raw);
// A single motion reading: the echo record after a header byte, its time in microseconds.
bool ParseEchoReading(const uint8_t* reply, size_t n, uint16_t& microseconds);
// The logged amount: a 16-bit count and a flags byte.
bool ParseLogAmount(const uint8_t* reply, size_t n, int32_t& count, int16_t& flags);

// The one's complement of the 32-bit sum of the bytes, low byte.
uint8_t StateChecksum(const uint8_t* bytes, size_t n);

}  // namespace heron
