// The sampling options (dialog 135) with its channel-condition (146) and
// time/samples (147) sub-dialogs.
#pragma once

#include <cstdint>

#include "shell/boolean.h"

class QWidget;

// TRUE when the user confirmed; with `viewOnly` (recorded runs exist) a
// notice comes first and nothing can be changed.
Boolean GetSamplingOptions(Boolean viewOnly, QWidget* owner = nullptr);

// The sub-dialogs: TRUE with the chosen values when confirmed.
Boolean ChanCondFilter(bool stop, int16_t& channel, double& value, int16_t& slope, QWidget* owner);
Boolean TimeCondFilter(bool samples, double& value, QWidget* owner);
