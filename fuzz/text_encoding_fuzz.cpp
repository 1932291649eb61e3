// Any bytes as UTF-8 (a file name, a pasted text) and as Windows-1252 (a
// document's texts): converted both ways. A Windows-1252 text survives the
// round trip; UTF-8 accepted strictly is exactly the UTF-8 of its result.
#include <cstdint>
#include <string>

#include "shell/text_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);

  std::string utf8 = Cp1252ToUtf8(bytes);
  auto back = Utf8ToCp1252(utf8, true);
  if (!back || *back != bytes) __builtin_trap();

  auto lax = Utf8ToCp1252(bytes, false);
  if (!lax || lax->size() > bytes.size()) __builtin_trap();
  if (auto strict = Utf8ToCp1252(bytes, true)) {
    if (*strict != *lax) __builtin_trap();
    if (Cp1252ToUtf8(*strict) != bytes) __builtin_trap();  // nothing malformed was let through
  }
  return 0;
}
