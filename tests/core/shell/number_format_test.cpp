#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <string>

#include "shell/number_format.h"

namespace {

std::string Fmt(double v, int16_t decimals, bool exponent) {
  char out[kNumberTextSize];
  FloatToString(v, decimals, out, exponent);
  return out;
}

struct FloatCase {
  double value;
  int16_t decimals;
  bool exponent;
  const char* text;
};

TEST(FloatToString, Table) {
  const FloatCase cases[] = {
      {3.14159, 2, false, "3.14"},
      {0.0005, 2, false, "0.00"},
      {0.0005, 2, true, "5.0000e-4"},
      {12345678, 2, true, "12.3457e6"},
      {-2.5, 0, false, "-3"},           // half up on the magnitude
      {0.999, 2, false, "1.00"},
      {0, 3, true, "0.000"},            // zero never gets an exponent
      {1e-20, 2, true, "0.00"},         // exponent below -15 collapses to zero
      {2e-16, 2, true, "0.00"},         // -16 is the first exponent cut to zero
      {2e-15, 2, true, "2.0000e-15"},   // -15 still prints
      {3.4028235e37, 2, false, "INF"},
      {3.4028235e37, 0, true, "INF"},
      {-3.4028235e37, 5, false, "-INF"},
      {1e300, 1, true, "INF"},
      {1234567, 1, true, "1234567.0"},  // seven digits still print plainly
      {9.9996, 3, false, "10.000"},     // rounding carries into a new digit
      {99999999, 1, true, "10.0000e7"}, // the carry lands in the exponent
      {0.001, 3, true, "0.001"},        // 0.001 itself needs no exponent
      {0.00012345, 1, true, "1.2345e-4"},
      {123.456, 0, false, "123"},
      {-0.25, 1, false, "-0.3"},
      {42, 0, false, "42"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Fmt(c.value, c.decimals, c.exponent), c.text)
        << c.value << " decimals " << c.decimals << " exp " << c.exponent;
}

TEST(FloatToString, NeverOverrunsItsBuffer) {
  // Huge decimal counts are capped; the text stays within kNumberTextSize.
  char out[kNumberTextSize + 8];
  std::memset(out, 'x', sizeof out);
  FloatToString(-1234567.0, 32767, out, false);
  EXPECT_LT(std::strlen(out), static_cast<size_t>(kNumberTextSize));
  // The widest text: every integer digit just below the infinity limit.
  FloatToString(-3.0e37, 32767, out, false);
  EXPECT_LT(std::strlen(out), static_cast<size_t>(kNumberTextSize));
  EXPECT_EQ(std::string(out).substr(0, 4), "-300");
  EXPECT_EQ(Fmt(1.5, -3, false), "2");
}

TEST(NumToString, AllForms) {
  char out[24];
  NumToString(static_cast<int16_t>(-32768), out);
  EXPECT_STREQ(out, "-32768");
  NumToString(static_cast<int32_t>(INT32_MIN), out);
  EXPECT_STREQ(out, "-2147483648");
  NumToString(static_cast<uint32_t>(4294967295u), out);
  EXPECT_STREQ(out, "4294967295");
  NumToString(0, out);
  EXPECT_STREQ(out, "0");
}

TEST(ComputePrecision, Table) {
  const std::pair<double, int> cases[] = {
      {5, 1}, {0.5, 2}, {0.05, 3}, {1e-20, 16}, {0, 1}, {-5, 1},
      {1e39, 1}, {100, 1}, {9.99, 1}, {0.0999, 3}, {1e300, 1},
      {10, 1}, {50, 1}, {99.9, 1},  // already within 10 to 100
      {5e-14, 15}, {5e-15, 16}, {5e-30, 16}};
  for (auto [range, decimals] : cases) EXPECT_EQ(ComputePrecision(range), decimals) << range;
}

TEST(StringToDouble, ReadsLikeStrtodWithoutLocale) {
  const std::pair<const char*, double> cases[] = {
      {"  3.5", 3.5}, {"-2e3xyz", -2000}, {"+.25", 0.25}, {"abc", 0.0}, {"", 0.0},
      {"1e", 1.0},     // a dangling exponent is not read
      {"5.", 5.0},     {"1,5", 1.0}, {"inf", 0.0}, {"0x10", 0.0},
      {"1e400", HUGE_VAL}, {"-1e400", -HUGE_VAL}, {"1e-400", 0.0}, {"-", 0.0}, {".", 0.0}};
  for (auto [text, value] : cases) {
    std::string copy = text;
    EXPECT_EQ(StringToDouble(copy.data()), value) << text;
  }
}

TEST(StringToDouble, IgnoresACommaLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  std::string saved = old ? old : "C";
  if (!std::setlocale(LC_NUMERIC, "es_ES.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
    GTEST_SKIP() << "no comma locale installed";
  char text[] = "2.75";
  EXPECT_EQ(StringToDouble(text), 2.75);
  std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
