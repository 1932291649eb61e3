// Undefined behaviour on the input "shift": scripts/run-fuzzers runs this
// first and refuses to go on if the report does not fail the run.
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size != 5 || std::memcmp(data, "shift", 5) != 0) return 0;
  volatile int by = data[0] - 'z';  // negative
  volatile int shifted = 1 << by;
  (void)shifted;
  return 0;
}
