#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CompiledString {
  int id;
  std::string text;  // Windows-1252
  std::string where;
};

struct CompiledBlob {
  std::string type;
  int id;
  std::vector<uint8_t> bytes;
  std::string where;
};

// Both return false and print "file:line: message" on the first error.
bool CompileStrings(const std::string& path, std::vector<CompiledString>& out);
bool CompileDialogs(const std::string& path, std::vector<CompiledBlob>& out);
bool CompileSensors(const std::string& path, bool digital, std::vector<CompiledBlob>& out);
// The function table, as the blob TOKN 0.
bool CompileFunctions(const std::string& path, std::vector<CompiledBlob>& out);

std::string ReadWholeFile(const std::string& path, bool& ok);
