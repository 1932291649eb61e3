// What each box model can do, as data: the drivers, the interface search,
// the chooser and the test fakes read this one table, so a new model is a
// row here plus its protocol and simulator.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

#include "drivers/serial_link.h"
#include "drivers/signal_interface.h"

enum class BoxLink : uint8_t { Serial, Scsi, SerialOrScsi };

// The shortest base period for up to `maxStreams` streams (analog channels
// in use, plus one for any digital channel); the first step that fits wins.
struct PeriodStep {
  int16_t maxStreams;
  uint32_t periodUs;
};

struct BoxModel {
  int16_t type;                    // InterfaceType
  const char* name;                // "Heron"
  BoxLink link;
  int16_t pictureId;               // the box picture
  int16_t channelLayoutId;         // its channels' hot spots
  int16_t chooserButton;           // its radio button in the model chooser
  int16_t numAnalog, numDigital;
  std::array<PeriodStep, 4> periodSteps;  // unused steps: maxStreams INT16_MIN
  uint32_t periodBeyond;           // more streams than the last step
  uint32_t maxPeriodUs;
  std::array<int16_t, 9> maxGain;  // by channel index (0-3 digital, 4-6 A-C, 7, 8)
  std::array<int16_t, 9> iconIds;  // plug icons by channel index, 0: none
  bool hasAnalogOutput;
  double maxFunctionFrequency;
  bool hasAutoCal, hasCurrentMeasure;
  bool supportsLogging;
  int32_t maxLogStateSize;
  bool hasInBoxTrigger, hasPreTriggerData;

  // Its serial port settings (settings null: no serial link).
  SerialModelSettings serial;

  // How the start-up search treats it.
  bool leftOutWithAltCtrl;         // the SCSI probe skipped while Alt+Ctrl are held
  bool holdsOnStartFailure;        // kept when found but not started (20002, 20009)
  bool showsFailures;              // shows a failed try's message (not 20001)

  uint32_t MinSamplePeriod(int16_t streams) const;
};

// The models in the order the search tries them; rows stay where they are.
const std::deque<BoxModel>& BoxModels();
// nullptr for an unknown type.
const BoxModel* FindBoxModel(int16_t type);
// A model of another type joins the end of the table; one of a type there
// already replaces its row.
void RegisterBoxModel(const BoxModel& model);

// A SignalInterface whose capabilities come from its model's row; the
// drivers and fakes derive from it and add the wire.
class ModelInterface : public SignalInterface {
 public:
  explicit ModelInterface(int16_t modelType);
  const BoxModel& Model() const { return *model_; }

  int16_t NumAnalog() override { return model_->numAnalog; }
  int16_t NumDigital() override { return model_->numDigital; }
  uint32_t MinSamplePeriod(int16_t streams) override { return model_->MinSamplePeriod(streams); }
  uint32_t MaxSamplePeriod() override { return model_->maxPeriodUs; }
  double MaxFunctionFrequency() override { return model_->maxFunctionFrequency; }
  Boolean HasAnalogOutput() override { return model_->hasAnalogOutput ? TRUE : FALSE; }
  Boolean HasAutoCal() override { return model_->hasAutoCal ? TRUE : FALSE; }
  Boolean HasCurrentMeasure() override { return model_->hasCurrentMeasure ? TRUE : FALSE; }
  Boolean SupportsLogging() override { return model_->supportsLogging ? TRUE : FALSE; }
  int32_t MaxLogStateSize() override { return model_->maxLogStateSize; }
  int16_t MaxGain(uint8_t channel) override {
    return channel < model_->maxGain.size() ? model_->maxGain[channel] : 1;
  }
  int16_t GetIconID(uint8_t channel) override {
    return channel < model_->iconIds.size() ? model_->iconIds[channel] : 0;
  }
  Boolean HasInBoxTrigger() override { return model_->hasInBoxTrigger ? TRUE : FALSE; }
  Boolean HasPreTriggerData() override { return model_->hasPreTriggerData ? TRUE : FALSE; }

 private:
  const BoxModel* model_;
};
