#include <gtest/gtest.h>

#include <algorithm>

#include "recording_alert_sink.h"
#include "shell/strings.h"
#include "shell/text_encoding.h"
#include "resource_ids.h"

namespace {

class Alerts : public ::testing::Test {
 protected:
  void SetUp() override { SetAlertSink(&sink); }
  void TearDown() override { SetAlertSink(nullptr); }
  bool Shows(const std::string& utf8) {
    auto want = *Utf8ToCp1252(utf8);
    const auto& t = sink.shown.back().texts;
    return std::find(t.begin(), t.end(), want) != t.end();
  }
  RecordingAlertSink sink;
};

TEST_F(Alerts, GroupAndMessage) {
  sink.answers = {2};
  EXPECT_EQ(ErrorAlert(kDlgAlertConfirm, kMsgConfirmUnplugSensor), 2);  // "Cancelar"
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(sink.shown[0].templateId, 208);
  EXPECT_TRUE(Shows("¿Está seguro que quiere desconectar este sensor?"));
}

TEST_F(Alerts, EveryFormFillsItsPlaceholders) {
  ErrorAlert(200, 212, 21203);  // a message of one group in another's frame
  EXPECT_EQ(sink.shown.back().templateId, 200);
  EXPECT_TRUE(Shows("Formato de datos de interface equivocado."));
  EXPECT_TRUE(Shows("Adaptador SCSI: "));  // ^1 left empty

  ErrorAlert(kDlgAlertNoInterface, "COM1 /dev/ttyS0", "host0");
  EXPECT_TRUE(Shows("COM1 /dev/ttyS0"));
  EXPECT_TRUE(Shows("Adaptador SCSI: host0"));

  std::string name = *Utf8ToCp1252("sntítulo.TWX");
  ErrorAlert(kDlgAlertSaveChanges, name.c_str());
  EXPECT_TRUE(Shows("¿Guardar los cambios en el documento de experimento \"sntítulo.TWX\"?"));

  ErrorAlert(206, 20601, 2, 0, -1);
  EXPECT_EQ(sink.shown.back().params[1], GetIndString(0, 2));
  EXPECT_TRUE(sink.shown.back().params[2].empty());
}

TEST_F(Alerts, FileErrorReasons) {
  FileErrorAlert(kMsgOpenDocumentFailed, 2);
  EXPECT_EQ(sink.beeps, 1);
  EXPECT_TRUE(Shows("Falló al abrir un documento de experimento."));
  EXPECT_TRUE(Shows("No se encontró el archivo"));
  FileErrorAlert(kMsgReadDocumentFailed, 14);  // no string for 14: empty reason
  EXPECT_TRUE(sink.shown.back().params[1].empty());
  FileErrorAlert(kMsgWriteDocumentFailed, kMsgWriteCountMismatch);
  EXPECT_TRUE(Shows("Number of bytes written does not match expected value"));
}

TEST_F(Alerts, MissingTemplatesAndNoSinkGiveTwo) {
  for (int16_t g : {197, 198, 199, 210, 213, 999}) EXPECT_EQ(ErrorAlert(g, 1), 2) << g;
  EXPECT_TRUE(sink.shown.empty());
  SetAlertSink(nullptr);
  EXPECT_EQ(ErrorAlert(kDlgAlertGeneral, kMsgBadInterfaceData), 2);
}

TEST_F(Alerts, EveryAlertTemplateIsBuiltIn) {
  for (int id : {200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 211, 212, 214, 215, 216, 301,
                 302, 304, 305, 306, 307, 308, 309}) {
    DialogTemplate t;
    ASSERT_TRUE(LoadDialogTemplate(id, t)) << id;
    // Every alert can be closed: it has at least one push button.
    EXPECT_TRUE(std::any_of(t.items.begin(), t.items.end(),
                            [](const auto& i) { return i.classCode == kClassButton; }))
        << id;
  }
}

TEST(Substitution, Table) {
  AlertParams p = {"uno", "", "tres", std::string(300, 'x')};
  const struct { const char* in; bool found; const char* out; } cases[] = {
      {"^0", true, "uno"},
      {"a ^0 b ^2 c", true, "a uno b tres c"},
      {"^1", true, ""},          // an empty parameter leaves nothing
      {"sin marcas", false, ""},
      {"", false, ""},
      {"chi^x", false, ""},      // only ^0..^3 are placeholders
      {"fin^", false, ""},
  };
  for (const auto& c : cases) {
    std::string out = "unchanged";
    EXPECT_EQ(stringSubstitutionFilter(c.in, p, out), c.found) << c.in;
    EXPECT_EQ(out, c.found ? c.out : "unchanged") << c.in;
  }
  std::string out;
  ASSERT_TRUE(stringSubstitutionFilter("^3", p, out));
  EXPECT_EQ(out.size(), 255u);  // a parameter is cut at 255 characters
}

}  // namespace
