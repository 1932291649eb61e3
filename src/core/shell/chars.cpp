#include "shell/chars.h"

#include <cctype>

namespace {
bool gDoubleByte = false;

unsigned char U(char c) { return static_cast<unsigned char>(c); }

// Letters of Windows-1252 above ASCII: the accented capitals and smalls.
bool IsLatin1Letter(unsigned char c) {
  if (c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9A || c == 0x9C || c == 0x9E || c == 0x9F ||
      c == 0x83 || c == 0xAA || c == 0xB5 || c == 0xBA)
    return true;
  return c >= 0xC0 && c != 0xD7 && c != 0xF7;
}
}  // namespace

void SetDoubleByteCodePage(bool on) { gDoubleByte = on; }

Boolean TwoByte(const char* c) {
  if (!gDoubleByte) return FALSE;
  unsigned char b = U(*c);
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? TRUE : FALSE;
}

const char* NextChar(const char* c) {
  if (*c == '\0') return c;
  return TwoByte(c) && c[1] != '\0' ? c + 2 : c + 1;
}

char ToRoman(const char* c) {
  if (!TwoByte(c)) return *c;
  unsigned char lead = U(c[0]), t = U(c[1]);
  if (lead == 0x82) {
    if (t >= 0x4F && t <= 0x58) return static_cast<char>(t - 0x1F);
    if (t >= 0x60 && t <= 0x79) return static_cast<char>(t - 0x1F);
    if (t >= 0x81 && t <= 0x9B) return static_cast<char>(t - 0x20);
    return 0;
  }
  if (lead == 0x81) {
    switch (t) {
      case 0x41: return ',';
      case 0x42: return '.';
      case 0x4F: return '^';
      case 0x5B: return '-';
      case 0x5E: return '/';
      case 0x69: return '(';
      case 0x6A: return ')';
      case 0x7B: return '+';
      case 0x7C: return '-';
      case 0x93: return '%';
      case 0x94: return '#';
      case 0x96: return '*';
      case 0x97: return '@';
      default: return 0;
    }
  }
  return 0;
}

void RomanizeString(char* text) {
  char* out = text;
  const char* in = text;
  while (*in) {
    if (TwoByte(in) && in[1] != '\0') {
      char r = ToRoman(in);
      if (r) {
        *out++ = r;
      } else {
        *out++ = in[0];
        *out++ = in[1];
      }
      in += 2;
    } else {
      *out++ = *in++;
    }
  }
  *out = '\0';
}

Boolean IsDigit(const char* c) {
  char r = TwoByte(c) ? ToRoman(c) : *c;
  return std::isdigit(U(r)) ? TRUE : FALSE;
}

Boolean IsAlpha(const char* c) {
  if (TwoByte(c)) {
    char r = ToRoman(c);
    return r == 0 || std::isalpha(U(r)) ? TRUE : FALSE;
  }
  unsigned char b = U(*c);
  return std::isalpha(b) || IsLatin1Letter(b) ? TRUE : FALSE;
}

Boolean IsAlphaNum(const char* c) {
  if (TwoByte(c)) {
    char r = ToRoman(c);
    return r == 0 || std::isalnum(U(r)) ? TRUE : FALSE;
  }
  unsigned char b = U(*c);
  return std::isalnum(b) || IsLatin1Letter(b) ? TRUE : FALSE;
}

Boolean IsBlank(const char* c) {
  if (TwoByte(c)) return FALSE;
  return std::isspace(U(*c)) ? TRUE : FALSE;
}

int16_t FontScript() { return 0; }
