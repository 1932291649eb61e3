// Which devices the serial port search tries, and under which name the
// user sees each ("COM1" ... next to the device path).
#pragma once

#include <string>
#include <vector>

struct PortName {
  std::string label;   // "COM1"
  std::string device;  // "/dev/ttyS0"
  bool fromDefaults = false;
};

// The ports to search: a simulated box's port first when there is one,
// then the ports given (--port, else TARNWICK_PORTS, colon-separated), else
// /dev/ttyS0-3, /dev/ttyUSB0-3 and /dev/ttyACM0-3.
std::vector<PortName> ConfiguredPorts();
void SetConfiguredPorts(const std::vector<std::string>& devices);
void SetSimulatedPort(const std::string& device);
