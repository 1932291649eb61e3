// The sensor chooser and the per-channel dialogs opened from the setup
// window: calibration (analog), generic parameters, motion sensor and
// rotational sensor (digital).
#pragma once

#include "shell/boolean.h"

class QWidget;

// Dialog 145 for record `index`; TRUE when the user confirmed a choice.
Boolean PickSensor(int index, QWidget* owner = nullptr);

// The dialog of the sensor on record `index`; with `viewOnly` (recorded
// runs exist) a notice comes first and nothing can be changed. TRUE for
// "Aceptar".
Boolean OpenChannelDialog(int index, Boolean viewOnly, QWidget* owner = nullptr);

// Tests: the dialog being shown, or nullptr.
QWidget* OpenChannelDialogWindow();
