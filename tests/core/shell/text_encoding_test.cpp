#include <gtest/gtest.h>

#include "shell/text_encoding.h"

TEST(TextEncoding, RoundTripsEveryByte) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  auto back = Utf8ToCp1252(Cp1252ToUtf8(all), true);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, all);
}

TEST(TextEncoding, MapsTheHighControlsAndRefusesTheRest) {
  EXPECT_EQ(Cp1252ToUtf8("\x80"), "€");
  EXPECT_EQ(*Utf8ToCp1252("Señal €"), "Se\xF1" "al \x80");
  EXPECT_FALSE(Utf8ToCp1252("π", true).has_value());
  EXPECT_EQ(*Utf8ToCp1252("π"), "?");
  EXPECT_EQ(*Utf8ToCp1252("\xE2\x82"), "??");  // each byte of a broken sequence
}

TEST(TextEncoding, OverlongFormsAreMalformed) {
  struct Case {
    const char* utf8;
    const char* lax;  // what a lenient conversion gives
  };
  const Case cases[] = {
      {"\xC1\x81", "??"},              // 'A' in two bytes
      {"a\xC0\x80" "b", "a??b"},       // NUL in two bytes
      {"\xE0\x80\xAF", "???"},         // '/' in three bytes
      {"\xE0\x83\xA9", "???"},         // '\xE9' in three bytes
      {"\xF0\x82\x82\xAC", "????"},    // the euro sign in four bytes
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(Utf8ToCp1252(c.utf8, true).has_value()) << c.lax;
    EXPECT_EQ(*Utf8ToCp1252(c.utf8), c.lax);
  }
  // The shortest forms still convert.
  EXPECT_EQ(*Utf8ToCp1252("\xC3\xA9\xE2\x82\xAC", true), "\xE9\x80");
}
