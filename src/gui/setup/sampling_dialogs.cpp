/*
 * Runs the sampling options dialog and the two smaller ones that edit a start or stop condition.
 * GetSamplingOptions edits a copy of the current options and hands it to ApplySamplingOptions only
 * after confirmation. Its radio buttons open ChanCondFilter or TimeCondFilter on top of it, and
 * both of those change their reference arguments only when they return TRUE. A cancelled inner
 * dialog therefore leaves the condition alone, and a cancelled outer one discards all the edits.
 */
#include "gui/setup/sampling_dialogs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>

#include "drivers/signal_interface.h"
#include "gui/framework/dialog_helpers.h"
#include "gui/framework/list_helpers.h"
#include "gui/app/qt_seams.h"
#include "gui/drawing/qt_text.h"
#include "gui/framework/template_dialog.h"
#include "setup/sampling.h"
#include "setup/sampling_options.h"
#include "setup/setup_globals.h"
#include "shell/alerts.h"
#include "shell/app_state.h"
#include "shell/number_format.h"
#include "shell/strings.h"
#include "resource_ids.h"

namespace {

std::unique_ptr<TemplateDialog> Make(int id, QWidget* owner) {
  DialogTemplate tpl;
  if (!LoadDialogTemplate(id, tpl)) return nullptr;
  QWidget* o = owner ? owner : AlertOwner();
  auto d = std::make_unique<TemplateDialog>(tpl, o);
  d->setObjectName(QStringLiteral("dialog%1").arg(id));
  if (o) CenterWindowInWindow(d.get(), o);
  return d;
}

// Null both for a missing item and for one of another type, so a single test covers the two cases.
template <typename T>
T* Item(QWidget* d, int id) {
  return qobject_cast<T*>(DialogItem(d, id));
}

void SetText(QWidget* d, int id, const std::string& cp1252) {
  if (auto* l = Item<QLabel>(d, id)) l->setText(ToQString(cp1252));
  else if (auto* e = Item<QLineEdit>(d, id)) e->setText(ToQString(cp1252));
}

bool Number(QWidget* d, int id, double& out) {
  auto* e = Item<QLineEdit>(d, id);
  if (!e) return false;
  std::string t = FromQString(e->text());
  return ReadNumber(t.data(), out);
}

std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%0.*f", decimals, v);
  return buf;
}

// Digital channels come first: with four of them, channel 3 is digital and channel 4 is not.
// Without a box no channel counts as digital.
bool IsDigitalChannel(int16_t channel) {
  return gSignalInterface && channel < gSignalInterface->NumDigital();
}

using Condition = SamplingCondition;

}  // namespace

// Edits the condition on one channel. `channel`, `value` and `slope` are both the starting values
// and the result.
Boolean ChanCondFilter(bool stop, int16_t& channel, double& value, int16_t& slope, QWidget* owner) {
  auto d = Make(kDlgChannelCondition, owner);
  if (!d) return FALSE;
  if (stop) SetText(d.get(), kCtlConditionPrompt, LoadResourceString(kMsgChooseStopCondition));
  // A channel the box has no picture for cannot be chosen.
  int16_t chosen = channel;
  for (int16_t c = 0; c < 8; ++c) {
    bool present = gSignalInterface && gSignalInterface->GetIconID(static_cast<uint8_t>(c)) != 0;
    if (auto* b = Item<QAbstractButton>(d.get(), 14603 + c)) b->setEnabled(present);
    // Falls back to channel 4, even when that one has no picture either; then its button is
    // checked but disabled.
    if (c == chosen && !present) chosen = 4;
  }
  if (auto* b = Item<QAbstractButton>(d.get(), 14603 + chosen)) b->setChecked(true);
  SetText(d.get(), kCtlConditionLevel, Fixed(value, 2));
  auto* states = Item<QListWidget>(d.get(), kCtlConditionStates);
  auto* slopes = Item<QListWidget>(d.get(), kCtlConditionSlopes);
  AppendSimpleListItem(states, LoadResourceString(kMsgGateUnblocked), 1);  // "Alto (puerta no bloqueada)"
  AppendSimpleListItem(states, LoadResourceString(kMsgGateBlocked), 0);  // "Bajo (puerta bloqueada)"
  // A digital state is stored as a level: zero or below selects the low row, anything higher the
  // high row.
  SelectSimpleListItem(states, value <= 0 ? 1 : 0, true);
  AppendSimpleListItem(slopes, LoadResourceString(kMsgSlopeRising), 1);
  AppendSimpleListItem(slopes, LoadResourceString(kMsgSlopeFalling), 0);
  SelectSimpleListItem(slopes, slope == 0 ? 1 : 0, true);
  bool boxHasDigital = gSignalInterface && gSignalInterface->NumDigital() > 0;
  // A digital channel offers a list of two states, an analog one a level and a slope. Runs once
  // for the initial channel and again on each click.
  auto layout = [&](int16_t c) {
    bool digital = IsDigitalChannel(c);
    for (int id : {kCtlConditionStates, kCtlConditionStatesLabel}) (digital && boxHasDigital ? ShowDItem : HideDItem)(d.get(), id);
    for (int id : {kCtlConditionLevel, kCtlConditionLevelLabel, kCtlConditionLevelUnits,
                   kCtlConditionSlopes}) (digital ? HideDItem : ShowDItem)(d.get(), id);
    if (!digital)
      if (auto* e = Item<QLineEdit>(d.get(), kCtlConditionLevel)) {
        e->setFocus();
        e->selectAll();
      }
  };
  for (int16_t c = 0; c < 8; ++c)
    if (auto* b = Item<QAbstractButton>(d.get(), 14603 + c))
      QObject::connect(b, &QAbstractButton::clicked, [&, c] {
        chosen = c;
        layout(c);
      });
  layout(chosen);
  if (d->exec() != 1) return FALSE;
  channel = chosen;
  if (IsDigitalChannel(chosen)) {
    int first = 0, count = 0;
    GetSimpleListSelection(states, first, count);
    // Row 1 is the low state, stored as 0.0; the high state becomes 5.0, and both select the same
    // row when reopened. The slope is left as it was.
    value = count && first == 1 ? 0.0 : 5.0;
  } else {
    double level = value;
    Number(d.get(), kCtlConditionLevel, level);
    // Levels stay within ten volts either way: a typed 12 becomes 10.
    value = std::clamp(level, -10.0, 10.0);
    int first = 0, count = 0;
    GetSimpleListSelection(slopes, first, count);
    // Row 1 is the falling slope. No selection counts as rising.
    slope = count && first == 1 ? 0 : 1;
  }
  return TRUE;
}

Boolean TimeCondFilter(bool samples, double& value, QWidget* owner) {
  auto d = Make(kDlgTimeCondition, owner);
  if (!d) return FALSE;
  if (samples) SetText(d.get(), kCtlStopAfterUnits, LoadResourceString(kMsgSamplesUnit));  // "muestras"
  // A sample count is shown whole, a time with two decimals.
  SetText(d.get(), kCtlStopAfterValue, Fixed(value, samples ? 0 : 2));
  if (auto* e = Item<QLineEdit>(d.get(), kCtlStopAfterValue)) {
    e->setFocus();
    e->selectAll();
  }
  if (d->exec() != 1) return FALSE;
  double v = value;
  Number(d.get(), kCtlStopAfterValue, v);
  // Negative entries become 0 instead of being refused.
  value = v < 0 ? 0.0 : v;
  return TRUE;
}

Boolean GetSamplingOptions(Boolean viewOnly, QWidget* owner) {
  if (viewOnly && ErrorAlert(kDlgAlertDataLocked, kMsgSamplingViewOnly) == 2) return FALSE;
  auto d = Make(kDlgSampling, owner);
  if (!d) {
    ErrorAlert(kDlgAlertOutOfMemory, kMsgMemoryForDialog);
    return FALSE;
  }
  SamplingOptions options = CurrentSamplingOptions();
  // References into the copy: the handlers below edit `options` through them, so the conditions
  // need no collecting at the end.
  Condition& start = options.start;
  Condition& stop = options.stop;
  SampleState state;
  if (gSignalInterface) GetSampleState(state, *gSignalInterface);
  FastestRate fastest = FastestSamplePeriod(state, gSignalInterface);
  if (fastest.fromTiming)
    SetText(d.get(), kCtlSamplingDigitalRate, std::to_string(1000000 / fastest.period));
  else
    for (int id : {kCtlSamplingDigitalRateLabel, kCtlSamplingDigitalRate,
                   kCtlSamplingDigitalRateUnits}) HideDItem(d.get(), id);
  // Upper end of the fast scale, so a rate faster than the present sensors allow cannot be picked.
  int highest = FastPosition(fastest.period);

  auto* scale = Item<QScrollBar>(d.get(), kCtlSamplingScale);
  auto* slow = Item<QAbstractButton>(d.get(), kCtlSamplingSlow);
  auto* fast = Item<QAbstractButton>(d.get(), kCtlSamplingFast);
  auto readout = [&] {
    bool isSlow = slow->isChecked();
    SetText(d.get(), kCtlSamplingRate, std::to_string(ScaleReadout({isSlow, scale->value()})));
    SetText(d.get(), kCtlSamplingRateUnits, LoadResourceString(isSlow ? kMsgSeconds : kMsgHertz));
  };
  auto setMode = [&](bool isSlow, int position) {
    // Changing the range can move the value and fire the readout halfway. Signals stay blocked,
    // and the readout runs once at the end. It looks at the radio button, not at isSlow, so the
    // button has to be set before this is called.
    QSignalBlocker block(scale);
    if (isSlow) scale->setRange(1, kSlowestSeconds);
    else scale->setRange(0, highest);
    scale->setSingleStep(1);
    scale->setPageStep(5);
    scale->setValue(std::clamp(position, scale->minimum(), scale->maximum()));
    readout();
  };
  RateScale now = ScaleForPeriod(options.userSamplePeriod);
  (now.slow ? slow : fast)->setChecked(true);
  setMode(now.slow, now.position);
  QObject::connect(scale, &QScrollBar::valueChanged, readout);
  // Changing the mode does not convert the old rate: slow starts at its longest period, fast at
  // position 0.
  QObject::connect(slow, &QAbstractButton::clicked, [&] { setMode(true, kSlowestSeconds); });
  QObject::connect(fast, &QAbstractButton::clicked, [&] { setMode(false, 0); });

  auto* keyboard = Item<QCheckBox>(d.get(), kCtlSamplingKeyboard);
  keyboard->setChecked(options.keyboardSampling);
  SetText(d.get(), kCtlSamplingKeyboardName, options.keyboardName);
  SetText(d.get(), kCtlSamplingKeyboardUnits, options.keyboardUnits);

  // Gathers what differs between the start and the stop half, so that one set of handlers serves
  // both. firstRadio is the id of kind 0, and kinds 1 to 3 follow it.
  struct Side {
    Condition* c;
    int firstRadio, change, description;
    bool stop;
  };
  // The handlers keep references to these elements, so the array has to live until exec returns.
  Side sides[2] = {{&start, 13535, 13533, 13522, false}, {&stop, 13512, 13534, 13523, true}};
  auto describe = [&](Side& s) {
    SetText(d.get(), s.description, ConditionDescription(s.c->kind, s.c->channel, s.c->value, s.c->slope));
    bool keyboardOn = keyboard->isChecked();
    (s.c->kind && !keyboardOn ? ShowDItem : HideDItem)(d.get(), s.change);
    // The low four bits of the kind select the radio button: 0x12 checks the one for 2. Checking
    // it from code raises no clicked signal, so no inner dialog opens.
    if (auto* b = Item<QAbstractButton>(d.get(), s.firstRadio + (s.c->kind & 0x0F))) b->setChecked(true);
  };
  auto edit = [&](Side& s, int16_t kind) -> bool {
    // Edited as a copy, so a cancelled dialog cannot leave a half-changed condition.
    Condition c = *s.c;
    bool ok;
    if (kind == 1) {
      ok = ChanCondFilter(s.stop, c.channel, c.value, c.slope, d.get());
    } else {
      // Seconds and sample counts share the value field. Switching between them starts from 0, so
      // that 10 seconds does not turn into 10 samples.
      if ((c.kind & 0x0F) != kind) c.value = 0.0;
      ok = TimeCondFilter(kind == 3, c.value, d.get());
    }
    if (ok) {
      // Stores the plain kind, dropping any higher bits it had.
      c.kind = kind;
      *s.c = c;
    }
    describe(s);  // a cancelled choice puts the radio back
    return ok;
  };
  for (Side& s : sides) {
    for (int16_t kind = 0; kind < 4; ++kind)
      if (auto* b = Item<QAbstractButton>(d.get(), s.firstRadio + kind))
        QObject::connect(b, &QAbstractButton::clicked, [&, kind, b] {
          if (kind == 0) {
            s.c->kind = 0;
            s.c->value = 0.0;
            describe(s);
            return;
          }
          b->setEnabled(false);
          edit(s, kind);
          b->setEnabled(true);
        });
    if (auto* change = Item<QAbstractButton>(d.get(), s.change))
      QObject::connect(change, &QAbstractButton::clicked, [&] { edit(s, static_cast<int16_t>(s.c->kind & 0x0F)); });
  }
  // Keyboard sampling has no start or stop conditions, so their controls give way to the name and
  // units fields. The conditions stay in `options` and reappear when the box is cleared.
  auto keyboardLayout = [&] {
    bool on = keyboard->isChecked();
    for (int id : {kCtlSamplingStartGroup, kCtlSamplingStopGroup, kCtlSamplingStopNone,
                   kCtlSamplingStopChannel, kCtlSamplingStopTime, kCtlSamplingStopSamples,
                   kCtlSamplingStartNone, kCtlSamplingStartChannel, kCtlSamplingStartTime,
                   kCtlSamplingStartSamples, kCtlSamplingStartText, kCtlSamplingStopText})
      (on ? HideDItem : ShowDItem)(d.get(), id);
    for (int id : {kCtlSamplingKeyboardNameLabel, kCtlSamplingKeyboardUnitsLabel,
                   kCtlSamplingKeyboardName, kCtlSamplingKeyboardUnits}) (on ? ShowDItem : HideDItem)(d.get(), id);
    // Comes last because the change buttons depend on both the checkbox and the condition.
    for (Side& s : sides) describe(s);
  };
  QObject::connect(keyboard, &QCheckBox::toggled, keyboardLayout);
  keyboardLayout();
  if (viewOnly)
    if (auto* ok = Item<QPushButton>(d.get(), 1)) {
      ok->setEnabled(false);
      ok->setDefault(false);
      if (auto* cancel = Item<QPushButton>(d.get(), 2)) cancel->setDefault(true);
    }
  if (d->exec() != 1) return FALSE;

  // The scale and the keyboard controls are read only here, after confirmation.
  options.userSamplePeriod = PeriodForScale({slow->isChecked(), scale->value()});
  options.keyboardSampling = keyboard->isChecked();
  options.keyboardName = FromQString(Item<QLineEdit>(d.get(), kCtlSamplingKeyboardName)->text());
  options.keyboardUnits = FromQString(Item<QLineEdit>(d.get(), kCtlSamplingKeyboardUnits)->text());
  ApplySamplingOptions(options);
  return TRUE;
}
