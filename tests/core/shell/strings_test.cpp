/*
 * Checks how numbered texts are looked up and in what bytes they are held. A group and index pair
 * resolves to one string number, and a number without a text gives an empty string. The stored
 * bytes are Windows-1252, so the table goes through a UTF-8 conversion while the encoding test
 * reads the raw bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/strings.h"
#include "shell/text_encoding.h"
#include "resource_ids.h"

namespace {

std::string Utf8(int16_t group, int16_t index) {
  return Cp1252ToUtf8(GetIndString(group, index));
}

// An index below 100 gives string group * 100 + index: 131 and 1 make 13101, 0 and 2 make 2. From
// 100 up the group is ignored.
TEST(GetIndString, AddressesByGroupAndIndex) {
  const struct {
    int16_t group, index;
    const char* text;
  } cases[] = {
      {160, 1, "C 1"},
      {164, 164, "La Lista de Control del Registro"},  // index >= 100 is the number itself
      {128, 59, "INF"},
      {128, 14, "sntítulo.TWX"},
      {200, 6, "El puerto de acceso serie está en uso por otro programa."},
      {200, 200, "Interface Errors"},
      {215, 215, "Serial and Parallel port error messages:"},
      {0, 2, "No se encontró el archivo"},            // file-error reasons 1..88
      {0, 14, ""},                                    // a reason with no string
      // the further file-error reasons: seven texts, 13101 on, in order
      {131, 1, "Incapaz de abrir el archivo especificado"},
      {131, 2, "Incapaz de crear el archivo expecificado"},
      {131, 3, "Incapaz de cerrar el archivo especificado"},
      {131, 4, "Number of bytes read does not match expected value"},
      {131, 5, "Number of bytes written does not match expected value"},
      {131, 6, "An error occurred during a file seek"},
      {131, 7, "No es válido el nombre de archivo al cual se especificó guardar."},
      {131, 8, ""},
      {999, 99, ""},                                  // missing strings are empty
      {151, 0, "SRB is being processed"},             // 15100
      {150, 100, ""},                                 // string 100 (none), not 15100
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8(c.group, c.index), c.text) << c.group << "/" << c.index;
  EXPECT_EQ(LoadResourceString(kMsgDeleteRunsBeforeUnplug), LoadResourceString(kMsgDeleteRunsBeforeUnplug));
}

TEST(GetIndString, TextsAreWindows1252InTheProgram) {
  // "sntítulo.TWX": the í is one byte, 0xED.
  std::string s = LoadResourceString(kMsgUntitledDocument);
  // Twelve characters in twelve bytes; in UTF-8 the í would take two and make it 13.
  ASSERT_EQ(s.size(), 12u);
  // Plain char may be signed, where 0xED would read as -19, hence the cast.
  EXPECT_EQ(static_cast<unsigned char>(s[3]), 0xED);
  char out[kMaxStringLength + 1];
  GetIndString(out, 128, 14);
  EXPECT_EQ(std::string(out), s);
}

TEST(GetIndString, EveryGroupHeadingIsPresent) {
  // With these groups above 99, passing the number twice reads string 140 itself, not 14140.
  for (int g : {140, 144, 160, 161, 164, 165, 166, 197, 200, 201, 202, 203, 205, 206, 207, 208,
                209, 211, 212, 214, 215, 216})
    EXPECT_FALSE(GetIndString(static_cast<int16_t>(g), static_cast<int16_t>(g)).empty()) << g;
}

}  // namespace
