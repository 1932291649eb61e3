#include "drivers/firmware_download.h"

#include <vector>

bool WalkFirmwareDownload(std::string_view text, std::string_view dataTypes,
                          std::string_view passOver,
                          const std::function<bool(const SRecord&)>& send) {
  std::vector<SRecord> records;
  if (!ParseSRecords(text, records)) return false;
  for (const SRecord& r : records) {
    if (dataTypes.find(r.type) != std::string_view::npos) {
      if (!send(r)) return false;
    } else if (passOver.find(r.type) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}
