#include <gtest/gtest.h>

#include "shell/text_encoding.h"

namespace {

// Bytes 0x80 to 0xFF as Windows-1252 defines them, written out as their
// characters. The five bytes it leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) stand for the C1 control of the same value; 0xA0 is the no-break
// space and 0xAD the soft hyphen.
const char* const kUpperHalf[128] = {
    "€", "\u0081", "‚", "ƒ", "„", "…", "†", "‡", "ˆ", "‰", "Š", "‹", "Œ", "\u008D", "Ž", "\u008F",
    "\u0090", "‘", "’", "“", "”", "•", "–", "—", "˜", "™", "š", "›", "œ", "\u009D", "ž", "Ÿ",
    "\u00A0", "¡", "¢", "£", "¤", "¥", "¦", "§", "¨", "©", "ª", "«", "¬", "\u00AD", "®", "¯",
    "°", "±", "²", "³", "´", "µ", "¶", "·", "¸", "¹", "º", "»", "¼", "½", "¾", "¿",
    "À", "Á", "Â", "Ã", "Ä", "Å", "Æ", "Ç", "È", "É", "Ê", "Ë", "Ì", "Í", "Î", "Ï",
    "Ð", "Ñ", "Ò", "Ó", "Ô", "Õ", "Ö", "×", "Ø", "Ù", "Ú", "Û", "Ü", "Ý", "Þ", "ß",
    "à", "á", "â", "ã", "ä", "å", "æ", "ç", "è", "é", "ê", "ë", "ì", "í", "î", "ï",
    "ð", "ñ", "ò", "ó", "ô", "õ", "ö", "÷", "ø", "ù", "ú", "û", "ü", "ý", "þ", "ÿ",
};

// The code point of one UTF-8 character of two or three bytes.
char32_t Decode(const std::string& s) {
  auto b = [&](size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[i])); };
  if (s.size() == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
  return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
}

TEST(TextEncoding, EveryByteHasItsWindows1252CodePoint) {
  for (int byte = 0; byte < 0x80; ++byte)
    EXPECT_EQ(Cp1252ToCodePoint(static_cast<unsigned char>(byte)), static_cast<char32_t>(byte)) << byte;
  for (int i = 0; i < 128; ++i) {
    auto byte = static_cast<unsigned char>(0x80 + i);
    std::string utf8 = kUpperHalf[i];
    EXPECT_EQ(Cp1252ToCodePoint(byte), Decode(utf8)) << std::hex << int(byte);
    EXPECT_EQ(Cp1252ToUtf8(std::string(1, static_cast<char>(byte))), utf8) << std::hex << int(byte);
    auto back = Utf8ToCp1252(utf8, true);
    ASSERT_TRUE(back.has_value()) << std::hex << int(byte);
    EXPECT_EQ(*back, std::string(1, static_cast<char>(byte))) << std::hex << int(byte);
  }
}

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

}  // namespace
