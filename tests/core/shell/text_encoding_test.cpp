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
