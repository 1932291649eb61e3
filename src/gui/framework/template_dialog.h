// A QDialog laid out from a dialog template: every control at the
// template's position (pixels), named by its id so helpers can find it.
#pragma once

#include <QDialog>
#include <functional>

#include "shell/dialog_template.h"

class TemplateDialog : public QDialog {
  Q_OBJECT
 public:
  // `textFor` may rewrite each control's text before it is shown (alerts
  // substitute their placeholders there). Push buttons close the dialog
  // with their id as result.
  TemplateDialog(const DialogTemplate& tpl, QWidget* parent,
                 const std::function<std::string(const std::string&)>& textFor = {});

  QWidget* Item(int id) const;

  // Escape is the cancel command (2), as in every dialog of the program.
  void reject() override { done(2); }

 private:
  QWidget* MakeItem(const DialogItemTemplate& item, const std::string& text);
};

QFont TemplateFont(const DialogTemplate& tpl);
