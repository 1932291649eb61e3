// The program-wide truth values.
#pragma once

#include <cstdint>

enum Boolean : int16_t { FALSE = 0, TRUE = 1 };
