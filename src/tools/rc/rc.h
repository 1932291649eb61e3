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

// A name given to an id in a resource, for the generated resource_ids.h.
struct NamedId {
  std::string prefix;  // kCmd, kDlg, kCtl, kMsg, kTag: one per kind
  std::string name;
  int value;
  std::string where;
};
std::vector<NamedId>& ResourceNames();
// Adds a name; false (after "where: message") when it is not a valid name
// of that kind.
bool AddName(const std::string& prefix, const std::string& name, int value,
             const std::string& where);

// The menu bar source, kept as the blob MENU `id` (read at run time by
// shell/menu_resource.h); checks that accelerators name existing items.
bool CompileMenu(const std::string& path, int id, std::vector<CompiledBlob>& out);
// Document tags: names only, nothing goes into the tables.
bool CompileTags(const std::string& path);

std::string ReadWholeFile(const std::string& path, bool& ok);
