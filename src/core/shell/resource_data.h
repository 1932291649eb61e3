// The resources compiled into the program from the texts under resources/.
// The tables are generated at build time (see src/tools/rc).
#pragma once

#include <cstddef>
#include <cstdint>

struct ResourceString {
  uint16_t id;
  uint16_t length;     // bytes, without the terminating NUL
  const char* text;    // Windows-1252, NUL-terminated
};

struct ResourceBlob {
  const char* type;    // "DIALOG", "RCDATA", ...
  int id;
  const unsigned char* data;
  size_t size;
};

// Sorted by id.
extern const ResourceString kResourceStrings[];
extern const size_t kResourceStringCount;

// Sorted by (type, id).
extern const ResourceBlob kResourceBlobs[];
extern const size_t kResourceBlobCount;
