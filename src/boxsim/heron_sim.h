// The Heron box as its firmware behaves on the wire: a state machine over a
// virtual clock in microseconds. No I/O and no threads: whoever carries the
// bytes (an in-memory port in tests, a pseudo-terminal in tarnwick-boxsim)
// feeds Receive and drains Transmit with the time they happen at.
#pragma once

#include "boxsim/box_simulator.h"
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "boxsim/signal_source.h"

namespace boxsim {

// What the box holds when it is switched on.
enum class HeronRom {
  kRom10NeedsPatch,  // ROM 1.0: talks at the wrong speed until patched
  kNeedsRam,         // ROM 1.2: waits for the RAM firmware
  kRamRunning,       // the RAM firmware was loaded earlier and still runs
};

// What the box runs now.
enum class HeronFirmware { kRom10, kRom10Patched, kRom12, kRam };

struct HeronConfig {
  HeronRom rom = HeronRom::kRamRunning;
  uint32_t selfTestCode = 0;          // sent after a ROM 1.2 identification; 0 = passed
  SignalSet signals;                  // channels A-C, digital 1-2, motion echo
  bool wrongStateChecksum = false;    // answer a stored state with a wrong checksum
  bool silent = false;                // answers nothing and streams nothing
  size_t sendQueueCapacity = 0;       // stream bytes waiting beyond this: overrun; 0 = unlimited
  std::vector<std::vector<uint8_t>> loggedRuns;  // records of each run, without its end byte
  // Analog signals count their time from the start of each run instead of
  // running on from power-on, so a run's values are known beforehand.
  bool analogFromRunStart = false;
};

struct HeronChannels {
  uint8_t analog = 0;   // heron::AnalogBits
  uint8_t digital = 0;  // heron::DigitalBits
};

struct HeronTiming {
  uint32_t period = 10000;   // base period, microseconds
  uint32_t multiplier = 1;   // base periods per sample
  uint16_t pingPeriod = 0;   // motion pings, 100 us units (0: the box's own 20 Hz)
  uint8_t rateFlag = 0;
};

struct HeronTrigger {
  uint8_t code = 0;  // 1-3 the nth enabled analog channel, 4/5 digital 1/2, 0 none
  uint8_t slope = 0; // 1 rising (digital: goes high), 0 falling
  int16_t threshold = 0;  // raw counts
};

class HeronSimulator : public BoxSimulator {
 public:
  explicit HeronSimulator(HeronConfig config = {});

  // Bytes from the computer arriving at `nowUs`; incomplete commands wait.
  void Receive(const uint8_t* data, size_t n, uint64_t nowUs) override;
  // Up to `max` of the bytes the box has sent by `nowUs`.
  size_t Transmit(uint8_t* out, size_t max, uint64_t nowUs) override;
  // True while the box talks at another speed than the computer's: the
  // carrier must make its bytes look like framing errors.
  bool WrongSpeed() const override { return firmware_ == HeronFirmware::kRom10; }

  void SetSilent(bool silent) { config_.silent = silent; }
  // A sensor plugged in (or changed) on digital line 0-1 while the box runs.
  void SetDigitalSource(int line, const DigitalSource& source) { config_.signals.digital[line & 1] = source; }

  // For tests.
  bool Running() const { return running_ && !logging_; }
  bool Paused() const { return paused_; }
  bool Logging() const { return logging_; }
  bool Overran() const { return overran_; }
  bool WaitingForTrigger() const { return armed_; }
  HeronChannels Channels() const { return channels_; }
  HeronTiming Timing() const { return timing_; }
  HeronTrigger Trigger() const { return trigger_; }
  uint16_t PingPeriod() const { return timing_.pingPeriod; }
  uint8_t RotationResolution() const { return rotation_; }
  const std::vector<uint8_t>& StoredState() const { return state_; }
  HeronFirmware Firmware() const { return firmware_; }
  int AcceptedRecords() const { return acceptedRecords_; }  // of the current or last download
  const std::vector<std::vector<uint8_t>>& LoggedRuns() const { return config_.loggedRuns; }
  size_t Queued() const { return out_.size(); }

  // The raw value a sample record carries for analog channel 0-2 at `tSeconds`.
  int16_t ExpectedRaw(int channel, double tSeconds, int gain) const;
  // Virtual time of sample k of the current (or last) run.
  uint64_t SampleTimeUs(uint64_t k) const;
  double SampleTimeSeconds(uint64_t k) const { return SampleTimeUs(k) / 1e6; }

  static constexpr size_t kMaxStateSize = 3072;
  static constexpr size_t kLogCapacity = 65535;  // the box counts logged bytes in 16 bits

 private:
  void Execute(const uint8_t* cmd, size_t n, uint64_t now);
  size_t CommandLength() const;  // 0: not complete yet
  void Identify();
  void StartRun(uint64_t now, bool toLog);
  void EndLogging();
  void Advance(uint64_t now);
  uint64_t ToAbs(uint64_t runUs) const { return runUs + startUs_ + pausedTotalUs_; }
  uint64_t RunUs(uint64_t absUs) const { return absUs - startUs_ - pausedTotalUs_; }
  uint32_t Stamp(uint64_t runUs) const;
  uint8_t InputStates(uint64_t absUs) const;
  std::vector<uint8_t> SampleRecord(uint64_t absUs, bool withCounts);
  void EmitSample(uint64_t k);
  void EmitEdge(uint64_t absUs);
  void EmitPing(uint64_t j);
  void Stream(const std::vector<uint8_t>& record);
  void Reply(const std::vector<uint8_t>& bytes);
  uint64_t PingUs() const;
  int Gain(int channel) const;
  void Fire(uint64_t runUs);
  bool TriggerLevel(uint64_t absUs, const std::vector<uint8_t>& sample, double& value) const;

  HeronConfig config_;
  HeronFirmware firmware_;
  std::vector<uint8_t> in_;
  std::deque<uint8_t> out_;
  uint64_t lastNow_ = 0;

  HeronChannels channels_;
  HeronTiming timing_;
  HeronTrigger trigger_;
  uint8_t rotation_ = 0;
  std::vector<uint8_t> state_;

  bool downloading_ = false, downloadBad_ = false;
  int acceptedRecords_ = 0;

  // The run.
  bool running_ = false, paused_ = false, logging_ = false, overran_ = false;
  bool armed_ = false, havePrev_ = false;
  double prevLevel_ = 0;
  uint64_t startUs_ = 0, pausedTotalUs_ = 0, pauseAtUs_ = 0;
  struct Segment { uint64_t runUs, absUs; };
  std::vector<Segment> segments_;  // where each stretch between pauses began
  uint64_t nextSample_ = 0, nextPing_ = 0, edgeCursorUs_ = 0;
  uint64_t lastCount_[2] = {0, 0};
  std::vector<uint8_t> logRun_;
};

}  // namespace boxsim
