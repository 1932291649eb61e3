// Looking up the resources compiled into the program.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The Windows-1252 text of string `id`, or nullptr when there is none.
const char* FindResourceString(int id);

// The bytes of resource (type, id); empty when there is none.
std::span<const uint8_t> FindResourceBlob(std::string_view type, int id);
