// Any bytes as a dialog template: refused or read, never read past the end.
#include <cstdint>
#include <vector>

#include "shell/dialog_template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly `size` bytes lets ASan see any read beyond them.
  std::vector<uint8_t> bytes(data, data + size);
  DialogTemplate t;
  if (ReadDialogTemplate(bytes, t) && t.items.size() != t.itemCount) __builtin_trap();
  return 0;
}
