// Any bytes as a number text: no crash, no read past the text.
#include <cstdint>
#include <cstring>
#include <vector>

#include "shell/chars.h"
#include "shell/number_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the code page, so full-width forms are covered too.
  SetDoubleByteCodePage(data[0] & 1);
  std::vector<char> text(data + 1, data + size);
  text.push_back('\0');
  double v = StringToDouble(text.data());
  char out[kNumberTextSize];
  FloatToString(v, static_cast<int16_t>(data[0] >> 3), out, data[0] & 2);
  if (std::strlen(out) >= sizeof out) __builtin_trap();
  return 0;
}
