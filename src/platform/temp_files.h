// Temporary files with a prefix and a 16-bit number from which the same
// name can be made again, in the system's temporary directory.
#pragma once

#include <cstdint>
#include <string>

// Creates a new empty file "<tmp>/<prefix>XXXX.TMP"; returns its number,
// or 0 with `error` set to the file error code.
uint16_t CreateTempFile(const char* prefix, int& error);
std::string TempFileName(const char* prefix, uint16_t number);

// The program's file error code (the reasons 1..88 of the string table)
// for a system errno.
int16_t FileErrorCode(int err);

// Tests: another temporary directory ("" for the system's).
void SetTempDirectory(const std::string& dir);
