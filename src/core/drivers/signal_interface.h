// The abstract interface box. Every model delivers the same raw record
// stream and shares the software start/stop condition engine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "draw/dc.h"
#include "shell/boolean.h"

// Raw record kinds: the high nibble of a record's first byte.
enum RecordKind : uint8_t {
  kRecSample = 0x10,   // + 2 bytes per analog and counting channel
  kRecDigital = 0x20,  // + 32-bit time stamp (5 bytes)
  kRecValue = 0x30,    // + 16-bit value (3 bytes)
  kRecMarker = 0x40,   // 1 byte
  kRecEcho = 0x50,     // + 16-bit value + 32-bit time stamp (7 bytes)
  kRecStatus = 0x60,   // 1 byte
};
// The length of the stream record that starts with `header`, with the
// sample record's length for the run's masks; 0 for no record kind.
size_t StreamRecordLength(uint8_t header, size_t sampleLength);

enum StatusBits : uint8_t { kStatusTriggered = 0x01, kStatusOverrun = 0x02, kStatusEnd = 0x08 };

// Model codes.
enum InterfaceType : int16_t { kKite = 1, kWren = 2, kHeron = 3, kEgret = 4 };

// GetData's "the start condition fired in this batch".
constexpr int16_t kStartConditionMet = -43;

enum CondType : int16_t { kCondNone = 0, kCondChannel = 1, kCondTime = 2, kCondSamples = 3 };

struct CondRec {
  int16_t type = kCondNone;
  int16_t channel = 0;      // 0-3 digital 1-4, 4-6 analog A-C
  uint8_t chanMask = 0;
  int16_t chanOffset = 0;   // analog: offset of its value after the header
  int16_t value = 0;        // analog threshold in raw counts
  int16_t slope = 0;        // analog 1 rising / 0 falling; digital 1 high / 0 low
  int32_t timeLimit = 0;    // time stamp units
  int32_t msLimit = 0;
  int32_t countLimit = 0;
};

constexpr int kModelTextSize = 32;

class SignalInterface {
 public:
  SignalInterface();
  virtual ~SignalInterface();

  // 0 on success (connected, model and version filled), else 20001-20009.
  virtual int16_t Connect() = 0;
  virtual int16_t NumAnalog() = 0;
  virtual int16_t NumDigital() = 0;
  virtual uint32_t MinSamplePeriod(int16_t streams) = 0;
  virtual uint32_t MaxSamplePeriod() = 0;
  virtual double MaxFunctionFrequency() { return 0.0; }
  virtual Boolean HasAnalogOutput() = 0;
  virtual Boolean HasAutoCal() { return FALSE; }
  virtual int16_t AutoCalibrate() { return 0; }
  virtual Boolean HasCurrentMeasure() { return FALSE; }
  virtual Boolean SupportsLogging() { return FALSE; }
  virtual int32_t MaxLogStateSize() { return 0; }
  virtual int16_t MaxGain(uint8_t channel) = 0;
  virtual int16_t GetIconID(uint8_t channel) { return 0; }
  virtual Boolean HasInBoxTrigger() { return FALSE; }
  virtual Boolean HasPreTriggerData() { return FALSE; }
  virtual Boolean BatteriesLow() { return FALSE; }
  virtual int16_t StartData(uint32_t basePeriod, uint32_t periodMultiplier, uint8_t analogMask,
                            uint8_t digitalMask, uint8_t motionMask, uint8_t timingMask,
                            uint8_t countMask, const uint8_t* gains, Boolean rateControlled) = 0;
  virtual int16_t RestartData(uint32_t basePeriod, uint32_t periodMultiplier) = 0;
  // Appends whole records; `size` holds the free bytes on entry and the
  // bytes written on return. 0, kStartConditionMet, or a message id.
  virtual int16_t GetData(uint8_t* buffer, int32_t& size) = 0;
  virtual int16_t ReadOneAnalog(uint8_t channelBits, int gain, double* volts) = 0;
  virtual int16_t StopData() = 0;
  virtual int16_t PauseData() { return -1; }
  virtual int16_t ResumeData() { return -1; }
  virtual int16_t SetupDigitalPinger(uint8_t channel, double rate) { return -1; }
  virtual int16_t SetRotationResolution(uint8_t channel, uint8_t divisions) { return -1; }
  virtual int16_t SetRotationResolution(uint8_t channel, Boolean high) { return -1; }
  virtual int16_t ReadOneMotion(uint8_t channel, double* seconds) { return -1; }
  virtual int16_t StartFunctionGeneration(int waveform, double frequency, double amplitude) {
    return -1;
  }
  virtual int16_t ChangeFunctionFrequency(double) { return -1; }
  virtual int16_t ChangeFunctionAmplitude(double) { return -1; }
  virtual int16_t SetOutputVoltage(double) { return -1; }
  virtual int16_t StopFunctionGeneration() { return -1; }
  virtual int16_t SetTrigger(int16_t channel, int16_t index, uint8_t slope, int16_t value,
                             int16_t gain) {
    return -1;
  }
  // Stores `block` in the box; the block is consumed either way.
  virtual int16_t LogStateStore(std::vector<uint8_t>&& block) { return -1; }
  virtual int16_t LogStateRetrieve(std::vector<uint8_t>& block) { return -1; }
  virtual int16_t LogBufferState(int32_t* count, int16_t* flags) { return -1; }
  virtual int16_t LogEnable(uint32_t basePeriod, uint32_t periodMultiplier, uint8_t analogMask,
                            uint8_t digitalMask, uint8_t motionMask, uint8_t timingMask,
                            uint8_t countMask, const uint8_t* gains) {
    return -1;
  }
  virtual int16_t SendLogBuffer(uint8_t countMask, uint8_t analogMask) { return -1; }
  // A descriptor that turns readable when the box has sent something, so
  // the main loop can sleep between cycles; -1 when the model cannot say,
  // and the cycle must be polled.
  virtual int DataReadyHandle() { return -1; }

  // Resets the identification, clears the conditions and runs Connect()
  // with the connection progress shown (see the interface search).
  int16_t ConnectWithProgress();

  Boolean Connected() const { return connected ? TRUE : FALSE; }
  const char* GetModel() const { return model; }
  const char* GetVersion() const { return version; }
  int16_t GetType() const { return type; }
  int16_t GetPictureID() const { return pictureId; }
  int16_t GetChannelLayoutID() const { return channelLayoutId; }
  void RaiseException(int16_t code) { exceptionCode = code; }
  int16_t Exception() const { return exceptionCode; }

  // Hot spots of the box picture, one per channel position of its layout,
  // moved by `origin`; a channel the model lacks lies off the picture.
  // Returns the number of rectangles.
  int GetChannelRectangles(Rect* rects, int capacity, Point origin) const;

  int16_t SetStartCondition(uint32_t period, uint32_t timePerSample, int16_t condType,
                            int16_t channel, double value, int16_t slope, uint8_t analogMask,
                            const uint8_t* sensitivities);
  int16_t SetStopCondition(uint32_t period, uint32_t timePerSample, int16_t condType,
                           int16_t channel, double value, int16_t slope, uint8_t analogMask,
                           const uint8_t* sensitivities);
  void SetStartCurCondition();
  void SetEndCurCondition();
  void SetCondStarted();
  void ClearConditions();
  // `record` is one whole record, or nullptr while no data arrives.
  Boolean CheckCurCondition(uint8_t* record);
  void AdjustTimeStamp(uint8_t* record) const;

  int16_t CurCondition() const { return curCond.type; }
  // The stop condition is met (possibly by the record that met the start).
  Boolean StopConditionMet() const {
    return inStopPhase && curCond.type == kCondNone && stopCond.type != kCondNone ? TRUE : FALSE;
  }
  Boolean CondStarted() const { return inStopPhase ? TRUE : FALSE; }
  void SetStartCondTime(uint32_t t) { startTime = t; }
  int16_t StartCondition() const { return startCond.type; }
  int16_t StartChannel() const { return startCond.channel; }
  int16_t StartChanOffset() const { return startCond.chanOffset; }
  int16_t StartSlope() const { return startCond.slope; }
  int16_t StartValue() const { return startCond.value; }
  uint32_t StartTime() const { return startTime; }
  const CondRec& StopCond() const { return stopCond; }

 protected:
  int16_t exceptionCode = 0;
  CondRec startCond, stopCond, curCond;
  int16_t inStopPhase = 0;
  uint32_t startTime = 0;
  int16_t debounceCount = 0;
  uint32_t curTime = 0;
  uint32_t accumTime = 0;
  uint32_t armTick = 0;
  int32_t sampleCount = 0;
  uint32_t timePerSample = 0;
  int16_t firstSample = 0;
  int16_t type = 0;
  int16_t pictureId = 0;
  int16_t channelLayoutId = 0;
  int16_t connected = 0;
  char model[kModelTextSize] = {};
  char version[kModelTextSize] = {};

 private:
  void FillCondition(CondRec& c, uint32_t period, uint32_t timePerSampleArg, int16_t condType,
                     int16_t channel, double value, int16_t slope, uint8_t analogMask,
                     const uint8_t* sensitivities);
  void Arm(const CondRec& c, int16_t stopPhase);
};

// The one interface object of the program (may be null when none is chosen).
extern SignalInterface* gSignalInterface;

uint32_t ReadBigEndian32(const uint8_t* p);
void WriteBigEndian32(uint8_t* p, uint32_t v);
