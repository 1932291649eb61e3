// Every built-in dialog template, as the dialogs draw it: each dialog icon
// names an icon, and no separator line runs through another control.
#include <QtTest>

#include "shell/dialog_template.h"

namespace {

constexpr uint32_t kGroupBox = 0x7;

std::vector<std::pair<int, DialogTemplate>> AllTemplates() {
  std::vector<std::pair<int, DialogTemplate>> out;
  for (int id = 1; id < 32768; ++id) {
    DialogTemplate tpl;
    if (LoadDialogTemplate(id, tpl)) out.emplace_back(id, std::move(tpl));
  }
  return out;
}

}  // namespace

class DialogTemplatesTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void everyDialogIconNamesAnIcon() {
    int icons = 0;
    for (const auto& [id, tpl] : AllTemplates())
      for (const DialogItemTemplate& item : tpl.items) {
        if (item.className != "Dialog Icon") continue;
        ++icons;
        // The last two digits: 0 and 1 the opener's two icons, above 10 a fixed one.
        int which = item.id % 100;
        QVERIFY2(which <= 1 || which > 10,
                 qPrintable(QString("dialog %1, icon %2 shows nothing").arg(id).arg(item.id)));
      }
    QVERIFY(icons > 0);
  }

  void noLineRunsThroughAControl() {
    int lines = 0;
    for (const auto& [id, tpl] : AllTemplates())
      for (const DialogItemTemplate& line : tpl.items) {
        if (line.className != "Dialog Line") continue;
        ++lines;
        // The line is drawn through the middle, along the longer side.
        bool across = line.cx > line.cy;
        QRect drawn = across ? QRect(line.x, line.y + line.cy / 2, line.cx, 1)
                             : QRect(line.x + line.cx / 2, line.y, 1, line.cy);
        for (const DialogItemTemplate& other : tpl.items) {
          if (&other == &line) continue;
          if (other.classCode == kClassButton && (other.style & 0xF) == kGroupBox) continue;
          QRect r(other.x, other.y, other.cx, other.cy);
          QVERIFY2(!r.intersects(drawn),
                   qPrintable(QString("dialog %1: the line crosses control %2").arg(id).arg(other.id)));
        }
      }
    QVERIFY(lines > 0);
  }
};

QTEST_MAIN(DialogTemplatesTest)
#include "dialog_templates_test.moc"
