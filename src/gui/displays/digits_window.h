// The digits display: the latest value of one input in large digits, or
// the largest or smallest of the run, with an alarm level.
#pragma once

#include <QFontMetrics>

#include <memory>

#include "display/digits_model.h"
#include "gui/displays/display_window.h"

class Digits : public DisplayWindow {
 public:
  explicit Digits(const InputRec* inputs = nullptr);

  void Update() override;
  void Click(const PanelMessage& msg) override;
  void Configure() override;
  void Prime(const SampleState* state) override;
  void Reset(Boolean dataChanged) override;
  void Reset() override { Reset(FALSE); }
  void Draw(InputRec* input, DisplayValue* value) override;
  void SaveOwn() override;
  void OpenOwn(uint16_t tag, const std::string& text) override;

  void SetTitle();
  void InputsChosen() override { SetTitle(); }
  const DigitsModel& Model() const { return model_; }
  DigitsModel& Model() { return model_; }
  const Rect& DigitRect() const { return digitRect_; }
  // The text the digits show now.
  std::string ShownText() const;

 private:
  int TextWidth(const std::string& text) const;
  void Layout();
  void Flash();

  DigitsModel model_;
  Rect digitRect_{};
  std::unique_ptr<QFontMetrics> metrics_;
  int16_t digitHeight_ = 0;  // the digits' height above the baseline
  uint32_t lastPaint_ = 0;
  bool paintPending_ = false;  // a repaint is due at the end of the pace
  bool inverted_ = false;
};

// The shared font of the digits, made by the first digits display.
extern Font gDigitsHugeFont;

void RegisterDigitsDisplay();
