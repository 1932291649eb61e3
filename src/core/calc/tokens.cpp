#include "calc/tokens.h"

#include <cstring>
#include <span>

#include "shell/chars.h"
#include "shell/resources.h"

namespace {

// The table's records: a 16-bit little-endian number and a zero-ended name.
template <typename F>
void WalkFunctionTable(F&& visit) {
  // Resource names are case-insensitive; the compiler files it as TOKN.
  std::span<const uint8_t> table = FindResourceBlob("TOKN", 0);
  size_t pos = 0;
  while (pos + 2 < table.size()) {
    int16_t number = static_cast<int16_t>(table[pos] | (table[pos + 1] << 8));
    const char* name = reinterpret_cast<const char*>(table.data() + pos + 2);
    size_t length = strnlen(name, table.size() - pos - 2);
    if (number == 0 || pos + 2 + length >= table.size()) return;
    if (visit(number, name)) return;
    pos += 3 + length;
  }
}

class TokenWriter {
 public:
  explicit TokenWriter(char* out) : out_(out) { out_[0] = '\0'; }
  void Take(const char*& p) {
    const char* next = NextChar(p);
    for (; p < next; ++p) Put(*p);
  }
  void Put(char c) {
    if (n_ < kTokenTextSize - 1) out_[n_++] = c;
    out_[n_] = '\0';
  }

 private:
  char* out_;
  int n_ = 0;
};

bool IsChannelLetter(char c) { return c && std::strchr("1234ABCIKO", c); }

}  // namespace

int16_t FunctionTokenType(const char* name) {
  int16_t found = 0;
  if (!name) return 0;
  WalkFunctionTable([&](int16_t number, const char* entry) {
    if (std::strcmp(entry, name) != 0) return false;
    found = number;
    return true;
  });
  return found;
}

const char* FunctionTokenName(int16_t token) {
  const char* found = nullptr;
  WalkFunctionTable([&](int16_t number, const char* entry) {
    if (number != token) return false;
    found = entry;
    return true;
  });
  return found;
}

int16_t FunctionArguments(int16_t token, uint8_t kinds[16]) {
  std::memset(kinds, 0, 16);
  auto set = [kinds](std::initializer_list<uint8_t> k) {
    int i = 0;
    for (uint8_t x : k) kinds[i++] = x;
    return static_cast<int16_t>(k.size());
  };
  switch (token) {
    case kFnAdd: case kFnSubtract: case kFnMultiply: case kFnDivide: case kFnPower:
    case kFnPow:
      return set({kArgValue, kArgValue});
    case kFnSine: case kFnCosine: case kFnTangent: case kFnExp: case kFnLn: case kFnLog:
    case kFnSqrt: case kFnAbs: case kFnNeg:
      return set({kArgValue});
    case kFnPi:
      return 0;
    case kFnMin: case kFnMax: case kFnMean: case kFnStdDev: case kFnCount: case kFnSum:
    case kFnIntegral: case kFnWhen:
      return set({kArgSeries});
    case kFnDerivative: case kFnSmooth: case kFnLast:
      return set({kArgValue, kArgSeries});
    case kFnPeriod:
      return set({kArgValue, kArgValue, kArgValue, kArgValue, kArgSeries});
    default:
      return 0;
  }
}

const char* GetToken(const char* text, uint8_t* kind, char* tokenText) {
  *kind = kTokEnd;
  TokenWriter out(tokenText);
  if (!text) return nullptr;
  const char* p = text;
  while (*p && IsBlank(p)) p = NextChar(p);
  if (!*p) return nullptr;

  // A full-width digit or point goes into the number as its one-byte form,
  // so that the number reads as one.
  if (IsDigit(p) || ToRoman(p) == '.') {
    bool point = false;
    while (*p && (IsDigit(p) || ToRoman(p) == '.')) {
      char c = ToRoman(p);
      p = NextChar(p);
      out.Put(c);
      if (c != '.') continue;
      if (point) {
        *kind = kTokTwoPoints;
        return p;
      }
      point = true;
    }
    *kind = kTokNumber;
    return p;
  }
  if (*p == '%' || *p == '@') {
    out.Put(*p++);
    char c = *p;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!IsChannelLetter(c)) {
      // The bad character belongs to the token; the end of the text does not.
      if (*p) out.Take(p);
      *kind = kTokBadChannel;
      return p;
    }
    out.Put(c);
    ++p;
    if (*p != '.') {
      *kind = kTokName;
      return p;
    }
    out.Put(*p++);
    if (*p && IsAlpha(p)) {
      while (*p && IsAlphaNum(p)) out.Take(p);
      *kind = kTokName;
      return p;
    }
    if (*p) out.Take(p);
    *kind = kTokBadVariable;
    return p;
  }
  if (*p == '#') {
    out.Put(*p++);
    if (*p >= '0' && *p <= '9') out.Put(*p++);
    *kind = kTokName;
    return p;
  }
  if (IsAlpha(p)) {
    while (*p && IsAlphaNum(p)) out.Take(p);
    *kind = FunctionTokenType(tokenText) ? kTokFunction : kTokName;
    return p;
  }
  static const char kSingles[] = "+-*/^,()";
  static const uint8_t kKinds[] = {kTokPlus, kTokMinus, kTokTimes, kTokDivide,
                                   kTokPower, kTokComma, kTokOpen, kTokClose};
  if (const char* s = std::strchr(kSingles, *p)) {
    *kind = kKinds[s - kSingles];
    out.Put(*p++);
    return p;
  }
  out.Take(p);
  *kind = kTokIllegal;
  return p;
}

// TokenStack ---------------------------------------------------------------

void TokenStack::Push(uint8_t kind, const char* text) {
  size_t length = text ? std::strlen(text) : 0;
  if (static_cast<int>(length) + 2 > kBytes - free_) {
    overflowed_ = true;
    return;
  }
  buffer_[free_] = static_cast<char>(kind);
  if (length) std::memcpy(buffer_ + free_ + 1, text, length);
  buffer_[free_ + 1 + length] = '\0';
  free_ += static_cast<int>(length) + 2;
  ++count_;
}

int TokenStack::TopStart() const {
  // The top entry ends at free_ - 1; its kind byte follows the previous
  // entry's terminator (kinds are never 0).
  int i = free_ - 2;
  while (i > 0 && buffer_[i - 1] != '\0') --i;
  return i;
}

uint8_t TokenStack::Pop(const char** text) {
  if (count_ == 0) {
    free_ = 0;
    if (text) *text = nullptr;
    return 0;
  }
  int start = TopStart();
  if (text) *text = buffer_ + start + 1;
  uint8_t kind = static_cast<uint8_t>(buffer_[start]);
  free_ = start;
  --count_;
  return kind;
}

uint8_t TokenStack::Kind() const {
  return count_ ? static_cast<uint8_t>(buffer_[TopStart()]) : 0;
}

// FunctStack ---------------------------------------------------------------

void FunctStack::Push(int16_t functionToken) {
  if (depth_ >= kFrames) {
    overflowed_ = true;
    return;
  }
  Frame& f = frames_[depth_++];
  f = Frame{};
  f.argCount = FunctionArguments(functionToken, f.argKinds);
}

Boolean FunctStack::Pop() {
  if (!depth_) return FALSE;
  --depth_;
  return TRUE;
}

void FunctStack::PushParen() {
  if (depth_) ++frames_[depth_ - 1].parenLevel;
}

int16_t FunctStack::PopParen() {
  if (!depth_) return 0;
  Frame& f = frames_[depth_ - 1];
  if (--f.parenLevel > 0) return 0;
  int16_t result = f.argIndex != f.argCount ? 1 : f.argWrapped ? 2 : 0;
  --depth_;
  return result;
}

void FunctStack::NextArg() {
  if (!depth_) return;
  ++frames_[depth_ - 1].argIndex;
  frames_[depth_ - 1].argWrapped = 0;
}

int16_t FunctStack::ArgCount() const { return depth_ ? frames_[depth_ - 1].argIndex : 0; }

int16_t FunctStack::ArgType() const {
  if (!depth_) return 0;
  const Frame& f = frames_[depth_ - 1];
  if (f.argIndex < 1 || f.argIndex > f.argCount) return 0;
  return f.argKinds[f.argIndex - 1];
}

void FunctStack::ArgSubExp() {
  if (depth_) frames_[depth_ - 1].argWrapped = 1;
}

Boolean FunctStack::IsArgSubExp() const {
  return depth_ && frames_[depth_ - 1].argWrapped ? TRUE : FALSE;
}

Boolean FunctStack::ArgParenLevel() const {
  return depth_ && frames_[depth_ - 1].parenLevel == 1 ? TRUE : FALSE;
}
