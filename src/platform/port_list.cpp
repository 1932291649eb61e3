/*
 * Builds the port search list from a simulated port, then the first non-empty source among set
 * ports, environment and built-in names.
 */
#include "platform/port_list.h"

#include <cstdlib>

namespace {
std::vector<std::string> gGiven;
std::string gSimulated;

std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  size_t pos = 0;
  // Empty pieces are dropped: "a::b:" gives "a" and "b".
  while (pos <= s.size()) {
    size_t c = s.find(':', pos);
    if (c == std::string::npos) c = s.size();
    if (c > pos) out.push_back(s.substr(pos, c - pos));
    pos = c + 1;
  }
  return out;
}
}  // namespace

void SetConfiguredPorts(const std::vector<std::string>& devices) { gGiven = devices; }
void SetSimulatedPort(const std::string& device) { gSimulated = device; }

std::vector<PortName> ConfiguredPorts() {
  std::vector<std::string> devices;
  if (!gSimulated.empty()) devices.push_back(gSimulated);
  std::vector<std::string> given = gGiven;
  if (given.empty())
    if (const char* env = std::getenv("TARNWICK_PORTS")) given = Split(env);
  bool defaults = given.empty();
  if (defaults) {
    for (const char* base : {"/dev/ttyS", "/dev/ttyUSB", "/dev/ttyACM"})
      for (int i = 0; i < 4; ++i) given.push_back(base + std::to_string(i));
  }
  // Entries from this index on may be defaults; a simulated port before it never is. With one and
  // no given ports, COM1 is the simulated port with fromDefaults false, and COM2 is /dev/ttyS0
  // with it true.
  size_t firstGiven = devices.size();
  devices.insert(devices.end(), given.begin(), given.end());
  std::vector<PortName> out;
  for (size_t i = 0; i < devices.size(); ++i)
    out.push_back({"COM" + std::to_string(i + 1), devices[i], defaults && i >= firstGiven});
  return out;
}
