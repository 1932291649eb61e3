// tarnwick-mkfirmware OUT.S28 ram|patch: writes the Heron firmware images the
// program downloads. The simulated box only judges their record checksums,
// so the contents are a fixed pseudo-random sequence: the same every build.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "drivers/srecord.h"

namespace {

struct Image {
  const char* name;
  uint32_t address;  // load address, 24 bits
  size_t size;
  uint32_t seed;
};

constexpr Image kRam = {"HERONRAM", 0x020000, 8192, 0x48524D31};
constexpr Image kPatch = {"HERONPAT", 0x00F800, 512, 0x48505431};
constexpr size_t kRecordData = 32;

std::string Build(const Image& img) {
  std::string text;
  auto line = [&text](const std::string& rec) { text += rec + "\r\n"; };
  line(FormatSRecord('0', 0, reinterpret_cast<const uint8_t*>(img.name), std::strlen(img.name)));
  uint32_t x = img.seed;
  std::vector<uint8_t> data(img.size);
  for (uint8_t& b : data) {  // xorshift32
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x >> 24);
  }
  for (size_t at = 0; at < data.size(); at += kRecordData) {
    size_t n = std::min(kRecordData, data.size() - at);
    line(FormatSRecord('2', img.address + static_cast<uint32_t>(at), data.data() + at, n));
  }
  line(FormatSRecord('8', img.address, nullptr, 0));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[2], "ram") != 0 && std::strcmp(argv[2], "patch") != 0)) {
    std::fprintf(stderr, "usage: tarnwick-mkfirmware OUT.S28 ram|patch\n");
    return 2;
  }
  const std::string text = Build(std::strcmp(argv[2], "ram") == 0 ? kRam : kPatch);
  // Written aside and renamed, so a failed build never leaves half an image.
  const std::string tmp = std::string(argv[1]) + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
    std::perror(tmp.c_str());
    return 1;
  }
  if (std::rename(tmp.c_str(), argv[1]) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
