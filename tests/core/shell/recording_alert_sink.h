// An alert sink that records what would be shown and answers from a script.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "shell/alerts.h"

struct RecordedAlert {
  int templateId;
  AlertParams params;
  std::vector<std::string> texts;  // every control text after substitution
};

class RecordingAlertSink : public AlertSink {
 public:
  std::deque<int> answers;  // button ids, first answer first; default 1
  std::vector<RecordedAlert> shown;
  int beeps = 0;

  int ShowAlert(int templateId, const DialogTemplate& tpl, const AlertParams& params) override {
    RecordedAlert r{templateId, params, {}};
    for (const auto& item : tpl.items) {
      std::string out = item.text;
      stringSubstitutionFilter(item.text, params, out);
      r.texts.push_back(out);
    }
    shown.push_back(r);
    if (answers.empty()) return 1;
    int a = answers.front();
    answers.pop_front();
    return a;
  }
  void Beep() override { ++beeps; }
};
