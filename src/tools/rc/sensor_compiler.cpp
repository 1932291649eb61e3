// Sensor catalogue source, compiled to the catalogue byte streams: 16-bit
// little-endian integers, NUL-terminated Windows-1252 strings, entries back
// to back, and an id of 0 at the end.
//
//   sensor ID "English name" "Spanish name"
//     icon N                       (digital: negative opens the dialog on plugging)
//     measurement "name" "units"   calibration "lowV" "lowVal" "highV" "highVal"
//     sensitivity N                (analog)
//     channels N  plugicons N...   measure TYPE "timing"   param "long" "short" "value" "units"
//     calc "long" "short" "units" "expression"
//   end
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "rc.h"
#include "shell/text_encoding.h"

namespace {

struct Line {
  std::vector<std::string> words;
  std::vector<bool> quoted;
};

bool Split(const std::string& s, Line& out, std::string& err) {
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\r') { ++i; continue; }
    if (c == '#' && out.words.empty()) break;
    std::string w;
    bool q = c == '"';
    if (q) {
      ++i;
      bool closed = false;
      while (i < s.size()) {
        char d = s[i++];
        if (d == '"') { closed = true; break; }
        if (d == '\\' && i < s.size()) d = s[i++];
        w += d;
      }
      if (!closed) { err = "unterminated text"; return false; }
    } else {
      while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\r') w += s[i++];
    }
    out.words.push_back(w);
    out.quoted.push_back(q);
  }
  return true;
}

void Put16(std::vector<uint8_t>& b, long v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

struct Entry {
  long id = 0, icon = 0, sensitivity = 1, channels = 1;
  std::string english, spanish, measurement, units;
  std::vector<std::string> calibration;
  std::vector<long> plugIcons;
  std::vector<std::pair<long, std::string>> measures;
  std::vector<std::vector<std::string>> params, calcs;
  bool haveIcon = false, haveMeasurement = false;
};

}  // namespace

bool CompileSensors(const std::string& path, bool digital, std::vector<CompiledBlob>& out) {
  bool ok = true;
  std::string all = ReadWholeFile(path, ok);
  if (!ok) return false;
  std::istringstream in(all);
  std::string text;
  int lineNo = 0;
  std::vector<uint8_t> stream;
  std::vector<long> ids;
  Entry e;
  bool inEntry = false;
  auto fail = [&](const std::string& why) {
    std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), lineNo, why.c_str());
    return false;
  };
  auto str = [&](const std::string& s, std::string& err) -> bool {
    auto cp = Utf8ToCp1252(s, true);
    if (!cp) { err = "text outside Windows-1252: " + s; return false; }
    if (cp->size() > 254) { err = "text longer than 254 bytes"; return false; }
    stream.insert(stream.end(), cp->begin(), cp->end());
    stream.push_back(0);
    return true;
  };
  while (std::getline(in, text)) {
    ++lineNo;
    Line l;
    std::string err;
    if (!Split(text, l, err)) return fail(err);
    if (l.words.empty()) continue;
    const std::string& kw = l.words[0];
    size_t n = l.words.size();
    auto allQuoted = [&](size_t from) {
      for (size_t i = from; i < n; ++i)
        if (!l.quoted[i]) return false;
      return true;
    };
    if (!inEntry) {
      if (kw != "sensor" || n != 4 || !allQuoted(2)) return fail("expected: sensor ID \"English\" \"Spanish\"");
      e = Entry{};
      e.id = std::strtol(l.words[1].c_str(), nullptr, 10);
      if (e.id <= 0 || e.id > 32767) return fail("bad sensor id");
      for (long id : ids)
        if (id == e.id) return fail("sensor id given twice");
      ids.push_back(e.id);
      e.english = l.words[2];
      e.spanish = l.words[3];
      inEntry = true;
      continue;
    }
    if (kw == "icon" && n == 2) {
      e.icon = std::strtol(l.words[1].c_str(), nullptr, 10);
      e.haveIcon = true;
    } else if (!digital && kw == "measurement" && n == 3 && allQuoted(1)) {
      e.measurement = l.words[1];
      e.units = l.words[2];
      e.haveMeasurement = true;
    } else if (!digital && kw == "calibration" && n == 5 && allQuoted(1)) {
      e.calibration.assign(l.words.begin() + 1, l.words.end());
    } else if (!digital && kw == "sensitivity" && n == 2) {
      e.sensitivity = std::strtol(l.words[1].c_str(), nullptr, 10);
    } else if (digital && kw == "channels" && n == 2) {
      e.channels = std::strtol(l.words[1].c_str(), nullptr, 10);
      if (e.channels < 1 || e.channels > 4) return fail("1 to 4 channels");
    } else if (digital && kw == "plugicons" && n >= 2) {
      for (size_t i = 1; i < n; ++i) e.plugIcons.push_back(std::strtol(l.words[i].c_str(), nullptr, 10));
    } else if (digital && kw == "measure" && n == 3 && l.quoted[2]) {
      e.measures.push_back({std::strtol(l.words[1].c_str(), nullptr, 10), l.words[2]});
    } else if (digital && kw == "param" && n == 5 && allQuoted(1)) {
      e.params.push_back({l.words.begin() + 1, l.words.end()});
    } else if (kw == "calc" && n == 5 && allQuoted(1)) {
      e.calcs.push_back({l.words.begin() + 1, l.words.end()});
    } else if (kw == "end" && n == 1) {
      if (!e.haveIcon) return fail("sensor without icon");
      Put16(stream, e.id);
      if (!str(e.english, err) || !str(e.spanish, err)) return fail(err);
      if (!digital) {
        if (!e.haveMeasurement || e.calibration.size() != 4) return fail("analog sensor needs measurement and calibration");
        Put16(stream, e.icon);
        if (!str(e.measurement, err) || !str(e.units, err)) return fail(err);
        for (auto& c : e.calibration)
          if (!str(c, err)) return fail(err);
        Put16(stream, e.sensitivity);
      } else {
        if (static_cast<long>(e.plugIcons.size()) != e.channels - 1)
          return fail("one extra plug icon for each further channel");
        if (e.measures.size() > 10 || e.params.size() > 4) return fail("at most 10 measurements and 4 parameters");
        Put16(stream, e.channels);
        Put16(stream, e.icon);
        for (long icon : e.plugIcons) Put16(stream, icon);
        Put16(stream, static_cast<long>(e.measures.size()));
        for (auto& [type, timing] : e.measures) {
          Put16(stream, type);
          if (!str(timing, err)) return fail(err);
        }
        Put16(stream, static_cast<long>(e.params.size()));
        for (auto& p : e.params)
          for (auto& s : p)
            if (!str(s, err)) return fail(err);
      }
      Put16(stream, static_cast<long>(e.calcs.size()));
      for (auto& c : e.calcs)
        for (auto& s : c)
          if (!str(s, err)) return fail(err);
      inEntry = false;
    } else {
      return fail("unexpected '" + kw + "'");
    }
  }
  if (inEntry) return fail("sensor without end");
  Put16(stream, 0);
  out.push_back({digital ? "SnsD" : "SnsA", 0, stream, path});
  return true;
}
