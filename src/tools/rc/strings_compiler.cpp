// String table source: one text per line, "NUMBER<TAB>TEXT" or
// "NUMBER NAME<TAB>TEXT" (NAME is a kMsg constant); '#' starts a comment line. Escapes in TEXT: \n, \t, \\. Everything after the tab is the
// text, spaces included.
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "rc.h"
#include "shell/text_encoding.h"

bool CompileStrings(const std::string& path, std::vector<CompiledString>& out) {
  bool ok = true;
  std::string all = ReadWholeFile(path, ok);
  if (!ok) return false;
  std::istringstream in(all);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    auto tab = line.find('\t');
    auto fail = [&](const char* why) {
      std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), lineNo, why);
      return false;
    };
    if (tab == std::string::npos || tab == 0) return fail("expected NUMBER<TAB>TEXT");
    char* end = nullptr;
    long id = std::strtol(line.c_str(), &end, 10);
    std::string name;
    const char* textStart = line.c_str() + tab;
    if (end != textStart && *end == ' ') name = std::string(static_cast<const char*>(end) + 1, textStart);
    else if (end != textStart) return fail("bad string number");
    if (id < 1 || id > 65535) return fail("bad string number");
    std::string where = path + ":" + std::to_string(lineNo);
    if (!name.empty() && !AddName("kMsg", name, static_cast<int>(id), where)) return false;
    std::string text;
    for (size_t i = tab + 1; i < line.size(); ++i) {
      if (line[i] != '\\') {
        text += line[i];
        continue;
      }
      if (++i >= line.size()) return fail("dangling backslash");
      switch (line[i]) {
        case 'n': text += '\n'; break;
        case 't': text += '\t'; break;
        case 'r': text += '\r'; break;
        case '\\': text += '\\'; break;
        default: return fail("unknown escape");
      }
    }
    auto cp = Utf8ToCp1252(text, true);
    if (!cp) return fail("text has characters outside Windows-1252");
    if (cp->size() > 255) return fail("text longer than 255 bytes");
    out.push_back({static_cast<int>(id), *cp, where});
  }
  return true;
}
