// Any bytes as the Heron box's answers outside streaming: identification
// and self-test (with the firmware download they lead to), single
// readings, the logging state and the logged data. Each write the driver
// makes releases the next piece of the box's script; no crash, no read
// past a reply, and what comes back stays in range.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drivers/heron.h"
#include "drivers/serial_link.h"
#include "platform/clock.h"
#include "platform/memory_serial_port.h"
#include "platform/port_list.h"

namespace {

// The box's side: one piece per write. A piece's first byte holds its
// length (63: all that is left) and two error bits.
struct Script {
  const uint8_t* p;
  const uint8_t* end;
  void Answer(MemorySerialPort& port) {
    if (p >= end) return;
    uint8_t head = *p++;
    size_t left = static_cast<size_t>(end - p);
    size_t n = (head & 0x3F) == 0x3F ? left : std::min<size_t>(head & 0x3F, left);
    port.incoming.insert(port.incoming.end(), p, p + n);
    p += n;
    if (head & 0x40) port.errors |= kCeFrame;
    if (head & 0x80) port.errors |= kCeRxOver;
  }
};

class FuzzHeron : public Heron {
 public:
  void MarkConnected() { connected = 1; }
};

enum Op { kConnect, kIdentify, kAnalog, kMotion, kLogAmount, kRetrieve, kStore, kLogData, kOps };

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 70000) return 0;
  UseManualClock(true);  // the driver's waits pass at once
  Script script{data + 2, data + size};
  SetSerialPortFactory([&script] {
    auto p = std::make_unique<MemorySerialPort>();
    p->onWrite = [&script](MemorySerialPort& port, const uint8_t*, size_t) { script.Answer(port); };
    return p;
  });
  SetConfiguredPorts({"/dev/fuzz"});
  {
    FuzzHeron heron;
    const int op = data[0] % kOps;
    const uint8_t arg = data[1];
    if (op == kConnect) {
      if (heron.Connect() == 0 && std::strncmp(heron.GetModel(), "Heroni", 6) != 0) __builtin_trap();
    } else {
      SerialModelSettings s{":19200,n,8,1", 32000, 3072, true, 0, 0, 0};
      SearchSerialPorts(s, [] { return int16_t(0); }, nullptr);
      heron.MarkConnected();
    }
    switch (op) {
      case kIdentify: {
        std::string modelText, versionText;
        bool firmware = false, patch = false;
        uint32_t selfTest = 0;
        if (heron.IsDeviceHeron(modelText, versionText, firmware, patch, selfTest) &&
            (modelText.size() > 8 || versionText.size() > 4))
          __builtin_trap();
        break;
      }
      case kAnalog: {
        double volts = 0;
        int gain = arg & 0x80 ? 10 : 1;
        if (heron.ReadOneAnalog(arg & 7, gain, &volts) == 0 && !(std::fabs(volts) <= 10.001))
          __builtin_trap();
        break;
      }
      case kMotion: {
        double seconds = -1;
        if (heron.ReadOneMotion(0, &seconds) == 0 && !(seconds >= 0 && seconds < 0.0656))
          __builtin_trap();
        break;
      }
      case kLogAmount: {
        int32_t count = -1;
        int16_t flags = -1;
        if (heron.LogBufferState(&count, &flags) == 0 &&
            (count < 0 || count > 0xFFFF || flags < 0 || flags > 0xFF))
          __builtin_trap();
        break;
      }
      case kRetrieve: {
        std::vector<uint8_t> block;
        int16_t r = heron.LogStateRetrieve(block);
        if (r != 0 && !block.empty()) __builtin_trap();
        if (block.size() > 0xFFFF) __builtin_trap();
        break;
      }
      case kStore: {
        std::vector<uint8_t> block(static_cast<size_t>(arg) * 7, 0x5A);
        heron.LogStateStore(std::move(block));
        break;
      }
      case kLogData: {
        uint8_t counts = arg & 3, analog = (arg >> 2) & 7;
        if (heron.SendLogBuffer(counts, analog) != 0) break;
        // The logged records arrive as the stream does; read them in pieces.
        for (int round = 0; round < 64; ++round) {
          std::vector<uint8_t> buffer(40 + round % 23);
          int32_t room = static_cast<int32_t>(buffer.size());
          int16_t r = heron.GetData(buffer.data(), room);
          if (room < 0 || room > static_cast<int32_t>(buffer.size())) __builtin_trap();
          if (r == 20004 || r == 20701 || r == 20703) break;
          AdvanceManualClock(1000);  // a quiet line brings a keep-alive: the next piece
        }
        break;
      }
      default:
        break;
    }
  }
  CloseCommPort();
  SetSerialPortFactory(nullptr);
  SetConfiguredPorts({});
  return 0;
}
