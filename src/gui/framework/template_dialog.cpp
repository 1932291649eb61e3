/*
 * Turns a dialog template into a modal Qt dialog of fixed size. The constructor walks the
 * template's items in order, has each made into a widget, then names, colours, places and enables
 * it. The object name is the item's id in decimal, and that is the key later lookups search by. A
 * click on a push button ends the dialog with the button's id as its result.
 */
#include "gui/framework/template_dialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "gui/drawing/bitmaps.h"
#include "gui/framework/control_colors.h"
#include "gui/framework/custom_controls.h"
#include "gui/drawing/icons.h"
#include "gui/drawing/qt_text.h"
#include "shell/strings.h"

namespace {
// This is a whole value of the style's low four bits, so it is compared after masking; the two
// edit constants are single bits.
constexpr uint32_t kStaticIcon = 0x3;
constexpr uint32_t kEditMultiline = 0x4;
constexpr uint32_t kEditReadOnly = 0x800;
}  // namespace

QFont TemplateFont(const DialogTemplate& tpl) {
  QFont f(tpl.faceName.empty() ? QStringLiteral("Arial") : ToQString(tpl.faceName));
  // Template fonts are in points at the classic 96 pixels an inch.
  int points = (tpl.style & kStyleSetFont) && tpl.pointSize > 0 ? tpl.pointSize : 9;
  // Adding 36, half of 72, rounds to the nearest pixel: 8 points gives 804 / 72 = 11, where plain
  // division would give 10.
  f.setPixelSize((points * 96 + 36) / 72);
  return f;
}

TemplateDialog::TemplateDialog(const DialogTemplate& tpl, QWidget* parent,
                               const std::function<std::string(const std::string&)>& textFor)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint) {
  setWindowTitle(ToQString(tpl.caption));
  setFont(TemplateFont(tpl));
  setFixedSize(tpl.cx, tpl.cy);
  setModal(true);
  setAutoFillBackground(true);
  ProcessWM_CTLCOLOR(this, ControlColorKind::kDialog);
  // Radio buttons form a group from one marked WS_GROUP (or the first after
  // other controls) to the next: siblings alone would all exclude each other.
  QButtonGroup* radios = nullptr;
  for (const auto& item : tpl.items) {
    std::string text = item.text;
    // Standard controls given a string number show that string.
    if (item.resourceId >= 0 && item.classCode && (item.style & 0xF) != kStaticIcon)
      text = LoadResourceString(item.resourceId);
    // Runs after the string is loaded, so text from string resources is rewritten too.
    if (textFor) text = textFor(text);
    QWidget* w = MakeItem(item, text);
    if (!w) continue;
    w->setObjectName(QString::number(item.id));
    ProcessWM_CTLCOLOR(w, item.classCode == kClassEdit        ? ControlColorKind::kEdit
                          : item.classCode == kClassListBox   ? ControlColorKind::kListBox
                          : item.classCode == kClassScrollBar ? ControlColorKind::kScrollBar
                          : item.classCode == kClassButton    ? ControlColorKind::kButton
                                                              : ControlColorKind::kStatic);
    w->setGeometry(item.x, item.y, item.cx, item.cy);
    w->setVisible(item.style & kStyleVisible);
    w->setEnabled(!(item.style & kStyleDisabled));
    if (auto* radio = qobject_cast<QRadioButton*>(w)) {
      if (!radios || (item.style & kStyleGroup)) {
        radios = new QButtonGroup(this);
        radios->setExclusive(true);
      }
      radios->addButton(radio);
    } else if (item.classCode != kClassStatic || (item.style & kStyleGroup)) {
      // An edit field or push button between two radio buttons ends the group, so the next radio
      // starts a new one even without WS_GROUP. A static between them ends it only when it carries
      // that style.
      radios = nullptr;
    }
  }
}

// Searches direct children only, which keeps the inner widgets of compound controls out of the
// result. Returns nullptr when no item has the id.
QWidget* TemplateDialog::Item(int id) const {
  return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

QWidget* TemplateDialog::MakeItem(const DialogItemTemplate& item, const std::string& text) {
  uint32_t kind = item.style & 0xF;
  // Qt buttons read a single & as a shortcut marker, so "A & B" must become "A && B" to show one.
  QString qtext = ToQString(text).replace('&', "&&");
  switch (item.classCode) {
    case kClassButton: {
      if (kind == 0x2 || kind == 0x3 || kind == 0x5 || kind == 0x6) {
        auto* b = new QCheckBox(qtext, this);
        b->setTristate(kind == 0x5 || kind == 0x6);
        return b;
      }
      if (kind == 0x4 || kind == 0x9) return new QRadioButton(qtext, this);
      if (kind == 0x7) return new QGroupBox(qtext, this);
      auto* b = new QPushButton(qtext, this);
      // Buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
      // one the template did not mark as default.
      b->setAutoDefault(false);
      if (kind == 0x1) b->setDefault(true);
      // Copied because the click comes after this call, when the template behind `item` may be
      // gone.
      int id = item.id;
      connect(b, &QPushButton::clicked, this, [this, id] { done(id); });
      return b;
    }
    case kClassEdit: {
      if (item.style & kEditMultiline) {
        auto* e = new QPlainTextEdit(qtext, this);
        e->setReadOnly(item.style & kEditReadOnly);
        return e;
      }
      auto* e = new QLineEdit(qtext, this);
      e->setReadOnly(item.style & kEditReadOnly);
      return e;
    }
    case kClassStatic: {
      auto* l = new QLabel(this);
      // Here resourceId is an icon number, which is why the constructor loads no string for this
      // kind.
      if (kind == kStaticIcon) {
        l->setPixmap(IconPixmap(item.resourceId, 32));
        return l;
      }
      // Takes the undoubled text, since a label without a buddy shows & as it stands.
      l->setText(ToQString(text));
      l->setTextFormat(Qt::PlainText);
      l->setWordWrap(true);
      l->setAlignment((kind == 1 ? Qt::AlignHCenter : kind == 2 ? Qt::AlignRight : Qt::AlignLeft) |
                      Qt::AlignTop);
      return l;
    }
    case kClassListBox:
      return new QListWidget(this);
    case kClassScrollBar:
      return new QScrollBar(item.style & 1 ? Qt::Vertical : Qt::Horizontal, this);
    case kClassComboBox:
      return new QComboBox(this);
    default:
      break;
  }
  // Named classes: the custom dialog controls.
  if (item.className == "Dialog Line") return new DialogLine(this);
  if (item.className == "Dialog Picture") return new DialogPicture(this);
  if (item.className == "Dialog Icon") return new DialogIcon(item.id, this);
  if (item.className == "Picture") {
    auto* l = new QLabel(this);
    l->setPixmap(LoadResourceBitmap(item.resourceId));
    return l;
  }
  // A class name matching none of the above still gets a label, so its id can be found.
  auto* l = new QLabel(ToQString(text), this);
  l->setWordWrap(true);
  return l;
}
