#include "platform/memory.h"

namespace {
// A budget, not a measurement: a desktop machine always has this much, and
// the documented caps (800000 bytes a buffer) stay far below it.
constexpr size_t kDefaultBudget = 64u << 20;
size_t gBudget = kDefaultBudget;
}  // namespace

size_t LargestFreeBlock() { return gBudget; }
void SetLargestFreeBlock(size_t bytes) { gBudget = bytes ? bytes : kDefaultBudget; }
