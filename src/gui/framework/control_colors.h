// The program's colours for standard controls: edit fields black on the
// panel light colour, lists and scroll bars on the light brush, buttons,
// static texts, message boxes and dialogs on the panel colour.
#pragma once

class QWidget;

enum class ControlColorKind { kMessageBox, kEdit, kListBox, kButton, kDialog, kScrollBar, kStatic };

void ProcessWM_CTLCOLOR(QWidget* w, ControlColorKind kind);
