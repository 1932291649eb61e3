#include "shell/number_format.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "shell/chars.h"
#include "shell/strings.h"
#include "resource_ids.h"

#include <string>

namespace {

// Decimals are capped so that the text always fits kNumberTextSize.
constexpr int kMaxDecimals = 30;

void CopyText(char* out, const std::string& s) {
  size_t n = std::min<size_t>(s.size(), kNumberTextSize - 1);
  std::memcpy(out, s.data(), n);
  out[n] = '\0';
}

char* PutUnsigned(char* p, uint64_t v) {
  char buf[24];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  while (n) *p++ = buf[--n];
  *p = '\0';
  return p;
}

void PutSigned(char* out, int64_t v) {
  char* p = out;
  uint64_t mag = static_cast<uint64_t>(v);
  if (v < 0) {
    *p++ = '-';
    mag = 0 - mag;
  }
  PutUnsigned(p, mag);
}

}  // namespace

void FloatToString(double value, int16_t decimals, char* out, bool allowExponent) {
  if (std::isnan(value)) value = 0.0;
  if (value >= kInfinityThreshold) return CopyText(out, LoadResourceString(kMsgInfinity));
  if (value <= -kInfinityThreshold) return CopyText(out, LoadResourceString(kMsgMinusInfinity));
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxDecimals) decimals = kMaxDecimals;

  char* p = out;
  if (value < 0) {
    *p++ = '-';
    value = -value;
  }
  int e = 0;
  if (allowExponent && value != 0 && value < 0.001) {
    while (std::floor(value) == 0 && e >= -16) {
      value *= 10;
      --e;
    }
    if (e < -15) {
      value = 0;
      e = 0;
    } else {
      decimals = 4;
    }
  }
  int n = 0;
  while (value >= 10) {
    value *= 0.1;
    ++n;
  }
  if (allowExponent && n > 6) {
    e = n - 1;
    n = 1;
    decimals = 4;
  }
  value += 0.5 * std::pow(10.0, -(n + decimals));
  if (value >= 10) {
    value *= 0.1;
    if (e != 0) ++e; else ++n;
  }
  // With n > 0 the leading digits were scaled below 10: put them back.
  // Digits come one at a time from the mantissa in [0, 10).
  for (int i = 0; i <= n; ++i) {
    int digit = static_cast<int>(value);
    if (digit > 9) digit = 9;
    if (digit < 0) digit = 0;
    *p++ = static_cast<char>('0' + digit);
    value = (value - digit) * 10;
  }
  if (decimals != 0) {
    *p++ = '.';
    for (int i = 0; i < decimals; ++i) {
      int digit = static_cast<int>(value);
      if (digit > 9) digit = 9;
      if (digit < 0) digit = 0;
      *p++ = static_cast<char>('0' + digit);
      value = (value - digit) * 10;
    }
  }
  if (e != 0) {
    *p++ = 'e';
    PutSigned(p, e);
    return;
  }
  *p = '\0';
}

void NumToString(int16_t value, char* out) { PutSigned(out, value); }
void NumToString(int32_t value, char* out) { PutSigned(out, value); }
void NumToString(uint32_t value, char* out) { PutUnsigned(out, value); }
void NumToString(int64_t value, char* out) { PutSigned(out, value); }

int16_t ComputePrecision(double range) {
  if (std::isnan(range) || range < 0) range = 1.0;
  if (range > kSaturation) range = kSaturation;
  if (range == 0) return 1;
  int k = 0;
  while (range >= 100) {
    range *= 0.1;
    if (++k > 15) range = 1.0;
  }
  while (range < 10) {
    range *= 10;
    if (--k < -15) break;
  }
  return static_cast<int16_t>(k >= 0 ? 1 : -k);
}

// The decimal syntax that strtod reads (blanks, sign, digits, ".", exponent),
// scanned by hand and converted with from_chars so that no locale can turn
// the decimal point into a comma. Infinity, NaN and hex forms are not numbers.
double StringToDouble(char* text) {
  double value = 0.0;
  ReadNumber(text, value);
  return value;
}

bool ReadNumber(char* text, double& out) {
  out = 0.0;
  RomanizeString(text);
  const char* p = text;
  while (IsBlank(p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  const char* digits = p;
  size_t mantissa = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) ++p, ++mantissa;
  if (*p == '.') {
    ++p;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p, ++mantissa;
  }
  if (mantissa == 0) return false;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (std::isdigit(static_cast<unsigned char>(*q))) {
      while (std::isdigit(static_cast<unsigned char>(*q))) ++q;
      p = q;
    }
  }
  double value = 0.0;
  auto [end, ec] = std::from_chars(digits, p, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // strtod's answer: overflow is infinite, underflow is zero.
    bool tiny = false;
    for (const char* e = digits; e < p; ++e)
      if (*e == 'e' || *e == 'E') tiny = e[1] == '-';
    value = tiny ? 0.0 : HUGE_VAL;
  }
  out = negative ? -value : value;
  return true;
}
