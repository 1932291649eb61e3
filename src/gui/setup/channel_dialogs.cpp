/*
 * Runs the modal dialogs that choose a sensor for a channel and edit its settings.
 * OpenChannelDialog picks one of four dialog functions from the record's kind and sensor ID; each
 * fills the controls from the record, runs the dialog, and writes back only when the result is 1,
 * so cancelling leaves the record as it was. The calibration and motion dialogs also poll the
 * signal interface on a timer while they are open. Handlers capture locals by reference, which
 * works because Run blocks until the dialog has closed. A confirmed change marks the document
 * dirty.
 */
#include "gui/setup/channel_dialogs.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <cmath>
#include <cstdio>

#include "drivers/signal_interface.h"
#include "gui/framework/custom_controls.h"
#include "gui/framework/dialog_helpers.h"
#include "gui/drawing/icons.h"
#include "gui/framework/list_helpers.h"
#include "gui/app/qt_seams.h"
#include "gui/drawing/qt_text.h"
#include "gui/framework/template_dialog.h"
#include "setup/channel_rules.h"
#include "setup/sampling.h"
#include "calc/sensor_formulas.h"
#include "setup/sensor_catalogue.h"
#include "shell/alerts.h"
#include "shell/app_state.h"
#include "shell/number_format.h"
#include "shell/strings.h"
#include "resource_ids.h"

namespace {

// Set by Run for as long as a dialog is up. The QPointer turns null by itself if the widget is
// destroyed first.
QPointer<QWidget> gShown;

// The box's picture of the channel; the setup window keeps it in the
// record once a box is connected.
int ChannelIcon(const ChSetupRec& r) {
  // A picture stored in the record wins. The box is asked only when there is none, and without a
  // box the answer is 0.
  if (r.channelIcon) return r.channelIcon;
  return gSignalInterface ? gSignalInterface->GetIconID(static_cast<uint8_t>(r.channelIndex)) : 0;
}

// Fixed(2.5, 3) gives "2.500". Text beyond 63 characters is cut off instead of overrunning the
// buffer.
std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%0.*f", decimals, v);
  return buf;
}

// Tries label, line edit and button in turn. A missing item or another kind of widget is passed
// over silently, because a failed cast yields null.
void SetText(QWidget* dialog, int id, const std::string& cp1252) {
  QWidget* w = DialogItem(dialog, id);
  if (auto* l = qobject_cast<QLabel*>(w)) l->setText(ToQString(cp1252));
  else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(ToQString(cp1252));
  else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(ToQString(cp1252));
}

// The field's number, or false when it holds none.
bool Number(QWidget* dialog, int id, double& out) {
  auto* e = qobject_cast<QLineEdit*>(DialogItem(dialog, id));
  if (!e) return false;
  std::string text = FromQString(e->text());
  return ReadNumber(text.data(), out);
}

QListWidget* List(QWidget* dialog, int id) { return qobject_cast<QListWidget*>(DialogItem(dialog, id)); }

// Folds an empty selection into -1, so a result has to be checked before it is used as a row
// index.
int Selected(QListWidget* list) {
  int first = -1, count = 0;
  GetSimpleListSelection(list, first, count);
  return count ? first : -1;
}

// Loads a template dialog centred on its owner; nullptr when it cannot be made.
std::unique_ptr<TemplateDialog> Make(int id, QWidget* owner) {
  // Without an owner the dialog hangs on AlertOwner(), and centring is skipped when that is null
  // too. The object name carries the template's id, for example "dialog154" for id 154.
  DialogTemplate tpl;
  if (!LoadDialogTemplate(id, tpl)) return nullptr;
  auto d = std::make_unique<TemplateDialog>(tpl, owner ? owner : AlertOwner());
  d->setObjectName(QStringLiteral("dialog%1").arg(id));
  if (QWidget* o = owner ? owner : AlertOwner()) CenterWindowInWindow(d.get(), o);
  return d;
}

// View-only: "Aceptar" off, "Cancelar" the default.
void MakeViewOnly(TemplateDialog& d) {
  if (auto* ok = qobject_cast<QPushButton*>(d.Item(1))) {
    ok->setEnabled(false);
    ok->setDefault(false);
  }
  if (auto* cancel = qobject_cast<QPushButton*>(d.Item(2))) cancel->setDefault(true);
}

// Blocks in the dialog's own event loop and returns its result code. gShown is set only around
// exec, so it is null again by the time the caller reads the fields.
int Run(TemplateDialog& d) {
  gShown = &d;
  int r = d.exec();
  gShown = nullptr;
  return r;
}

// ---- calibration (128) ----------------------------------------------------

Boolean CalibrationDialog(ChSetupRec& r, bool viewOnly, QWidget* owner) {
  auto d = Make(kDlgAnalogCalibration, owner);
  if (!d) return FALSE;
  SetText(d.get(), kCtlAnalogSensor, r.sensorName);
  SetText(d.get(), kCtlAnalogMeasurement, r.measurementName);
  SetText(d.get(), kCtlAnalogUnits, r.units);
  SetText(d.get(), kCtlAnalogHighValue, Fixed(r.highValue, 3));
  SetText(d.get(), kCtlAnalogHighVolts, Fixed(r.highVolts, 3));
  SetText(d.get(), kCtlAnalogLowValue, Fixed(r.lowValue, 3));
  SetText(d.get(), kCtlAnalogLowVolts, Fixed(r.lowVolts, 3));
  QListWidget* gains = List(d.get(), kCtlAnalogGain);
  // With no box the highest gain is taken as 1, which leaves a single row and a disabled list.
  int maxGain = gSignalInterface ? gSignalInterface->MaxGain(static_cast<uint8_t>(r.channelIndex)) : 1;
  int16_t sensitivity = r.sensitivity;
  if (gains) {
    AppendSimpleListItem(gains, LoadResourceString(kMsgGainLow), 1);
    if (maxGain >= 10) AppendSimpleListItem(gains, LoadResourceString(kMsgGainMedium), 10);
    if (maxGain >= 100) AppendSimpleListItem(gains, LoadResourceString(kMsgGainHigh), 100);
    if (maxGain <= 1) gains->setEnabled(false);
    // Limits the stored gain to what the box offers, so the row chosen next exists. A stored 100
    // on a box that stops at 10 becomes 10 and selects row 1. The record itself is not touched
    // until the dialog is confirmed.
    sensitivity = static_cast<int16_t>(std::min<int>(sensitivity, std::max(maxGain, 1)));
    SelectSimpleListItem(gains, sensitivity >= 100 ? 2 : sensitivity >= 10 ? 1 : 0, true);
  }
  // Last good reading, shared between the timer, which sets it, and the two read buttons, which
  // copy it into a field.
  double liveVolts = 0.0;
  QTimer timer;
  timer.setInterval(333);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    // Reads at the gain selected right now, not the stored one, so changing the list affects the
    // next reading. Rows 0, 1 and 2 stand for 1, 10 and 100; no selection counts as 1.
    int sel = gains ? Selected(gains) : 0;
    int gain = sel == 2 ? 100 : sel == 1 ? 10 : 1;
    double volts = 0;
    if (!gSignalInterface || gSignalInterface->ReadOneAnalog(r.channelBit, gain, &volts) != 0) {
      DisableDItem(d.get(), kCtlAnalogReadHigh);
      DisableDItem(d.get(), kCtlAnalogReadLow);
      liveVolts = 0.0;
      // One failed reading ends polling for as long as this dialog is open, and the read buttons
      // stay disabled with it.
      timer.stop();
      return;
    }
    liveVolts = volts;
    SetText(d.get(), kCtlAnalogVolts, Fixed(volts, 3));
    double hv, hV, lv, lV;
    // While a field is empty or half typed, the volts still update but the computed value keeps
    // its last text.
    if (!Number(d.get(), kCtlAnalogHighValue, hv) || !Number(d.get(), kCtlAnalogHighVolts, hV) || !Number(d.get(), kCtlAnalogLowValue, lv) ||
        !Number(d.get(), kCtlAnalogLowVolts, lV))
      return;
    // Straight line through the low point: with 10 at 1 V and a slope of 20, a reading of 2.5 V
    // shows 10 + 1.5 * 20 = 40. It uses the fields as typed, so edits show their effect before
    // they are confirmed.
    SetText(d.get(), kCtlAnalogValue, Fixed(lv + (volts - lV) * CalibrationSlope(lV, lv, hV, hv), 3));
  });
  auto read = [&](int target) { SetText(d.get(), target, Fixed(liveVolts, 3)); };
  if (auto* b = qobject_cast<QPushButton*>(d->Item(kCtlAnalogReadHigh)))
    QObject::connect(b, &QPushButton::clicked, [&] { read(12806); });
  if (auto* b = qobject_cast<QPushButton*>(d->Item(kCtlAnalogReadLow)))
    QObject::connect(b, &QPushButton::clicked, [&] { read(12808); });
  // "Aceptar" checks the name first and keeps the dialog open on a bad one.
  if (auto* ok = qobject_cast<QPushButton*>(d->Item(1))) {
    // Drops whatever the button was connected to, so that the handler below alone decides whether
    // a click closes the dialog.
    ok->disconnect();
    QObject::connect(ok, &QPushButton::clicked, [&] {
      std::string name = FromQString(qobject_cast<QLineEdit*>(d->Item(kCtlAnalogMeasurement))->text());
      if (int16_t message = CheckMeasurementName(name.c_str())) {
        ErrorAlert(kDlgAlertGeneral, message);
        return;
      }
      d->done(1);
    });
  }
  if (viewOnly) MakeViewOnly(*d);
  // Polling runs in view-only mode too. The first reading comes a third of a second later, once
  // exec is handling events.
  timer.start();
  int result = Run(*d);
  timer.stop();
  if (result != 1) return FALSE;
  auto text = [&](int id, char* dst) {
    // Cuts the text to one byte less than the record's array, leaving room for the terminating
    // zero.
    std::string s = FromQString(qobject_cast<QLineEdit*>(d->Item(id))->text()).substr(0, kSetupText - 1);
    std::snprintf(dst, kSetupText, "%s", s.c_str());
  };
  text(12826, r.measurementName);
  text(12804, r.units);
  Number(d.get(), kCtlAnalogHighValue, r.highValue);
  Number(d.get(), kCtlAnalogHighVolts, r.highVolts);
  Number(d.get(), kCtlAnalogLowValue, r.lowValue);
  Number(d.get(), kCtlAnalogLowVolts, r.lowVolts);
  // The list items carry the gain itself, so the row number need not be translated. Without a
  // selection the old sensitivity stays.
  if (gains && Selected(gains) >= 0)
    r.sensitivity = static_cast<int16_t>(GetSimpleListItemValue(gains, Selected(gains)));
  // Derived from the four numbers above, so it has to be recomputed after they are all read back.
  // The low point goes first, volts before value in each pair.
  r.slope = CalibrationSlope(r.lowVolts, r.lowValue, r.highVolts, r.highValue);
  return TRUE;
}

// ---- generic digital parameters (129) ---------------------------------------

Boolean ParameterDialog(ChSetupRec& r, bool viewOnly, QWidget* owner) {
  auto d = Make(kDlgSensorParameters, owner);
  if (!d) return FALSE;
  SetText(d.get(), kCtlDigitalSensor, r.sensorName);
  for (int k = 0; k < kMaxParams; ++k) {
    // Each parameter owns three consecutive ids: name, value, units. Parameter 2 uses 12917, 12918
    // and 12919, and rows past numParams are hidden.
    int base = 12911 + 3 * k;
    if (k >= r.numParams) {
      for (int j = 0; j < 3; ++j) HideDItem(d.get(), base + j);
      continue;
    }
    SetText(d.get(), base, r.params[k].longName);
    SetText(d.get(), base + 1, Fixed(r.params[k].value, 3));
    SetText(d.get(), base + 2, r.params[k].units);
  }
  if (viewOnly) MakeViewOnly(*d);
  if (Run(*d) != 1) return FALSE;
  // 12912 is the value field of the first row, one past the base id used when filling.
  for (int k = 0; k < r.numParams; ++k) Number(d.get(), 12912 + 3 * k, r.params[k].value);
  return TRUE;
}

// ---- motion sensor (154) ------------------------------------------------------

Boolean MotionDialog(ChSetupRec& r, bool viewOnly, QWidget* owner) {
  auto d = Make(kDlgMotionSensor, owner);
  if (!d) return FALSE;
  std::vector<MotionRateRow> rows = MotionRateRows(CountMotionSensors());
  QListWidget* rates = List(d.get(), kCtlMotionRates);
  // List rows are added in the order of the vector, so a selected row number indexes it directly.
  // Keep both in step if rows are ever filtered or sorted.
  for (const auto& row : rows) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%3d", row.rate);
    AppendSimpleListItem(rates, buf, row.rate);
  }
  auto showDistance = [&] {
    int sel = Selected(rates);
    // The table is in millimetres and the field in metres: 1500 shows as "1.50".
    if (sel >= 0) SetText(d.get(), kCtlMotionRowDistance, Fixed(rows[sel].distanceMm * 0.001, 2));
  };
  QObject::connect(rates, &QListWidget::itemSelectionChanged, showDistance);
  SelectSimpleListItem(rates, SelectMotionRow(rows, r.params[0].value), true);
  // Called once by hand so the distance is filled in even if the selection above raised no change
  // signal.
  showDistance();
  if (auto* arrow = qobject_cast<QScrollBar*>(d->Item(kCtlMotionArrow))) {
    // The scroll bar serves as a pair of arrows: it rests at 0, and only the sign of a move
    // counts, picking the row before or after.
    arrow->setRange(-1000, 1000);
    arrow->setValue(0);
    QObject::connect(arrow, &QScrollBar::valueChanged, [&, arrow](int v) {
      if (v == 0) return;
      // At either end the clamp keeps the row: from row 0, a step back gives -1, which becomes 0.
      int sel = std::clamp(Selected(rates) + (v > 0 ? 1 : -1), 0, static_cast<int>(rows.size()) - 1);
      SelectSimpleListItem(rates, sel, true);
      // Puts the bar back to rest without calling this handler again. If it stayed off centre, the
      // sign would no longer tell which arrow was pressed.
      QSignalBlocker block(arrow);
      arrow->setValue(0);
    });
  }
  double speed = r.params[1].value;
  double lastEcho = 0.0;
  SetText(d.get(), kCtlMotionSpeedOfSound, Fixed(speed, 2));
  SetText(d.get(), kCtlMotionDistance, Fixed(r.params[2].value, 3));
  SetText(d.get(), kCtlMotionEchoDistance, "0");
  QTimer timer;
  timer.setInterval(333);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    double echo = 0;
    if (!gSignalInterface || gSignalInterface->ReadOneMotion(r.channelBit, &echo) != 0) {
      // Calibrating needs a live echo, so a failed reading disables the button and stops the
      // polling for good.
      DisableDItem(d.get(), kCtlMotionCalibrate);
      timer.stop();
      return;
    }
    lastEcho = echo;
    SetText(d.get(), kCtlMotionEchoDistance, Fixed(EchoDistance(speed, echo), 3));
  });
  if (auto* calibrate = qobject_cast<QPushButton*>(d->Item(kCtlMotionCalibrate)))
    QObject::connect(calibrate, &QPushButton::clicked, [&] {
      // Starts from the stored distance, then takes the field's number. The new speed feeds the
      // next timer tick, so the echo distance shows the effect of the calibration.
      double distance = r.params[2].value;
      Number(d.get(), kCtlMotionDistance, distance);
      speed = CalibratedSpeedOfSound(distance, lastEcho);
      SetText(d.get(), kCtlMotionSpeedOfSound, Fixed(speed, 2));
    });
  if (viewOnly) MakeViewOnly(*d);
  timer.start();
  int result = Run(*d);
  timer.stop();
  if (result != 1) return FALSE;
  Number(d.get(), kCtlMotionDistance, r.params[2].value);
  if (Selected(rates) >= 0) r.params[0].value = rows[Selected(rates)].rate;
  // 344.3789 is stored as 344.38, so reopening the dialog starts from the number the user
  // accepted.
  r.params[1].value = std::round(speed * 100.0) / 100.0;  // as shown
  // Comes after params[0] is set, because it works from the record with the new rate.
  ShareMotionRate(r);
  return TRUE;
}

// ---- rotational sensor (141) --------------------------------------------------

Boolean RotationDialog(ChSetupRec& r, bool viewOnly, QWidget* owner) {
  auto d = Make(kDlgRotationSensor, owner);
  if (!d) return FALSE;
  // params[0] holds divisions per turn; 1440 or more counts as high resolution.
  bool high = r.params[0].value >= 1440;
  auto* highButton = qobject_cast<QAbstractButton*>(d->Item(kCtlRotationHighResolution));
  auto* lowButton = qobject_cast<QAbstractButton*>(d->Item(kCtlRotationLowResolution));
  QListWidget* items = List(d.get(), kCtlRotationItems);
  // The last entry is the free-form one, and code below finds it as kLinearItems - 1. The split
  // literal stops the compiler from reading the following "a" as another hex digit of \xF1.
  static const char* const kNames[kLinearItems] = {
      "Encuadrar", "Polea Grande (Ranura)", "Polea Mediana (Ranura)", "Polea Peque\xF1" "a (Ranura)",
      "Polea Grande (O-Ring)", "Otro..."};
  for (int i = 0; i < kLinearItems; ++i) AppendSimpleListItem(items, kNames[i], i);
  // Brings the dependent controls in line with the resolution and the selected item. The fixed
  // items show their distance and divisions as labels; the last item swaps those for two editable
  // fields.
  auto refresh = [&] {
    bool hi = highButton && highButton->isChecked();
    SetText(d.get(), kCtlRotationResolution, hi ? "3.2" : "13.0");
    int sel = Selected(items);
    bool other = sel == kLinearItems - 1;
    for (int id : {kCtlRotationOtherLabel1, kCtlRotationOtherLabel2}) (other ? HideDItem : ShowDItem)(d.get(), id);
    for (int id : {kCtlRotationParam1, kCtlRotationParam2}) (other ? ShowDItem : HideDItem)(d.get(), id);
    if (!other && sel >= 0) {
      SetText(d.get(), kCtlRotationOtherLabel1, Fixed(kLinearDistances[sel], 3));
      SetText(d.get(), kCtlRotationOtherLabel2, std::to_string(LinearDivisions(hi)));
    }
  };
  if (highButton) highButton->setChecked(high);
  if (lowButton) lowButton->setChecked(!high);
  int initial = SelectLinearItem(r.params[1].value, r.params[2].value, high);
  // Selected before the handler below is connected. Otherwise opening on the last item would run
  // the reset to "1.0" and an empty field meant for a user's fresh choice.
  SelectSimpleListItem(items, initial, true);
  if (initial == kLinearItems - 1) {
    SetText(d.get(), kCtlRotationParam1, Fixed(r.params[1].value, 3));
    SetText(d.get(), kCtlRotationParam2, Fixed(r.params[2].value, 0));
  }
  QObject::connect(items, &QListWidget::itemSelectionChanged, [&] {
    if (Selected(items) == kLinearItems - 1) {
      SetText(d.get(), kCtlRotationParam1, "1.0");
      SetText(d.get(), kCtlRotationParam2, "");
    }
    refresh();
  });
  for (auto* b : {highButton, lowButton})
    if (b) QObject::connect(b, &QAbstractButton::toggled, refresh);
  refresh();
  if (viewOnly) MakeViewOnly(*d);
  if (Run(*d) != 1) return FALSE;
  bool hi = highButton && highButton->isChecked();
  // The resolution is stored for every item, while the distance and divisions come from the table
  // or from the fields.
  r.params[0].value = LinearDivisions(hi);
  int sel = Selected(items);
  if (sel >= 0 && sel < kLinearItems - 1) {
    r.params[1].value = kLinearDistances[sel];
    r.params[2].value = LinearDivisions(hi);
  } else {
    Number(d.get(), kCtlRotationParam1, r.params[1].value);
    Number(d.get(), kCtlRotationParam2, r.params[2].value);
  }
  return TRUE;
}

}  // namespace

QWidget* OpenChannelDialogWindow() { return gShown; }

Boolean OpenChannelDialog(int index, Boolean viewOnly, QWidget* owner) {
  // The index is not checked here; it has to be a valid position in gChSetup.
  ChSetupRec& r = gChSetup[index];
  // Answering the notice with 2 backs out before any dialog is built.
  if (viewOnly && ErrorAlert(kDlgAlertDataLocked, kMsgSensorViewOnly) == 2) return FALSE;
  DialogIcon::SetDialogIcons(ChannelIcon(r), r.sensorIcon);
  Boolean ok;
  // An analog channel gets calibration whatever its sensor ID. The extra test of each global ID
  // keeps a zero there from matching a record whose sensorID is also 0; everything else falls
  // through to the generic parameters.
  if (r.channelKind == kAnalogChannel) ok = CalibrationDialog(r, viewOnly, owner);
  else if (r.sensorID == gMotionSensorID && gMotionSensorID) ok = MotionDialog(r, viewOnly, owner);
  else if (r.sensorID == gRotationSensorID && gRotationSensorID) ok = RotationDialog(r, viewOnly, owner);
  else ok = ParameterDialog(r, viewOnly, owner);
  if (ok) gDocDirty = TRUE;
  return ok;
}

Boolean PickSensor(int index, QWidget* owner) {
  ChSetupRec& r = gChSetup[index];
  auto d = Make(kDlgPickSensor, owner);
  // Unlike the channel dialogs, which just return FALSE, a failure to load is reported to the user
  // here.
  if (!d) {
    ErrorAlert(kDlgAlertOutOfMemory, kMsgMemoryForDialog);
    return FALSE;
  }
  bool digital = r.channelKind == kDigitalChannel;
  SetText(d.get(), kCtlSensorListPrompt, LoadResourceString(digital ? kMsgChooseDigitalSensor : kMsgChooseAnalogSensor));
  DialogIcon::SetDialogIcons(ChannelIcon(r), 0);
  QListWidget* list = List(d.get(), kCtlSensorList);
  if (list) {
    list->setIconSize(QSize(32, 32));
    for (const CatalogueItem& it : ListCatalogue(digital ? DigitalCatalogue() : AnalogCatalogue(), digital)) {
      AppendIconListItem(list, it.icon, it.id, it.spanishName);
      // 38 pixels leaves a margin around the 32-pixel icon; 20 less than the list's width leaves
      // room at the side.
      list->item(list->count() - 1)->setSizeHint(QSize(list->width() - 20, 38));
    }
    // A double click ends the dialog with the same result as confirming it.
    QObject::connect(list, &QListWidget::itemDoubleClicked, d.get(), [&d] { d->done(1); });
  }
  if (Run(*d) != 1) return FALSE;
  // Stays 0 when the dialog is confirmed with nothing selected, and that 0 is passed on below.
  int16_t chosen = 0;
  int sel = list ? Selected(list) : -1;
  if (sel >= 0) {
    int icon = 0;
    GetIconListItemData(list, sel, icon, chosen);
  }
  // With no box to ask, four digital channels are assumed.
  PlugSensorAndCheck(index, chosen, gSignalInterface ? gSignalInterface->NumDigital() : 4);
  gDocDirty = TRUE;
  return TRUE;
}
