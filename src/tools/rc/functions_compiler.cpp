// The function table source: "NUMBER<TAB>NAME" per line, '#' comment lines;
// read as a string table, so comments, encoding and errors work the same.
#include <cstdio>
#include <map>

#include "rc.h"

bool CompileFunctions(const std::string& path, std::vector<CompiledBlob>& out) {
  std::vector<CompiledString> entries;
  if (!CompileStrings(path, entries)) return false;
  std::vector<uint8_t> table;
  auto put = [&table](int number, const std::string& name) {
    table.push_back(static_cast<uint8_t>(number & 0xFF));
    table.push_back(static_cast<uint8_t>(number >> 8));
    table.insert(table.end(), name.begin(), name.end());
    table.push_back(0);
  };
  std::map<int, std::string> given;  // token number -> where
  for (const CompiledString& e : entries) {
    auto fail = [&e](const std::string& why) {
      std::fprintf(stderr, "%s: %s\n", e.where.c_str(), why.c_str());
      return false;
    };
    // The numbers are 16-bit signed operation codes; 0 ends the table.
    if (e.id > 32767) return fail("bad token number");
    if (e.text.empty()) return fail("expected NUMBER<TAB>NAME");
    auto [at, added] = given.emplace(e.id, e.where);
    if (!added) return fail("token " + std::to_string(e.id) + " already given at " + at->second);
    put(e.id, e.text);
  }
  put(0, "End Of List");
  out.push_back({"TOKN", 0, table, path});
  return true;
}
