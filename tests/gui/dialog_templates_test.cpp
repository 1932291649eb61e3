// Every built-in dialog template, as the dialogs draw it: each dialog icon
// names an icon.
#include <QtTest>

#include "shell/dialog_template.h"

namespace {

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
};

QTEST_MAIN(DialogTemplatesTest)
#include "dialog_templates_test.moc"
