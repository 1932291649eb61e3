// Names for resource ids: collected from the resources as they are compiled,
// checked, and written as constants into resource_ids.h.
//
// Menu source (the blob itself is read at run time):
//   popup "TITLE"
//     item ID [NAME] "TEXT" [greyed]
//     separator
//   accelerator Alt+KEY|Ctrl+KEY ID|NAME
// Document tag source, one tag a line:
//   OWNER TAG NAME MEANING           (TAG four hex digits)
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "rc.h"

std::vector<NamedId>& ResourceNames() {
  static std::vector<NamedId> names;
  return names;
}

bool AddName(const std::string& prefix, const std::string& name, int value,
             const std::string& where) {
  auto fail = [&](const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", where.c_str(), why.c_str());
    return false;
  };
  bool word = !name.empty() && (std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_');
  for (char c : name) word = word && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
  if (!word) return fail("'" + name + "' is not a name");
  if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size() ||
      !std::isupper(static_cast<unsigned char>(name[prefix.size()])))
    return fail("name '" + name + "' must start with " + prefix + " and a capital");
  for (const NamedId& n : ResourceNames()) {
    if (n.name == name && n.value != value)
      return fail("name " + name + " already given to " + std::to_string(n.value) + " at " +
                  n.where);
    // A control id repeats in several dialogs; other kinds name each id once.
    if (n.prefix == prefix && prefix != "kCtl" && n.value == value && n.name != name)
      return fail(std::to_string(value) + " already named " + n.name + " at " + n.where);
  }
  for (const NamedId& n : ResourceNames())
    if (n.name == name) return true;
  ResourceNames().push_back({prefix, name, value, where});
  return true;
}

namespace {

bool IsName(const std::string& s) {
  return !s.empty() && (std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_');
}

}  // namespace

bool CompileMenu(const std::string& path, int id, std::vector<CompiledBlob>& out) {
  bool ok = true;
  std::string all = ReadWholeFile(path, ok);
  if (!ok) return false;
  std::map<std::string, int> items;
  std::map<int, bool> ids;
  std::istringstream in(all);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    std::string where = path + ":" + std::to_string(lineNo);
    auto fail = [&](const std::string& why) {
      std::fprintf(stderr, "%s: %s\n", where.c_str(), why.c_str());
      return false;
    };
    std::istringstream words(line);
    std::string kw, a, b;
    if (!(words >> kw) || kw[0] == '#') continue;
    if (kw == "item") {
      if (!(words >> a)) return fail("item needs an id");
      int value = std::atoi(a.c_str());
      if (value <= 0) return fail("item needs an id");
      ids[value] = true;
      if (words >> b && b[0] != '"') {
        if (!AddName("kCmd", b, value, where)) return false;
        items[b] = value;
      }
    } else if (kw == "accelerator") {
      if (!(words >> a >> b)) return fail("accelerator needs a key and an id");
      if (IsName(b) ? !items.count(b) : !ids.count(std::atoi(b.c_str())))
        return fail("accelerator names " + b + ", which no item before it has");
    }
  }
  out.push_back({"MENU", id, std::vector<uint8_t>(all.begin(), all.end()), path});
  return true;
}

bool CompileTags(const std::string& path) {
  bool ok = true;
  std::string all = ReadWholeFile(path, ok);
  if (!ok) return false;
  std::istringstream in(all);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    std::string where = path + ":" + std::to_string(lineNo);
    std::istringstream words(line);
    std::string owner, tag, name, meaning;
    if (!(words >> owner) || owner[0] == '#') continue;
    std::getline(words >> tag >> name, meaning);
    char* end = nullptr;
    long value = std::strtol(tag.c_str(), &end, 16);
    if (tag.size() != 4 || *end != '\0') {
      std::fprintf(stderr, "%s: expected OWNER TAG NAME MEANING, TAG in four hex digits\n",
                   where.c_str());
      return false;
    }
    if (meaning.find_first_not_of(" \t\r") == std::string::npos) {
      std::fprintf(stderr, "%s: tag %s needs a meaning\n", where.c_str(), tag.c_str());
      return false;
    }
    if (!AddName("kTag", name, static_cast<int>(value), where)) return false;
  }
  return true;
}
