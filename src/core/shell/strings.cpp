#include "shell/strings.h"

#include <cstring>

#include "shell/resources.h"

std::string LoadResourceString(int id) {
  const char* s = FindResourceString(id);
  return s ? std::string(s) : std::string();
}

std::string GetIndString(int16_t group, int16_t index) {
  int id = index >= 100 ? index : group * 100 + index;
  return LoadResourceString(id);
}

void GetIndString(char* out, int16_t group, int16_t index) {
  std::string s = GetIndString(group, index);
  size_t n = std::min<size_t>(s.size(), kMaxStringLength);
  std::memcpy(out, s.data(), n);
  out[n] = '\0';
}
