// Writes the built-in dialog templates and sensor catalogues as fuzz seeds,
// so no binary seed files need to live in the repository.
#include <cstdio>
#include <string>

#include "shell/resource_data.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  for (size_t i = 0; i < kResourceBlobCount; ++i) {
    const ResourceBlob& b = kResourceBlobs[i];
    std::string type = b.type;
    std::string path;
    if (type == "DIALOG") path = std::string(argv[1]) + "/dialog_" + std::to_string(b.id);
    else if (type == "SnsA" || type == "SnsD") path = std::string(argv[2]) + "/" + type;
    else continue;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 1;
    // A catalogue seed starts with the harness's list-selecting byte.
    if (type == "SnsA" || type == "SnsD") std::fputc(type == "SnsD" ? 1 : 0, f);
    std::fwrite(b.data, 1, b.size, f);
    std::fclose(f);
  }
  return 0;
}
