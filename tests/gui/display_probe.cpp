#include "display_probe.h"

#include <QMdiSubWindow>
#include <QRect>

#include "data/data_cache.h"
#include "gui/displays/digits_window.h"
#include "gui/displays/display_window.h"
#include "setup/ch_setup.h"
#include "shell/text_encoding.h"

DisplayWindow* NewDigitsFromMenu() { return NewMenuDisplay(13201); }
int DisplayMenuId(DisplayWindow* d) { return d ? d->GetMenuItem() : 0; }
std::string DisplayTitle(DisplayWindow* d) { return d ? Cp1252ToUtf8(d->Title()) : std::string(); }
QWidget* DisplayFrame(DisplayWindow* d) { return d ? d->Frame() : nullptr; }
QWidget* DisplayClient(DisplayWindow* d) { return d ? d->Client() : nullptr; }

int DisplayCount() {
  int n = 0;
  for (Display* d = gDisplayList; d; d = d->GetNext()) ++n;
  return n;
}

DisplayWindow* FirstDisplay() { return dynamic_cast<DisplayWindow*>(gDisplayList); }
void DeleteDisplay(DisplayWindow* d) { delete d; }

DigitsState GetDigits(DisplayWindow* d) {
  DigitsState s;
  auto* g = dynamic_cast<Digits*>(d);
  if (!g) return s;
  const DigitsModel& m = g->Model();
  s = {m.dataType, m.integerDigits, m.decimalDigits, m.alarmOn != FALSE, m.alarmValue, m.shownValue, g->drawInterval};
  return s;
}

void SetDigits(DisplayWindow* d, const DigitsState& s) {
  auto* g = dynamic_cast<Digits*>(d);
  if (!g) return;
  DigitsModel& m = g->Model();
  m.dataType = s.dataType;
  m.integerDigits = s.integerDigits;
  m.decimalDigits = s.decimalDigits;
  m.alarmOn = s.alarmOn ? TRUE : FALSE;
  m.alarmValue = s.alarmValue;
  g->drawInterval = m.DrawInterval();
  g->Reset(FALSE);
}

QRect DigitsBox(DisplayWindow* d) {
  auto* g = dynamic_cast<Digits*>(d);
  if (!g) return {};
  const Rect& r = g->DigitRect();
  return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
}

std::string DigitsText(DisplayWindow* d) {
  auto* g = dynamic_cast<Digits*>(d);
  return g ? g->ShownText() : std::string();
}

int FirstInputChannel(DisplayWindow* d) { return d && d->Inputs()[0].channel ? d->Inputs()[0].channel->channelIndex : -1; }
int InputType(DisplayWindow* d, int i) { return d ? d->Inputs()[i].type : -1; }
int16_t ChannelInputType() { return kSourceChannel; }
std::string FirstInputName(DisplayWindow* d) { return d ? Cp1252ToUtf8(d->Inputs()[0].name) : std::string(); }

std::vector<std::string> RunsChosenFor(DisplayWindow* d, int count) {
  std::vector<std::string> names;
  if (!d) return names;
  InputRec in = d->Inputs()[0];
  d->RunsFor(in, count);
  for (DataCache* run : in.runs)
    if (run) names.push_back(Cp1252ToUtf8(run->DataSetName()));
  return names;
}

void DrawValue(DisplayWindow* d, double value) {
  if (!d) return;
  DisplayValue v{0, 0, value, 0.0};
  d->Draw(&d->Inputs()[0], &v);
}

namespace {
// A display kind the program does not have, made purely from its data.
class ProbeDisplay : public DisplayWindow {
 public:
  ProbeDisplay(int16_t type, const InputRec* inputs) : DisplayWindow(type, inputs, 302) {}
  void Prime(const SampleState*) override {}
  void Reset(Boolean) override {}
  void Draw(InputRec*, DisplayValue*) override {}
};
}  // namespace

void RegisterProbeKind(int16_t command, int16_t docType, int16_t dropIcon, bool onePerInput,
                       bool channelAsIs) {
  RegisterDisplayKind({.command = command,
                       .docType = docType,
                       .dropIcon = dropIcon,
                       .onePerInput = onePerInput,
                       .takesChannelAsIs = channelAsIs,
                       .make = [docType](const InputRec* in) -> DisplayWindow* {
                         return new ProbeDisplay(docType, in);
                       }});
}

int DisplayWindowType(DisplayWindow* d) { return d ? d->WindowType() : 0; }

void RegisterFailingDisplayKind(int16_t command, int16_t docType) {
  RegisterDisplayKind({.command = command,
                       .docType = docType,
                       .make = [](const InputRec*) -> DisplayWindow* { return nullptr; }});
}
