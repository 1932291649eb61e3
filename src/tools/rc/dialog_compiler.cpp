// Dialog template source, compiled to the 16-bit dialog template layout:
//
//   dialog 201 kDlgAbout             (the name is optional)
//     style WS_POPUP WS_CAPTION DS_MODALFRAME
//     rect 0 0 300 120
//     caption "Tarnwick"
//     font 8 "Arial"                (sets DS_SETFONT)
//     menu 520 | menu "NAME"        (optional)
//     class "Digits"                (optional)
//     item button 1 rect 220 90 70 20 style BS_DEFPUSHBUTTON WS_TABSTOP text "Aceptar"
//     item "Dialog Icon" 1100 rect 10 10 32 32 res 32515
//     item static 1200 name kCtlAboutVersion rect 10 50 90 20 text ""
//   end
//
// Items get WS_CHILD and WS_VISIBLE unless the item says "hidden".
// Numbers may be decimal, negative or 0x hex; '#' starts a comment.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "rc.h"
#include "shell/text_encoding.h"

namespace {

const std::map<std::string, uint32_t>& StyleNames() {
  static const std::map<std::string, uint32_t> names = {
      {"WS_POPUP", 0x80000000u}, {"WS_CHILD", 0x40000000u}, {"WS_MINIMIZE", 0x20000000u},
      {"WS_VISIBLE", 0x10000000u}, {"WS_DISABLED", 0x08000000u},
      {"WS_CLIPSIBLINGS", 0x04000000u}, {"WS_CLIPCHILDREN", 0x02000000u},
      {"WS_MAXIMIZE", 0x01000000u}, {"WS_CAPTION", 0x00C00000u}, {"WS_BORDER", 0x00800000u},
      {"WS_DLGFRAME", 0x00400000u}, {"WS_VSCROLL", 0x00200000u}, {"WS_HSCROLL", 0x00100000u},
      {"WS_SYSMENU", 0x00080000u}, {"WS_THICKFRAME", 0x00040000u}, {"WS_GROUP", 0x00020000u},
      {"WS_TABSTOP", 0x00010000u}, {"WS_MINIMIZEBOX", 0x00020000u},
      {"WS_MAXIMIZEBOX", 0x00010000u},
      {"DS_ABSALIGN", 0x01}, {"DS_SYSMODAL", 0x02}, {"DS_LOCALEDIT", 0x20},
      {"DS_SETFONT", 0x40}, {"DS_MODALFRAME", 0x80}, {"DS_NOIDLEMSG", 0x100},
      {"BS_PUSHBUTTON", 0x0}, {"BS_DEFPUSHBUTTON", 0x1}, {"BS_CHECKBOX", 0x2},
      {"BS_AUTOCHECKBOX", 0x3}, {"BS_RADIOBUTTON", 0x4}, {"BS_3STATE", 0x5},
      {"BS_AUTO3STATE", 0x6}, {"BS_GROUPBOX", 0x7}, {"BS_USERBUTTON", 0x8},
      {"BS_AUTORADIOBUTTON", 0x9}, {"BS_OWNERDRAW", 0xB}, {"BS_LEFTTEXT", 0x20},
      {"SS_LEFT", 0x0}, {"SS_CENTER", 0x1}, {"SS_RIGHT", 0x2}, {"SS_ICON", 0x3},
      {"SS_BLACKRECT", 0x4}, {"SS_GRAYRECT", 0x5}, {"SS_WHITERECT", 0x6},
      {"SS_BLACKFRAME", 0x7}, {"SS_GRAYFRAME", 0x8}, {"SS_WHITEFRAME", 0x9},
      {"SS_SIMPLE", 0xB}, {"SS_LEFTNOWORDWRAP", 0xC}, {"SS_NOPREFIX", 0x80},
      {"ES_LEFT", 0x0}, {"ES_CENTER", 0x1}, {"ES_RIGHT", 0x2}, {"ES_MULTILINE", 0x4},
      {"ES_UPPERCASE", 0x8}, {"ES_LOWERCASE", 0x10}, {"ES_PASSWORD", 0x20},
      {"ES_AUTOVSCROLL", 0x40}, {"ES_AUTOHSCROLL", 0x80}, {"ES_NOHIDESEL", 0x100},
      {"ES_READONLY", 0x800}, {"ES_WANTRETURN", 0x1000},
      {"LBS_NOTIFY", 0x1}, {"LBS_SORT", 0x2}, {"LBS_NOREDRAW", 0x4},
      {"LBS_MULTIPLESEL", 0x8}, {"LBS_OWNERDRAWFIXED", 0x10},
      {"LBS_OWNERDRAWVARIABLE", 0x20}, {"LBS_HASSTRINGS", 0x40},
      {"LBS_USETABSTOPS", 0x80}, {"LBS_NOINTEGRALHEIGHT", 0x100},
      {"LBS_MULTICOLUMN", 0x200}, {"LBS_WANTKEYBOARDINPUT", 0x400},
      {"LBS_EXTENDEDSEL", 0x800}, {"LBS_DISABLENOSCROLL", 0x1000},
      {"SBS_HORZ", 0x0}, {"SBS_VERT", 0x1},
      {"CBS_SIMPLE", 0x1}, {"CBS_DROPDOWN", 0x2}, {"CBS_DROPDOWNLIST", 0x3},
      {"CBS_OWNERDRAWFIXED", 0x10}, {"CBS_AUTOHSCROLL", 0x40}, {"CBS_SORT", 0x100},
      {"CBS_HASSTRINGS", 0x200},
  };
  return names;
}

const std::map<std::string, uint8_t>& ClassCodes() {
  static const std::map<std::string, uint8_t> codes = {
      {"button", 0x80}, {"edit", 0x81}, {"static", 0x82},
      {"listbox", 0x83}, {"scrollbar", 0x84}, {"combobox", 0x85}};
  return codes;
}

struct Token {
  bool quoted = false;
  std::string text;
};

// Splits one line into words and quoted strings.
bool Tokenise(const std::string& line, std::vector<Token>& out, std::string& err) {
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') { ++i; continue; }
    if (c == '#') break;
    Token t;
    if (c == '"') {
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') { closed = true; break; }
        if (d == '\\' && i < line.size()) {
          char e = line[i++];
          t.text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
          t.text += d;
        }
      }
      if (!closed) { err = "unterminated string"; return false; }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
        t.text += line[i++];
    }
    out.push_back(std::move(t));
  }
  return true;
}

bool ParseNumber(const Token& t, long& value) {
  if (t.quoted || t.text.empty()) return false;
  char* end = nullptr;
  value = std::strtol(t.text.c_str(), &end, 0);
  return *end == '\0';
}

void Put8(std::vector<uint8_t>& b, uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
void Put16(std::vector<uint8_t>& b, uint32_t v) { Put8(b, v); Put8(b, v >> 8); }
void Put32(std::vector<uint8_t>& b, uint32_t v) { Put16(b, v); Put16(b, v >> 16); }
void PutText(std::vector<uint8_t>& b, const std::string& s) {
  for (char c : s) Put8(b, static_cast<uint8_t>(c));
  Put8(b, 0);
}

struct Item {
  int x = 0, y = 0, cx = 0, cy = 0;
  int id = 0;
  uint32_t style = 0;
  int classCode = 0;       // 0x80..0x85, or 0 for a named class
  std::string className;
  std::string text;
  int resource = -1;       // resource number instead of a text
};

struct Dialog {
  int id = 0;
  uint32_t style = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::string menu, className, caption, face;
  int menuId = -1;
  int pointSize = 0;
  bool hasFont = false;
  std::vector<Item> items;
};

std::vector<uint8_t> Encode(const Dialog& d) {
  std::vector<uint8_t> b;
  uint32_t style = d.style | (d.hasFont ? 0x40u : 0u);
  Put32(b, style);
  Put8(b, static_cast<uint32_t>(d.items.size()));
  Put16(b, d.x); Put16(b, d.y); Put16(b, d.cx); Put16(b, d.cy);
  if (d.menuId >= 0) { Put8(b, 0xFF); Put16(b, d.menuId); } else { PutText(b, d.menu); }
  PutText(b, d.className);
  PutText(b, d.caption);
  if (d.hasFont) { Put16(b, d.pointSize); PutText(b, d.face); }
  for (const Item& it : d.items) {
    Put16(b, it.x); Put16(b, it.y); Put16(b, it.cx); Put16(b, it.cy);
    Put16(b, static_cast<uint32_t>(it.id) & 0xFFFF);
    Put32(b, it.style);
    if (it.classCode) Put8(b, it.classCode); else PutText(b, it.className);
    if (it.resource >= 0) { Put8(b, 0xFF); Put16(b, it.resource); } else { PutText(b, it.text); }
    Put8(b, 0);  // no creation data
  }
  return b;
}

}  // namespace

bool CompileDialogs(const std::string& path, std::vector<CompiledBlob>& out) {
  bool ok = true;
  std::string all = ReadWholeFile(path, ok);
  if (!ok) return false;
  std::istringstream in(all);
  std::string line;
  int lineNo = 0, startLine = 0;
  bool inDialog = false;
  Dialog d;
  auto fail = [&](const std::string& why) {
    std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), lineNo, why.c_str());
    return false;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    std::vector<Token> tk;
    std::string err;
    if (!Tokenise(line, tk, err)) return fail(err);
    if (tk.empty()) continue;
    const std::string& kw = tk[0].text;
    long n = 0;
    auto text8 = [&](const std::string& s, std::string& dst) {
      auto cp = Utf8ToCp1252(s, true);
      if (!cp) return false;
      dst = *cp;
      return true;
    };
    auto styleFrom = [&](size_t& i, uint32_t& style) {
      for (; i < tk.size(); ++i) {
        long v = 0;
        if (ParseNumber(tk[i], v)) { style |= static_cast<uint32_t>(v); continue; }
        auto f = StyleNames().find(tk[i].text);
        if (f == StyleNames().end()) return tk[i].quoted || std::islower(tk[i].text[0]) != 0;
        style |= f->second;
      }
      return true;
    };
    if (!inDialog) {
      if (kw != "dialog" || tk.size() < 2 || tk.size() > 3 || !ParseNumber(tk[1], n))
        return fail("expected 'dialog NUMBER [NAME]'");
      d = Dialog{};
      d.id = static_cast<int>(n);
      if (tk.size() == 3 &&
          !AddName("kDlg", tk[2].text, d.id, path + ":" + std::to_string(lineNo)))
        return false;
      inDialog = true;
      startLine = lineNo;
      continue;
    }
    if (kw == "end") {
      if (d.items.size() > 255) return fail("more than 255 items");
      out.push_back({"DIALOG", d.id, Encode(d), path + ":" + std::to_string(startLine)});
      inDialog = false;
    } else if (kw == "style") {
      size_t i = 1;
      if (!styleFrom(i, d.style) || i != tk.size()) return fail("unknown style name");
    } else if (kw == "rect") {
      long v[4];
      if (tk.size() != 5) return fail("rect needs x y width height");
      for (int k = 0; k < 4; ++k)
        if (!ParseNumber(tk[k + 1], v[k])) return fail("bad number");
      d.x = v[0], d.y = v[1], d.cx = v[2], d.cy = v[3];
    } else if (kw == "caption" && tk.size() == 2 && tk[1].quoted) {
      if (!text8(tk[1].text, d.caption)) return fail("caption outside Windows-1252");
    } else if (kw == "class" && tk.size() == 2 && tk[1].quoted) {
      d.className = tk[1].text;
    } else if (kw == "menu" && tk.size() == 2) {
      if (tk[1].quoted) d.menu = tk[1].text;
      else if (ParseNumber(tk[1], n)) d.menuId = static_cast<int>(n);
      else return fail("bad menu");
    } else if (kw == "font" && tk.size() == 3 && ParseNumber(tk[1], n) && tk[2].quoted) {
      d.hasFont = true;
      d.pointSize = static_cast<int>(n);
      d.face = tk[2].text;
    } else if (kw == "item") {
      if (tk.size() < 3) return fail("item needs a class and an id");
      Item it;
      it.style = 0x40000000u | 0x10000000u;
      if (tk[1].quoted) {
        it.className = tk[1].text;
      } else {
        auto f = ClassCodes().find(tk[1].text);
        if (f == ClassCodes().end()) return fail("unknown class " + tk[1].text);
        it.classCode = f->second;
      }
      if (!ParseNumber(tk[2], n)) return fail("bad item id");
      it.id = static_cast<int>(n);
      bool haveRect = false;
      for (size_t i = 3; i < tk.size();) {
        const std::string& k = tk[i].text;
        if (k == "rect" && i + 4 < tk.size()) {
          long v[4];
          for (int j = 0; j < 4; ++j)
            if (!ParseNumber(tk[i + 1 + j], v[j])) return fail("bad number");
          it.x = v[0], it.y = v[1], it.cx = v[2], it.cy = v[3];
          haveRect = true;
          i += 5;
        } else if (k == "style") {
          ++i;
          if (!styleFrom(i, it.style)) return fail("unknown style name");
        } else if (k == "name" && i + 1 < tk.size() && !tk[i + 1].quoted) {
          if (!AddName("kCtl", tk[i + 1].text, it.id, path + ":" + std::to_string(lineNo)))
            return false;
          i += 2;
        } else if (k == "hidden") {
          it.style &= ~0x10000000u;
          ++i;
        } else if (k == "text" && i + 1 < tk.size() && tk[i + 1].quoted) {
          if (!text8(tk[i + 1].text, it.text)) return fail("text outside Windows-1252");
          i += 2;
        } else if (k == "res" && i + 1 < tk.size() && ParseNumber(tk[i + 1], n)) {
          it.resource = static_cast<int>(n);
          i += 2;
        } else {
          return fail("unexpected '" + k + "' in item");
        }
      }
      if (!haveRect) return fail("item without rect");
      d.items.push_back(std::move(it));
    } else {
      return fail("unexpected '" + kw + "'");
    }
  }
  if (inDialog) return fail("dialog without end");
  return true;
}
