// Any bytes as TARNWICK_PORTS: a list of devices, each named once per
// colon-separated part, never an empty name, labels COM1 upward.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/port_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string value(reinterpret_cast<const char*>(data), size);
  value = value.c_str();  // an environment value ends at its first zero
  SetConfiguredPorts({});
  SetSimulatedPort("");
  if (value.empty()) ::unsetenv("TARNWICK_PORTS");
  else ::setenv("TARNWICK_PORTS", value.c_str(), 1);
  auto ports = ConfiguredPorts();
  size_t parts = 0;
  for (size_t pos = 0; pos <= value.size();) {
    size_t c = value.find(':', pos);
    if (c == std::string::npos) c = value.size();
    parts += c > pos;
    pos = c + 1;
  }
  // No named device: the twelve defaults.
  if (ports.size() != (parts ? parts : 12)) __builtin_trap();
  std::string joined;
  for (size_t i = 0; i < ports.size(); ++i) {
    const PortName& p = ports[i];
    if (p.device.empty() || p.device.find(':') != std::string::npos) __builtin_trap();
    if (p.label != "COM" + std::to_string(i + 1)) __builtin_trap();
    if (p.fromDefaults != (parts == 0)) __builtin_trap();
    if (parts) joined += (i ? ":" : "") + p.device;
  }
  // The devices are the parts, in order.
  if (parts) {
    std::string expected;
    for (size_t pos = 0; pos <= value.size();) {
      size_t c = value.find(':', pos);
      if (c == std::string::npos) c = value.size();
      if (c > pos) expected += (expected.empty() ? "" : ":") + value.substr(pos, c - pos);
      pos = c + 1;
    }
    if (joined != expected) __builtin_trap();
  }
  ::unsetenv("TARNWICK_PORTS");
  return 0;
}
