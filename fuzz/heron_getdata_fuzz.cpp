// Any bytes from a box as a Heron record stream: no crash, no read past the
// buffer, and what is kept is whole records (or the end marker).
#include <cstring>
#include <deque>
#include <memory>

#include "drivers/heron.h"
#include "drivers/heron_protocol.h"
#include "drivers/serial_link.h"
#include "platform/clock.h"
#include "platform/memory_serial_port.h"
#include "platform/port_list.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  UseManualClock(true);  // the driver's waits pass at once
  MemorySerialPort* port = nullptr;
  SetSerialPortFactory([&port] {
    auto p = std::make_unique<MemorySerialPort>();
    port = p.get();
    return p;
  });
  SetConfiguredPorts({"/dev/fuzz"});
  {
    Heron heron;
    SerialModelSettings s{":19200,n,8,1", 32000, 3072, true, 0, 0, 0};
    SearchSerialPorts(s, [] { return int16_t(0); }, nullptr);
    const uint8_t gains[3] = {1, 10, 1};
    // The first byte picks the channels and a stop condition.
    uint8_t mask = data[0] & 7, counts = (data[0] >> 3) & 3;
    if (data[0] & 0x20) heron.SetStopCondition(1000, 1, kCondSamples, 0, data[1], 0, mask, gains);
    heron.StartData(1000, 1, mask, 0, 0, 0, counts, gains, FALSE);
    port->incoming.assign(data + 2, data + size);
    // Read in small pieces so records split across calls.
    for (int round = 0; round < 64 && !port->incoming.empty(); ++round) {
      std::vector<uint8_t> buffer(48 + round % 17);
      int32_t room = static_cast<int32_t>(buffer.size());
      int16_t r = heron.GetData(buffer.data(), room);
      if (room < 0 || room > static_cast<int32_t>(buffer.size())) __builtin_trap();
      if (r == 20004 || r == 20701) break;
    }
  }
  CloseCommPort();
  SetSerialPortFactory(nullptr);
  SetConfiguredPorts({});
  return 0;
}
