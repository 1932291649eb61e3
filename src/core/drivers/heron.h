// The Heron box: three analog channels, two digital channels, its own
// trigger, logging memory, and RAM-loaded firmware, on a serial port.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drivers/heron_protocol.h"
#include "drivers/model_table.h"
#include "drivers/record_assembler.h"

class Heron : public ModelInterface {
 public:
  Heron();
  ~Heron() override;

  int16_t Connect() override;
  int16_t StartData(uint32_t basePeriod, uint32_t periodMultiplier, uint8_t analogMask,
                    uint8_t digitalMask, uint8_t motionMask, uint8_t timingMask,
                    uint8_t countMask, const uint8_t* gains, Boolean rateControlled) override;
  int16_t RestartData(uint32_t basePeriod, uint32_t periodMultiplier) override;
  int16_t GetData(uint8_t* buffer, int32_t& size) override;
  int16_t ReadOneAnalog(uint8_t channelBits, int gain, double* volts) override;
  int16_t StopData() override;
  int16_t PauseData() override;
  int16_t ResumeData() override;
  int16_t SetupDigitalPinger(uint8_t channel, double rate) override;
  int16_t SetRotationResolution(uint8_t channel, uint8_t divisions) override;
  int16_t ReadOneMotion(uint8_t channel, double* seconds) override;
  int16_t SetTrigger(int16_t channel, int16_t index, uint8_t slope, int16_t value,
                     int16_t gain) override;
  int16_t LogStateStore(std::vector<uint8_t>&& block) override;
  int16_t LogStateRetrieve(std::vector<uint8_t>& block) override;
  int16_t LogBufferState(int32_t* count, int16_t* flags) override;
  int16_t LogEnable(uint32_t basePeriod, uint32_t periodMultiplier, uint8_t analogMask,
                    uint8_t digitalMask, uint8_t motionMask, uint8_t timingMask,
                    uint8_t countMask, const uint8_t* gains) override;
  int16_t SendLogBuffer(uint8_t countMask, uint8_t analogMask) override;
  int DataReadyHandle() override;

  // Identification: TRUE when a Heron answered; the flags say what it needs.
  Boolean IsDeviceHeron(std::string& modelText, std::string& versionText, bool& needsFirmware,
                        bool& needsPatch, uint32_t& selfTest);

 private:
  // Sends an image of S-record text; false on any failure.
  bool DownloadImage(const std::string& text, bool patch);
  bool LoadImage(const char* fileName, int resourceId, std::string& text);
  int16_t SendConfiguration(uint32_t basePeriod, uint32_t multiplier, uint8_t analogMask,
                            const uint8_t* gains, uint8_t timingMask, uint8_t countMask,
                            uint8_t motionMask);
  int16_t SendTiming(uint32_t basePeriod, uint32_t multiplier);
  void BeginStream();

  uint32_t lastPeriod_ = 0;
  uint32_t lastMultiplier_ = 0;
  uint16_t pingPeriod_ = 1000;  // 10 Hz
  int16_t lastRateFlag_ = 0;
  RecordAssembler assembler_{heron::RecordLength};
  KeepAlive keepAlive_{3000, 1500};  // ping after 3 s of silence; 1.5 s to answer
  bool paused_ = false;
  std::vector<uint8_t> work_;  // the 32000-byte work block
};
