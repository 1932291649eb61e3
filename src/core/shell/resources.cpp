#include "shell/resources.h"

#include <algorithm>

#include "shell/resource_data.h"

const char* FindResourceString(int id) {
  const ResourceString* begin = kResourceStrings;
  const ResourceString* end = kResourceStrings + kResourceStringCount;
  auto it = std::lower_bound(begin, end, id,
                             [](const ResourceString& s, int v) { return s.id < v; });
  if (it == end || it->id != id) return nullptr;
  return it->text;
}

std::span<const uint8_t> FindResourceBlob(std::string_view type, int id) {
  const ResourceBlob* begin = kResourceBlobs;
  const ResourceBlob* end = kResourceBlobs + kResourceBlobCount;
  auto it = std::lower_bound(begin, end, std::pair(type, id), [](const ResourceBlob& b, auto v) {
    std::string_view t(b.type);
    return t != v.first ? t < v.first : b.id < v.second;
  });
  if (it == end || std::string_view(it->type) != type || it->id != id) return {};
  return {it->data, it->size};
}
