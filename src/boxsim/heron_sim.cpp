/*
 * Plays a Heron box as a state machine driven by the times its callers pass in, with no clock of
 * its own. Receive cuts incoming bytes into commands for Execute, and Transmit hands out what
 * waits in out_. Both call Advance first, which produces the samples, line changes and pings due
 * by then, so a command acts after the records that precede it. Run records go through Stream, to
 * the send queue or to the log memory, while Reply queues answers directly. Run time stands still
 * during a pause, and segments_ ties it to the callers' time.
 */
#include "boxsim/heron_sim.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "drivers/heron_protocol.h"
#include "drivers/srecord.h"

namespace boxsim {

namespace {

constexpr uint16_t kDefaultPingPeriod = 500;  // 20 pings a second when none was set
constexpr uint8_t kStatusAlive = 0x60;
constexpr uint8_t kStatusTriggered = 0x61;
constexpr uint8_t kStatusOverrun = 0x62;

// High byte first. Bits above the lowest 16 are dropped, so 0x12345 is sent as 23 45.
void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x >> 8));
  v.push_back(static_cast<uint8_t>(x));
}

void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x >> 16);
  Put16(v, x & 0xFFFF);
}

// The bytes are widened to unsigned before shifting; as a plain int, a first byte of 0x80 or more
// would be shifted into the sign bit.
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

HeronFirmware FirmwareAtPowerOn(HeronRom rom) {
  switch (rom) {
    case HeronRom::kRom10NeedsPatch: return HeronFirmware::kRom10;
    case HeronRom::kNeedsRam: return HeronFirmware::kRom12;
    case HeronRom::kRamRunning: return HeronFirmware::kRam;
  }
  return HeronFirmware::kRom12;
}

// A and B each have two bits, one plain and one for the higher gain, and either of them enables
// the channel. The index ch must be 0 to 2.
bool AnalogEnabled(uint8_t analog, int ch) {
  static constexpr uint8_t kBits[3] = {heron::kAnalogA | heron::kAnalogAGain,
                                       heron::kAnalogB | heron::kAnalogBGain, heron::kAnalogC};
  return (analog & kBits[ch]) != 0;
}

}  // namespace

HeronSimulator::HeronSimulator(HeronConfig config)
    : config_(std::move(config)), firmware_(FirmwareAtPowerOn(config_.rom)) {}

int16_t HeronSimulator::ExpectedRaw(int channel, double t, int gain) const {
  if (channel < 0 || channel > 2) return 0;
  // Full scale is 10 V at gain 1: 2.5 V gives 8191.75, rounded to 8192. At gain 10 the same
  // voltage gives 81917.5 and is held at 32767; the clamp must come before the cast, because
  // converting a double outside the range of int16_t is undefined.
  double raw = std::round(config_.signals.analog[channel].Volts(t) * gain * 32767.0 / 10.0);
  return static_cast<int16_t>(std::clamp(raw, -32768.0, 32767.0));
}

uint64_t HeronSimulator::SampleTimeUs(uint64_t k) const {
  // Multiplying from the 64-bit k leftwards keeps the whole product in 64 bits.
  uint64_t runUs = k * timing_.period * timing_.multiplier;
  if (segments_.empty()) return runUs;
  // A sample on the very moment of a pause was sent before it: strict compare.
  const Segment* seg = &segments_.front();
  // The last segment that began before the sample wins. The first one is exempt from the strict
  // compare, or sample 0 would match none. With segments {0, 1000} and {25000, 50000}, a sample at
  // run time 20000 falls at 21000 and one at 30000 falls at 55000.
  for (const Segment& s : segments_)
    if (&s == &segments_.front() || s.runUs < runUs) seg = &s;
  return seg->absUs + (runUs - seg->runUs);
}

int HeronSimulator::Gain(int channel) const {
  if (channel == 0) return channels_.analog & heron::kAnalogAGain ? 10 : 1;
  if (channel == 1) return channels_.analog & heron::kAnalogBGain ? 10 : 1;
  return 1;
}

uint64_t HeronSimulator::PingUs() const {
  // The period counts units of 100 microseconds, so the default of 500 gives 50000. Replacing zero
  // also keeps Advance moving: with no time between pings, the next one would be due for ever.
  return 100ull * (timing_.pingPeriod ? timing_.pingPeriod : kDefaultPingPeriod);
}

uint32_t HeronSimulator::Stamp(uint64_t runUs) const {
  // Stamps count timing periods, not microseconds: with a period of 1000, run time 30000 is
  // stamped 30. The max keeps a zero period from dividing by zero.
  return static_cast<uint32_t>(runUs / std::max<uint32_t>(timing_.period, 1));
}

uint8_t HeronSimulator::InputStates(uint64_t absUs) const {
  // Lines 3 and 4 do not exist on this box and read high like idle ones.
  uint8_t s = 0x0C;
  // Bits 0 and 1 carry the two digital lines: the first high and the second low gives 0x0D.
  for (int i = 0; i < 2; ++i)
    if (config_.signals.digital[i].HighAtUs(absUs)) s |= 1 << i;
  return s;
}

// ---------------------------------------------------------------- commands

size_t HeronSimulator::CommandLength() const {
  // Zero means that no whole command has arrived, and it ends the loop in Receive. While a length
  // field is still incomplete, need is set to the size that would include it, so the answer stays
  // zero.
  if (in_.empty()) return 0;
  size_t need = 1;
  switch (in_[0]) {
    case heron::kDownloadRecordCmd: need = in_.size() < 2 ? 2 : 2u + in_[1]; break;
    case heron::kChannelConfigCmd: need = 3; break;
    case heron::kTimingConfigCmd: need = 12; break;
    case heron::kTriggerCmd: need = 5; break;
    case heron::kRotationCmd: need = 2; break;
    case heron::kStoreStateCmd:
      // Two length bytes, high byte first, follow the command byte: 01 00 announces 256 bytes of
      // state and a command of 259.
      need = in_.size() < 3 ? 3 : 3u + (static_cast<size_t>(in_[1]) << 8 | in_[2]);
      break;
    default: break;  // single bytes, known or not
  }
  return in_.size() >= need ? need : 0;
}

void HeronSimulator::Receive(const uint8_t* data, size_t n, uint64_t now) {
  in_.insert(in_.end(), data, data + n);
  size_t len;
  while ((len = CommandLength()) != 0) {
    Advance(now);  // what the box sent before this command came
    std::vector<uint8_t> cmd(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(len));
    in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(len));
    // A caller's time earlier than one already seen is raised to it, as in Advance. The unsigned
    // subtraction at a resume would otherwise wrap.
    Execute(cmd.data(), cmd.size(), std::max(now, lastNow_));
  }
}

size_t HeronSimulator::Transmit(uint8_t* out, size_t max, uint64_t now) {
  Advance(now);
  size_t n = std::min(max, out_.size());
  std::copy_n(out_.begin(), n, out);
  out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(n));
  return n;
}

void HeronSimulator::Reply(const std::vector<uint8_t>& bytes) {
  // Answers skip the queue limit that Stream applies, and they are sent even during a logging run.
  if (!config_.silent) out_.insert(out_.end(), bytes.begin(), bytes.end());
}

void HeronSimulator::Identify() {
  std::vector<uint8_t> r(heron::kModelName, heron::kModelName + heron::kModelNameLength);
  auto text = [&r](const char* s) { r.insert(r.end(), s, s + std::strlen(s)); };
  switch (firmware_) {
    case HeronFirmware::kRom10:
    case HeronFirmware::kRom10Patched: text("1.00"); break;
    case HeronFirmware::kRom12:
      text("1.20");
      // The self-test code follows the version text as four raw bytes; no other firmware sends it.
      Put32(r, config_.selfTestCode);
      break;
    case HeronFirmware::kRam: text("2.10RAM"); break;
  }
  Reply(r);
}

// Receive passes whole commands, so the fixed offsets below are within c. Identification and
// downloading work in every firmware state.
void HeronSimulator::Execute(const uint8_t* c, size_t n, uint64_t now) {
  switch (c[0]) {
    case heron::kIdentifyCmd:
      EndLogging();
      Identify();
      return;
    case heron::kDownloadRecordCmd: {
      // The first record after power-on or after an end command opens a new download and clears
      // the earlier result.
      if (!downloading_) {
        downloading_ = true;
        downloadBad_ = false;
        acceptedRecords_ = 0;
      }
      SRecord r;
      r.type = '2';
      r.bytes.assign(c + 1, c + n);
      if (SRecordChecksumValid(r)) ++acceptedRecords_;
      else downloadBad_ = true;
      // The record's last byte is echoed whether or not its checksum held; a bad record shows only
      // when the download ends.
      Reply({c[n - 1]});
      return;
    }
    case heron::kEndDownloadCmd: {
      bool ok = downloading_ && !downloadBad_ && acceptedRecords_ > 0;
      downloading_ = false;
      if (!ok) return;  // a damaged image never starts: the box stays silent
      // A good download on ROM 1.0 only patches it, without an answer, and a second one starts the
      // RAM firmware. From ROM 1.2 one download is enough.
      if (firmware_ == HeronFirmware::kRom10) {
        firmware_ = HeronFirmware::kRom10Patched;
      } else {
        firmware_ = HeronFirmware::kRam;
        Reply({'O', 'K'});
      }
      return;
    }
    default: break;
  }
  // The rest is the RAM firmware's; the ROMs ignore it.
  if (firmware_ != HeronFirmware::kRam) return;
  switch (c[0]) {
    case heron::kChannelConfigCmd:
      channels_ = {c[1], c[2]};
      break;
    case heron::kTimingConfigCmd:
      timing_.period = Get32(c + 1);
      timing_.multiplier = Get32(c + 5);
      timing_.pingPeriod = static_cast<uint16_t>(c[9] << 8 | c[10]);
      timing_.rateFlag = c[11];
      break;
    case heron::kTriggerCmd:
      // The threshold is signed, in the raw units of a sample: FF 38 is -200.
      trigger_ = {c[1], c[2], static_cast<int16_t>(c[3] << 8 | c[4])};
      // Set while running (the scope re-arms it), it holds the stream back again.
      if (running_ && !logging_) {
        armed_ = trigger_.code != 0;
        havePrev_ = false;
      }
      break;
    case heron::kRotationCmd:
      rotation_ = c[1];
      break;
    case heron::kStoreStateCmd: {
      size_t size = n - 3;
      uint8_t sum = heron::StateChecksum(c + 3, size);
      bool fits = size <= kMaxStateSize;
      // A state that does not fit leaves the one stored earlier as it was.
      if (fits) state_.assign(c + 3, c + n);
      // A state too big for the box's memory is refused with a checksum that cannot match.
      Reply({static_cast<uint8_t>(config_.wrongStateChecksum || !fits ? sum + 1 : sum)});
      break;
    }
    case heron::kRetrieveStateCmd: {
      std::vector<uint8_t> r;
      Put16(r, static_cast<uint32_t>(state_.size()));
      r.insert(r.end(), state_.begin(), state_.end());
      Reply(r);
      break;
    }
    case heron::kStartSampleCmd:
      EndLogging();
      StartRun(now, false);
      break;
    case heron::kStopSampleCmd:
      EndLogging();
      // Records already queued stay in out_ and can still be read after the stop.
      running_ = paused_ = armed_ = false;
      break;
    case heron::kPauseCmd:
      if (running_ && !paused_) {
        paused_ = true;
        pauseAtUs_ = now;
      }
      break;
    case heron::kResumeCmd:
      if (running_ && paused_) {
        // The run's clock stood still: time stamps and sample count stay in step.
        uint64_t runNow = RunUs(pauseAtUs_);
        pausedTotalUs_ += now - pauseAtUs_;
        segments_.push_back({runNow, now});
        paused_ = false;
        // Line changes and pulses that fell within the pause are skipped: the edge search and the
        // counters both start again from now.
        edgeCursorUs_ = now;
        for (int i = 0; i < 2; ++i) lastCount_[i] = config_.signals.digital[i].CountAtUs(now);
      }
      break;
    case heron::kLogAmountCmd: {
      EndLogging();
      size_t bytes = 0;
      // The extra byte is the end marker that the send command puts after each run. The run count
      // has one byte, so it stops at 255.
      for (const auto& run : config_.loggedRuns) bytes += run.size() + 1;
      std::vector<uint8_t> r;
      Put16(r, static_cast<uint32_t>(std::min(bytes, kLogCapacity)));
      r.push_back(static_cast<uint8_t>(std::min<size_t>(config_.loggedRuns.size(), 255)));
      Reply(r);
      break;
    }
    case heron::kSingleReadingCmd: {
      // Without counts the counter fields are zero and lastCount_ is untouched, so a single
      // reading takes no pulses away from a run's next sample.
      std::vector<uint8_t> r = SampleRecord(now, false);
      if (channels_.digital & heron::kMotion) {
        r.push_back(static_cast<uint8_t>(0x50 | InputStates(now)));
        Put16(r, static_cast<uint32_t>(std::llround(config_.signals.echoSeconds * 1e6)));
        Put32(r, 0);
      }
      Reply(r);
      break;
    }
    // Sending does not empty the memory, so the same runs can be asked for again.
    case heron::kSendLogCmd: {
      EndLogging();
      std::vector<uint8_t> r;
      for (const auto& run : config_.loggedRuns) {
        r.insert(r.end(), run.begin(), run.end());
        r.push_back(heron::kEndOfData);
      }
      Reply(r);
      break;
    }
    case heron::kStartLogCmd:
      EndLogging();
      StartRun(now, true);
      break;
    case heron::kKeepAliveCmd:
      // Whatever is queued goes first; a status record with no bits set
      // then says the box is alive though it has nothing to send (waiting
      // for its trigger, or timing a line that does not change).
      if (running_ && !logging_ && !paused_) Stream({kStatusAlive});
      break;
    case heron::kReadyCmd:
    default:
      break;
  }
}

// ---------------------------------------------------------------- the run

void HeronSimulator::StartRun(uint64_t now, bool toLog) {
  running_ = true;
  paused_ = false;
  logging_ = toLog;
  overran_ = false;
  startUs_ = now;
  pausedTotalUs_ = 0;
  // Run time 0 is tied to the start moment; each resume adds a further segment.
  segments_.assign(1, {0, now});
  nextSample_ = nextPing_ = 0;
  edgeCursorUs_ = now;
  // Pulses from before the start are taken as the baseline, so the first sample does not report
  // them.
  for (int i = 0; i < 2; ++i) lastCount_[i] = config_.signals.digital[i].CountAtUs(now);
  // A logging run records from the start: its memory has no room for trigger records.
  armed_ = !toLog && trigger_.code != 0;
  havePrev_ = false;
  logRun_.clear();
}

void HeronSimulator::Fire(uint64_t runUs) {
  // Disarmed first, so that later records pass. The callers stream the record that fired the
  // trigger after these two.
  armed_ = false;
  Stream({kStatusTriggered});
  std::vector<uint8_t> when{heron::kTriggerTimeRecord};
  Put32(when, Stamp(runUs));
  Stream(when);
}

void HeronSimulator::EndLogging() {
  if (!logging_) return;
  // A run without records leaves no entry. Outside a logging run the function does nothing, so
  // commands may call it without stopping a live stream.
  if (!logRun_.empty()) config_.loggedRuns.push_back(std::move(logRun_));
  logRun_.clear();
  logging_ = running_ = paused_ = false;
}

// The record is a head byte with the line states, two bytes for each enabled analog channel, then
// two for each enabled counter: two channels and one counter make 7 bytes. Calling it with counts
// moves lastCount_, so that must happen once per sample.
std::vector<uint8_t> HeronSimulator::SampleRecord(uint64_t absUs, bool withCounts) {
  std::vector<uint8_t> r;
  r.push_back(static_cast<uint8_t>(0x10 | InputStates(absUs)));
  // Counting from the run's start gives a signal the same phase in every run; otherwise it follows
  // the caller's clock.
  double t = (config_.analogFromRunStart ? absUs - startUs_ : absUs) / 1e6;
  for (int ch = 0; ch < 3; ++ch)
    if (AnalogEnabled(channels_.analog, ch))
      Put16(r, static_cast<uint16_t>(ExpectedRaw(ch, t, Gain(ch))));
  static constexpr uint8_t kCountBits[2] = {heron::kCount1, heron::kCount2};
  for (int i = 0; i < 2; ++i) {
    if (!(channels_.digital & kCountBits[i])) continue;
    uint64_t count = 0;
    if (withCounts) {
      // Pulses since the previous sample.
      uint64_t now = config_.signals.digital[i].CountAtUs(absUs);
      count = now - lastCount_[i];
      lastCount_[i] = now;
    }
    Put16(r, static_cast<uint32_t>(count & 0xFFFF));
  }
  return r;
}

bool HeronSimulator::TriggerLevel(uint64_t absUs, const std::vector<uint8_t>& sample,
                                  double& value) const {
  uint8_t code = trigger_.code;
  if (code == 4 || code == 5) {
    value = config_.signals.digital[code - 4].HighAtUs(absUs) ? 1 : 0;
    return true;
  }
  // Returning false means that there is no value to judge, and EmitSample then keeps holding the
  // stream back.
  if (code < 1 || code > 3) return false;
  // The nth enabled channel: its value sits at offset 1 + 2 (n - 1).
  int enabled = 0;
  for (int ch = 0; ch < 3; ++ch) enabled += AnalogEnabled(channels_.analog, ch);
  if (code > enabled) return false;
  // Channels are numbered among the enabled ones: with B and C on, code 2 means C, whose value
  // starts at offset 3.
  size_t at = 1 + 2u * (code - 1);
  value = static_cast<int16_t>(sample[at] << 8 | sample[at + 1]);
  return true;
}

void HeronSimulator::EmitSample(uint64_t k) {
  uint64_t runUs = k * timing_.period * timing_.multiplier;
  uint64_t abs = ToAbs(runUs);
  // Built even while the trigger is waiting, because this moves the pulse baseline; the first
  // sample let through then counts from the sample before it, not from the start.
  std::vector<uint8_t> rec = SampleRecord(abs, true);
  if (armed_) {
    double v;
    if (!TriggerLevel(abs, rec, v)) return;
    bool fired;
    if (trigger_.code >= 4) {
      fired = v == (trigger_.slope ? 1 : 0);  // a level, as for a line change
    } else {
      double threshold = trigger_.threshold;
      // An analog trigger needs a crossing between two samples. Rising with threshold 100, 90 then
      // 100 fires, but 100 then 110 does not, since the earlier value must lie below.
      fired = havePrev_ && (trigger_.slope ? (prevLevel_ < threshold && v >= threshold)
                                           : (prevLevel_ > threshold && v <= threshold));
    }
    havePrev_ = true;
    prevLevel_ = v;
    if (!fired) return;
    Fire(runUs);
  }
  Stream(rec);
}

void HeronSimulator::EmitEdge(uint64_t abs) {
  uint8_t states = InputStates(abs);
  if (armed_) {
    // A digital trigger waits for a level, looked at in every record the
    // box sends: samples and line changes alike, so a run without samples
    // starts too.
    if (trigger_.code != 4 && trigger_.code != 5) return;
    // Code 4 looks at bit 0 and code 5 at bit 1 of the states.
    if (((states >> (trigger_.code - 4)) & 1) != (trigger_.slope ? 1 : 0)) return;
    Fire(RunUs(abs));
  }
  std::vector<uint8_t> r{static_cast<uint8_t>(0x20 | states)};
  Put32(r, Stamp(RunUs(abs)));
  Stream(r);
}

void HeronSimulator::EmitPing(uint64_t j) {
  // A ping held back still uses up its number in Advance, so after the trigger the pings continue
  // on their original timetable.
  if (armed_) return;
  uint64_t runUs = j * PingUs();
  std::vector<uint8_t> r{static_cast<uint8_t>(0x50 | InputStates(ToAbs(runUs)))};
  Put16(r, static_cast<uint32_t>(std::llround(config_.signals.echoSeconds * 1e6)));
  Put32(r, Stamp(runUs));
  Stream(r);
}

void HeronSimulator::Stream(const std::vector<uint8_t>& rec) {
  if (config_.silent) return;
  if (logging_) {
    // Counts the current run and each stored one with its end marker, as the log amount command
    // does. A record that would pass the capacity is dropped whole.
    size_t used = logRun_.size() + 1;
    for (const auto& run : config_.loggedRuns) used += run.size() + 1;
    if (used + rec.size() > kLogCapacity) {  // memory full: the run ends here
      EndLogging();
      return;
    }
    logRun_.insert(logRun_.end(), rec.begin(), rec.end());
    return;
  }
  // A capacity of 0 means no limit. With 4096 and 4091 bytes waiting a 5-byte record still fits;
  // with 4092 it is replaced by the overrun byte, which is added beyond the limit, and the run
  // stops.
  if (config_.sendQueueCapacity && out_.size() + rec.size() > config_.sendQueueCapacity) {
    out_.push_back(kStatusOverrun);
    overran_ = true;
    running_ = armed_ = false;
    return;
  }
  out_.insert(out_.end(), rec.begin(), rec.end());
}

void HeronSimulator::Advance(uint64_t now) {
  now = std::max(now, lastNow_);
  lastNow_ = now;
  static constexpr uint8_t kTimingBits[2] = {heron::kTiming1, heron::kTiming2};
  // Tested again after each record, since Stream may end the run when the queue or the log memory
  // is full.
  while (running_ && !paused_) {
    constexpr uint64_t kNever = DigitalSource::kNever;
    // Widened before multiplying, as two 32-bit factors can overflow. An interval of zero means no
    // samples, leaving line changes and pings to run alone.
    uint64_t interval = uint64_t{timing_.period} * timing_.multiplier;
    uint64_t tSample = interval ? ToAbs(nextSample_ * interval) : kNever;
    uint64_t tEdge = kNever;
    for (int i = 0; i < 2; ++i)
      if (channels_.digital & kTimingBits[i])
        tEdge = std::min(tEdge, config_.signals.digital[i].NextEdgeAfterUs(edgeCursorUs_));
    uint64_t tPing = channels_.digital & heron::kMotion ? ToAbs(nextPing_ * PingUs()) : kNever;
    uint64_t t = std::min({tSample, tEdge, tPing});
    if (t == kNever || t > now) break;
    // At equal times the sample goes first: it may be the one that fires the trigger.
    if (t == tSample) {
      EmitSample(nextSample_++);
    } else if (t == tEdge) {
      EmitEdge(t);
      // The next search starts after this moment, so two timed lines that change together give one
      // record, which carries both states.
      edgeCursorUs_ = t;
    } else {
      EmitPing(nextPing_++);
    }
  }
}

}  // namespace boxsim
