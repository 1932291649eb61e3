#include <gtest/gtest.h>

#include <vector>

#include "shell/dialog_template.h"
#include "shell/resources.h"
#include "shell/text_encoding.h"
#include "resource_ids.h"

namespace {

TEST(DialogTemplate, ReadsTheBuiltInRecords) {
  DialogTemplate t;
  ASSERT_TRUE(LoadDialogTemplate(kDlgAlertSaveChanges, t));
  EXPECT_EQ(t.itemCount, t.items.size());
  EXPECT_TRUE(t.style & kStyleSetFont);
  EXPECT_EQ(t.faceName, "Arial");
  EXPECT_EQ(t.caption, "Tarnwick");
  EXPECT_EQ(t.menuId, -1);
  // icon (static with a resource number), message, three buttons
  ASSERT_EQ(t.items.size(), 5u);
  EXPECT_EQ(t.items[0].classCode, kClassStatic);
  EXPECT_EQ(t.items[0].resourceId, 32513);
  EXPECT_EQ(Cp1252ToUtf8(t.items[1].text),
            "¿Guardar los cambios en el documento de experimento \"^0\"?");
  EXPECT_EQ(t.items[4].id, 3);
  EXPECT_EQ(Cp1252ToUtf8(t.items[4].text), "No Guardar");
  EXPECT_TRUE(t.items[4].style & kStyleChild);
  EXPECT_TRUE(t.items[4].style & kStyleVisible);
  EXPECT_EQ(t.items[4].style & 0xF, 1u);  // the default button
}

TEST(DialogTemplate, NamedClassesAndMissingTemplates) {
  DialogTemplate t;
  ASSERT_TRUE(LoadDialogTemplate(kDlgProgress, t));
  EXPECT_EQ(t.items[1].classCode, 0);
  EXPECT_EQ(t.items[1].className, "Dialog Picture");
  EXPECT_FALSE(LoadDialogTemplate(4242, t));
}

TEST(DialogTemplate, EveryTruncationIsRefused) {
  auto bytes = FindResourceBlob("DIALOG", 200);
  ASSERT_FALSE(bytes.empty());
  DialogTemplate t;
  ASSERT_TRUE(ReadDialogTemplate(bytes, t));
  for (size_t n = 0; n < bytes.size(); ++n)
    EXPECT_FALSE(ReadDialogTemplate(bytes.first(n), t)) << "cut at " << n;
}

TEST(DialogTemplate, HandMadeBytes) {
  // style DS_SETFONT, 1 item, rect (1,2,3,4), menu #520, class "Digits", caption "D",
  // font 8 "A"; item: rect, id 7, style, class 0x80, text #12801, no extra bytes.
  std::vector<uint8_t> b = {0x40, 0, 0, 0, 1, 1, 0, 2, 0, 3, 0, 4, 0, 0xFF, 0x08, 0x02,
                            'D', 'i', 'g', 'i', 't', 's', 0, 'D', 0, 8, 0, 'A', 0,
                            5, 0, 6, 0, 7, 0, 8, 0, 7, 0, 0, 0, 0, 0x50, 0x80,
                            0xFF, 0x01, 0x32, 0};
  DialogTemplate t;
  ASSERT_TRUE(ReadDialogTemplate(b, t));
  EXPECT_EQ(t.menuId, 520);
  EXPECT_EQ(t.className, "Digits");
  EXPECT_EQ(t.pointSize, 8);
  EXPECT_EQ(t.items[0].id, 7);
  EXPECT_EQ(t.items[0].style, 0x50000000u);
  EXPECT_EQ(t.items[0].resourceId, 12801);
  // An over-long unterminated text is refused.
  std::vector<uint8_t> longText = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  longText.insert(longText.end(), 400, 'x');
  longText.push_back(0);
  EXPECT_FALSE(ReadDialogTemplate(longText, t));
}

}  // namespace
