// Writes the built-in dialog templates into a corpus folder as fuzz seeds,
// so no binary seed files need to live in the repository.
#include <cstdio>
#include <string>

#include "shell/resource_data.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  for (size_t i = 0; i < kResourceBlobCount; ++i) {
    const ResourceBlob& b = kResourceBlobs[i];
    if (std::string(b.type) != "DIALOG") continue;
    std::string path = std::string(argv[1]) + "/dialog_" + std::to_string(b.id);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 1;
    std::fwrite(b.data, 1, b.size, f);
    std::fclose(f);
  }
  return 0;
}
