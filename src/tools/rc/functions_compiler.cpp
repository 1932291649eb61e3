// The function table source: "NUMBER<TAB>NAME" per line, '#' comment lines.
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "rc.h"
#include "shell/text_encoding.h"

bool CompileFunctions(const std::string& path, std::vector<CompiledBlob>& out) {
  bool ok = true;
  std::string all = ReadWholeFile(path, ok);
  if (!ok) return false;
  std::istringstream in(all);
  std::string line;
  int lineNo = 0;
  std::vector<uint8_t> table;
  auto put = [&table](long number, const std::string& name) {
    table.push_back(static_cast<uint8_t>(number & 0xFF));
    table.push_back(static_cast<uint8_t>(number >> 8));
    table.insert(table.end(), name.begin(), name.end());
    table.push_back(0);
  };
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    auto fail = [&](const char* why) {
      std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), lineNo, why);
      return false;
    };
    auto tab = line.find('\t');
    if (tab == std::string::npos || tab == 0 || tab + 1 == line.size())
      return fail("expected NUMBER<TAB>NAME");
    char* end = nullptr;
    long number = std::strtol(line.c_str(), &end, 10);
    if (end != line.c_str() + tab || number < 1 || number > 32767) return fail("bad token number");
    auto name = Utf8ToCp1252(line.substr(tab + 1), true);
    if (!name) return fail("name has characters outside Windows-1252");
    put(number, *name);
  }
  put(0, "End Of List");
  out.push_back({"TOKN", 0, table, path});
  return true;
}
