// Sending a firmware image to a box one record at a time: every model's
// download walks its image the same way and differs only in how one record
// goes on the wire.
#pragma once

#include <functional>
#include <string_view>

#include "drivers/srecord.h"

// Walks S-record text: each record of a type in `dataTypes` (e.g. "2") goes
// to `send` in file order, those in `passOver` (header, count, end records)
// are left out, and any other record, bad text or a false from `send` ends
// the walk with false.
bool WalkFirmwareDownload(std::string_view text, std::string_view dataTypes,
                          std::string_view passOver,
                          const std::function<bool(const SRecord&)>& send);
