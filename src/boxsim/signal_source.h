// What the simulated sensors deliver: analog waveforms, photogate and
// counter lines, and a motion echo. Every source is a pure function of the
// virtual time, so a test can compute exactly what a box sent.
#pragma once

#include <cstdint>
#include <string>

namespace boxsim {

enum class Waveform { kConstant, kSine, kSquare, kTriangle, kRamp, kNoise };

struct AnalogSource {
  Waveform wave = Waveform::kConstant;
  double amplitude = 0;  // volts, peak
  double frequency = 1;  // hertz; for noise the rate of new values (0: every microsecond)
  double offset = 0;     // volts; a constant source is its offset
  uint32_t seed = 1;     // noise only

  double Volts(double tSeconds) const;
};

// A digital input line. Idle lines read high; a photogate reads low while
// blocked, as the real gates pull the line down.
struct DigitalSource {
  enum class Kind { kIdle, kGate, kCounter };
  Kind kind = Kind::kIdle;
  // Gate: blocked for `width` seconds every `period` seconds, first at `delay`.
  double period = 0, width = 0, delay = 0;
  // Counter: pulses per second; each pulse holds the line low for half its interval.
  double rate = 0;

  bool High(double tSeconds) const { return HighAtUs(ToUs(tSeconds)); }
  bool HighAtUs(uint64_t us) const;
  // The first level change strictly after `us`; kNever when there is none.
  uint64_t NextEdgeAfterUs(uint64_t us) const;
  // Pulses (gate blocks or counter pulses) begun in [0, us].
  uint64_t CountAtUs(uint64_t us) const;

  static constexpr uint64_t kNever = UINT64_MAX;
  static uint64_t ToUs(double seconds);

 private:
  uint64_t FallUs(uint64_t n) const;  // start of pulse n (from 0)
  uint64_t RiseUs(uint64_t n) const;  // its end
};

struct SignalSet {
  AnalogSource analog[3];   // channels A, B, C
  DigitalSource digital[2]; // digital channels 1, 2
  double echoSeconds = 0.006;  // motion sensor echo delay (about 1 m)
};

// Something to look at when no options are given.
SignalSet DemoSignals();

// Reads one option into `signals`: A=sine:2.5:0.5, B=square:1:2:0.5,
// C=const:1.2, A=noise:0.1:50:0:7, D1=gate:0.2:0.02[:delay], D2=count:50,
// D1=none, echo=0.006. Analog forms are kind:amplitude:frequency[:offset],
// noise adds [:seed]. False with `error` set for anything else.
bool ParseSignalOption(const std::string& text, SignalSet& signals, std::string* error = nullptr);

}  // namespace boxsim
