// Any bytes as a data set file: loaded or refused, never read past.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "data/data_set.h"
#include "platform/temp_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = [] {
    std::string d = "/tmp/tarnwick-fuzz-" + std::to_string(::getpid());
    ::mkdir(d.c_str(), 0700);
    return d;
  }();
  SetTempDirectory(dir);
  const uint16_t number = 0x4242;
  std::string path = TempFileName("TWX", number);
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  DataSetList().assign(1, {"Pasada #1", 1, number});
  if (DataSet* d = LoadDataSet("Pasada #1")) {
    if (d->UsedBytes() + 32 > static_cast<long>(size)) __builtin_trap();  // never more than the file holds
    delete d;
  }
  return 0;
}
