// How much memory a large buffer may take. Tests can shrink it to reach
// the low-memory paths.
#pragma once

#include <cstddef>

// The largest block the program may allocate now.
size_t LargestFreeBlock();
void SetLargestFreeBlock(size_t bytes);  // 0: back to the default budget
