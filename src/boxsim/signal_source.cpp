/*
 * Computes simulated sensor signals as functions of time alone and parses the text options that
 * choose them. Analog volts come straight from a waveform formula. A digital line idles high and
 * is described by the fall and rise of its nth pulse; its count, level and next edge are all
 * derived from those times, so they agree to the microsecond. Nothing is remembered between calls,
 * so times may be asked for in any order. The parsers fill a local source and copy it out only
 * once it is accepted, so a rejected option leaves the caller's SignalSet unchanged.
 */
#include "boxsim/signal_source.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace boxsim {

namespace {

uint64_t Mix(uint64_t x) {  // splitmix64 finaliser
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

double Phase(double t, double f) {
  double x = t * f;
  return x - std::floor(x);
}

}  // namespace

double AnalogSource::Volts(double t) const {
  double p = Phase(t, frequency);
  switch (wave) {
    case Waveform::kConstant: return offset;
    case Waveform::kSine: return offset + amplitude * std::sin(2 * std::numbers::pi * frequency * t);
    case Waveform::kSquare: return offset + (p < 0.5 ? amplitude : -amplitude);
    // The three pieces meet at the peaks: 1 at p = 0.25 and -1 at p = 0.75.
    case Waveform::kTriangle: {
      // Starts at the offset going up, like the sine.
      double v = p < 0.25 ? 4 * p : p < 0.75 ? 2 - 4 * p : 4 * p - 4;
      return offset + amplitude * v;
    }
    case Waveform::kRamp: return offset + amplitude * (2 * p - 1);
    case Waveform::kNoise: {
      // Noise holds one value per step of 1/frequency: at 20 Hz, t = 0.12 falls in step 2, which
      // lasts until 0.15. Frequency 0 gives a new value each microsecond. Negative times share
      // step 0, as a negative double must not be cast to unsigned.
      uint64_t step = frequency > 0 ? static_cast<uint64_t>(std::floor(std::max(0.0, t) * frequency))
                                    : static_cast<uint64_t>(std::llround(std::max(0.0, t) * 1e6));
      uint64_t h = Mix((static_cast<uint64_t>(seed) << 32) ^ Mix(step));
      // The top 53 bits fit a double exactly, so u cannot round up to 1.
      double u = static_cast<double>(h >> 11) * 0x1.0p-53;  // [0, 1)
      return offset + amplitude * (2 * u - 1);
    }
  }
  return offset;
}

uint64_t DigitalSource::ToUs(double seconds) {
  return seconds <= 0 ? 0 : static_cast<uint64_t>(std::llround(seconds * 1e6));
}

// Delay and period are rounded separately, so gate pulses lie a whole number of microseconds
// apart, which the division in CountAtUs relies on. A counter's first pulse comes one interval
// after zero: at rate 10 it falls at 100000 and rises at 150000. Callers rule out a rate of 0
// first.
uint64_t DigitalSource::FallUs(uint64_t n) const {
  if (kind == Kind::kGate) return ToUs(delay) + n * ToUs(period);
  return ToUs((static_cast<double>(n) + 1) / rate);
}

uint64_t DigitalSource::RiseUs(uint64_t n) const {
  if (kind == Kind::kGate) {
    uint64_t p = ToUs(period);
    // The cap puts the rise at least 1 us before the next fall; the test on p keeps p - 1 from
    // wrapping.
    return FallUs(n) + std::min(ToUs(width), p > 0 ? p - 1 : 0);
  }
  return ToUs((static_cast<double>(n) + 1.5) / rate);
}

// Counts the falls up to and including `us`. With delay 0.5 and period 1, time 1500000 gives
// 1000000 / 1000000 + 1 = 2.
uint64_t DigitalSource::CountAtUs(uint64_t us) const {
  switch (kind) {
    case Kind::kIdle: return 0;
    case Kind::kGate: {
      uint64_t d = ToUs(delay), p = ToUs(period);
      if (p == 0 || ToUs(width) == 0 || us < d) return 0;
      return (us - d) / p + 1;
    }
    case Kind::kCounter: {
      if (!(rate > 0)) return 0;
      // Estimate, then settle on the exact rounded pulse times.
      uint64_t c = static_cast<uint64_t>(std::floor(static_cast<double>(us) * rate / 1e6));
      while (c > 0 && FallUs(c - 1) > us) --c;
      while (FallUs(c) <= us) ++c;
      return c;
    }
  }
  return 0;
}

// Only the latest pulse can still be low, so its rise decides; before the first fall the line is
// high.
bool DigitalSource::HighAtUs(uint64_t us) const {
  uint64_t c = CountAtUs(us);
  return c == 0 || us >= RiseUs(c - 1);
}

// The result is strictly later than `us`, so feeding it back walks the edges: a gate with period
// 1, width 0.05 and delay 0.5 gives 500000, 550000, 1500000.
uint64_t DigitalSource::NextEdgeAfterUs(uint64_t us) const {
  if (kind == Kind::kIdle) return kNever;
  if (kind == Kind::kGate && (ToUs(period) == 0 || ToUs(width) == 0)) return kNever;
  if (kind == Kind::kCounter && !(rate > 0)) return kNever;
  uint64_t c = CountAtUs(us);
  if (c > 0 && RiseUs(c - 1) > us) return std::min(RiseUs(c - 1), FallUs(c));
  return FallUs(c);
}

SignalSet DemoSignals() {
  SignalSet s;
  s.analog[0] = {Waveform::kSine, 2.5, 0.5, 0, 1};
  s.analog[1] = {Waveform::kTriangle, 1.0, 0.2, 0.5, 1};
  s.analog[2] = {Waveform::kNoise, 0.05, 20, 1.0, 7};
  s.digital[0].kind = DigitalSource::Kind::kGate;
  s.digital[0].period = 1.0;
  s.digital[0].width = 0.05;
  s.digital[0].delay = 0.5;
  s.digital[1].kind = DigitalSource::Kind::kCounter;
  s.digital[1].rate = 10;
  return s;
}

namespace {

// Empty fields are kept, and there is at least one part even for empty text, so the parsers may
// read f[0] unchecked.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// The whole text must be consumed, so "1.5x" fails; isfinite turns away the "inf" and "nan" that
// strtod accepts.
bool Number(const std::string& s, double& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() && std::isfinite(v);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool ParseAnalog(const std::vector<std::string>& f, AnalogSource& out, std::string& why) {
  const std::string kind = Lower(f[0]);
  std::vector<double> v;
  for (size_t i = 1; i < f.size(); ++i) {
    double x;
    if (!Number(f[i], x)) {
      why = "not a number: '" + f[i] + "'";
      return false;
    }
    v.push_back(x);
  }
  AnalogSource s;
  if (kind == "const") {
    // The comma expression stores the message in `why` and then returns false.
    if (v.size() != 1) return why = "const takes one value (volts)", false;
    s.wave = Waveform::kConstant;
    s.offset = v[0];
    out = s;
    return true;
  }
  if (kind == "sine") s.wave = Waveform::kSine;
  else if (kind == "square") s.wave = Waveform::kSquare;
  else if (kind == "triangle") s.wave = Waveform::kTriangle;
  else if (kind == "ramp" || kind == "saw") s.wave = Waveform::kRamp;
  else if (kind == "noise") s.wave = Waveform::kNoise;
  else return why = "unknown waveform '" + f[0] + "'", false;
  size_t most = s.wave == Waveform::kNoise ? 4 : 3;
  size_t least = s.wave == Waveform::kNoise ? 1 : 2;
  if (v.size() < least || v.size() > most)
    return why = s.wave == Waveform::kNoise ? "noise takes amplitude[:rate[:offset[:seed]]]"
                                            : kind + " takes amplitude:frequency[:offset]",
           false;
  s.amplitude = v[0];
  s.frequency = v.size() > 1 ? v[1] : 0;
  s.offset = v.size() > 2 ? v[2] : 0;
  if (v.size() > 3) {
    // Checked before the cast, which is undefined for a double outside the range of uint32_t.
    if (v[3] < 0 || v[3] > UINT32_MAX || v[3] != std::floor(v[3])) return why = "bad seed", false;
    s.seed = static_cast<uint32_t>(v[3]);
  }
  if (s.frequency < 0) return why = "negative frequency", false;
  out = s;
  return true;
}

bool ParseDigital(const std::vector<std::string>& f, DigitalSource& out, std::string& why) {
  const std::string kind = Lower(f[0]);
  std::vector<double> v;
  for (size_t i = 1; i < f.size(); ++i) {
    double x;
    if (!Number(f[i], x)) return why = "not a number: '" + f[i] + "'", false;
    v.push_back(x);
  }
  DigitalSource s;
  if (kind == "none" && v.empty()) {
    out = s;
    return true;
  }
  if (kind == "gate") {
    if (v.size() < 2 || v.size() > 3) return why = "gate takes period:width[:delay]", false;
    s.kind = DigitalSource::Kind::kGate;
    s.period = v[0];
    s.width = v[1];
    s.delay = v.size() > 2 ? v[2] : 0;
    // Compared in seconds. Unequal values can still round to the same microsecond, which is why
    // RiseUs caps the width again.
    if (!(s.period > 0) || !(s.width > 0) || s.width >= s.period || s.delay < 0)
      return why = "a gate needs 0 < width < period and delay >= 0", false;
    out = s;
    return true;
  }
  if (kind == "count") {
    if (v.size() != 1) return why = "count takes counts per second", false;
    // Pulses shorter than a few microseconds would merge on the microsecond clock.
    if (v[0] < 0 || v[0] > 100000) return why = "count rate must be 0 to 100000", false;
    s.kind = DigitalSource::Kind::kCounter;
    // Rate 0 is accepted and gives a line that never pulses.
    s.rate = v[0];
    out = s;
    return true;
  }
  return why = "unknown digital source '" + f[0] + "'", false;
}

}  // namespace

// Names ignore case: "D1=gate:1:0.05" sets digital[0]. `error` may be null.
bool ParseSignalOption(const std::string& text, SignalSet& signals, std::string* error) {
  std::string why;
  auto fail = [&](const std::string& w) {
    if (error) *error = text + ": " + w;
    return false;
  };
  size_t eq = text.find('=');
  if (eq == std::string::npos || eq + 1 >= text.size()) return fail("expected NAME=VALUE");
  const std::string name = Lower(text.substr(0, eq));
  const std::string value = text.substr(eq + 1);
  if (name == "echo") {
    double s;
    // The echo time travels in 16 bits of microseconds.
    if (!Number(value, s) || s < 0 || s > 0.065535) return fail("echo takes 0 to 0.065535 seconds");
    signals.echoSeconds = s;
    return true;
  }
  std::vector<std::string> fields = Split(value, ':');
  if (name == "a" || name == "b" || name == "c") {
    AnalogSource a;
    if (!ParseAnalog(fields, a, why)) return fail(why);
    signals.analog[name[0] - 'a'] = a;
    return true;
  }
  if (name == "d1" || name == "d2") {
    DigitalSource d;
    if (!ParseDigital(fields, d, why)) return fail(why);
    signals.digital[name[1] - '1'] = d;
    return true;
  }
  return fail("unknown channel '" + text.substr(0, eq) + "' (A, B, C, D1, D2 or echo)");
}

}  // namespace boxsim
