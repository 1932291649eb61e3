// Conversion between the program's 8-bit Windows-1252 texts and UTF-8.
// Core keeps texts as Windows-1252 bytes; only the Qt and file-name boundary
// (and the resource compiler) convert.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Every byte has a code point: the five bytes Windows-1252 leaves undefined
// map to the C1 control of the same value, so conversion round-trips.
std::string Cp1252ToUtf8(std::string_view text);

// Code points with no Windows-1252 byte give std::nullopt when `strict`,
// otherwise they become '?'. Malformed UTF-8 is treated the same way.
std::optional<std::string> Utf8ToCp1252(std::string_view text, bool strict = false);

// The code point of one Windows-1252 byte.
char32_t Cp1252ToCodePoint(unsigned char byte);
