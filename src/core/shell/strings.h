// Texts of the string table, addressed by (group, index).
#pragma once

#include <cstdint>
#include <string>

constexpr int kMaxStringLength = 255;  // bytes, without the NUL

// Index 100 or more names the string itself; otherwise group * 100 + index.
// A missing string gives an empty text. `out` holds kMaxStringLength + 1.
void GetIndString(char* out, int16_t group, int16_t index);
std::string GetIndString(int16_t group, int16_t index);

// String number `id` itself (file-error reasons are numbered from 1).
std::string LoadResourceString(int id);
