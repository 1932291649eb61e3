#include "acquisition/experiment.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "acquisition/data_cache.h"
#include "setup/ch_setup.h"
#include "setup/sampling.h"
#include "shell/alerts.h"
#include "shell/util.h"

void ExpInput::NewValue(double t, double v, uint32_t stamp, uint8_t head) {
  if (numValues > 0) integral += (value + v) * (t - time);
  value = v;
  time = t;
  index = stamp;
  header = head;
  ++numValues;
  hasValue = TRUE;
  sum += v;
  sumSquares += v * v;
  minValue = std::min(minValue, v);
  maxValue = std::max(maxValue, v);
  history[historyIndex] = {static_cast<float>(v), static_cast<float>(t)};
  historyIndex = static_cast<int16_t>((historyIndex + 1) % kHistorySize);
}

void ExpInput::Default() {
  value = 0.0;
  time = -1.0;
  index = 0;
  numValues = 0;
  hasValue = FALSE;
  sum = sumSquares = integral = 0.0;
  minValue = 2147483647.0;
  maxValue = -2147483647.0;
  historyIndex = 0;
}

void ExpInput::UndoValue() {
  if (numValues <= 1) {
    Default();
    return;
  }
  int last = (historyIndex + kHistorySize - 1) % kHistorySize;
  int prev = (last + kHistorySize - 1) % kHistorySize;
  double v = history[last].value, t = history[last].time;
  double pv = history[prev].value, pt = history[prev].time;
  sum -= v;
  sumSquares -= v * v;
  integral -= (pv + v) * (t - pt);
  value = pv;
  time = pt;
  --numValues;
  historyIndex = static_cast<int16_t>(last);
}

Experiment::Experiment(const SampleState& state) : state_(state) {
  analogCount_ = CountSetBits(state.analogMask);
  analogBytes_ = static_cast<int16_t>(2 * analogCount_);
  countingBytes_ = static_cast<int16_t>(2 * CountSetBits(state.countMask));
  secondsPerUnit_ = state.basePeriod * 0.000001;
  inputs_.reserve(kMaxInputs);
}

ExpInput* Experiment::AddChannelInput(ChSetupRec* channel, const char* name) {
  if (!channel || !channel->plugIconID) return nullptr;
  const char* n = name ? name : "";
  for (ExpInput& in : inputs_)
    if (in.type == kInputChannel && in.channel == channel && std::strcmp(in.name, n) == 0) return &in;
  if (inputs_.size() >= kMaxInputs) {
    ErrorAlert(212, 21212);
    return nullptr;
  }
  ExpInput in;
  in.type = kInputChannel;
  in.channel = channel;
  std::snprintf(in.name, sizeof in.name, "%s", n);
  if (channel->channelKind == kAnalogChannel) {
    in.analogIndex = GetSetBitIndex(state_.analogMask, channel->channelBit);
    in.calibrated = channel->sensorID && std::strcmp(n, channel->measurementName) == 0 ? TRUE : FALSE;
  }
  in.Default();
  inputs_.push_back(in);
  return &inputs_.back();
}

void Experiment::ClearHasValueFlags() {
  for (ExpInput& in : inputs_) in.hasValue = FALSE;
}

Experiment::Outcome Experiment::ProcessRecords(const uint8_t* data, size_t n, size_t& consumed,
                                                bool keyboardSampling) {
  size_t pos = 0;
  int16_t A[8] = {}, B[8] = {};
  while (pos < n) {
    uint8_t h = data[pos];
    uint8_t kind = h & 0xF0, low = h & 0x0F;
    size_t length = 0;
    uint8_t changed = 0;
    switch (kind) {
      case 0x10:
        length = 1 + static_cast<size_t>(analogBytes_ + countingBytes_);
        break;
      case 0x20: length = 5; break;
      case 0x30: length = 3; break;
      case 0x40: case 0x60: length = 1; break;
      case 0x50: length = 7; break;
      default:
        consumed = pos;
        ErrorAlert(212, 21203);
        return kMalformed;
    }
    if (pos + length > n) break;  // whole records only
    const uint8_t* r = data + pos;
    if (kind == 0x60 && (low & 0x08)) {
      consumed = pos;
      return kEndOfData;
    }
    if (kind == 0x10) {
      if (firstSample_) firstSample_ = false;
      else curTime_ = (accumTime_ += state_.periodMultiplier);
      for (int j = 0; j < analogCount_ && j < 8; ++j) {
        A[j] = static_cast<int16_t>((r[1 + 2 * j] << 8) | r[2 + 2 * j]);
        uint8_t g = j < 5 ? state_.analogGain[j] : 0;
        if (g == 2) A[j] = B[j] = static_cast<int16_t>(std::clamp(2 * A[j], -32767, 32767));
        else B[j] = g == 10 || g == 100 ? static_cast<int16_t>(A[j] / g) : A[j];
      }
    } else if (kind == 0x20) {
      curTime_ = (uint32_t{r[1]} << 24) | (uint32_t{r[2]} << 16) | (uint32_t{r[3]} << 8) | r[4];
      changed = static_cast<uint8_t>(digitalStates_ ^ low);
      digitalStates_ = low;
    } else if (kind == 0x50) {
      curTime_ = (uint32_t{r[3]} << 24) | (uint32_t{r[4]} << 16) | (uint32_t{r[5]} << 8) | r[6];
    } else if (kind == 0x40) {
      ClearHasValueFlags();
      pos += length;
      continue;
    }
    double t = curTime_ * secondsPerUnit_;
    for (ExpInput& in : inputs_) {
      if (in.type != kInputChannel || !in.channel) continue;
      const ChSetupRec& ch = *in.channel;
      bool produced = false;
      double value = 0.0;
      if (ch.channelKind == kAnalogChannel) {
        if (kind == 0x10) {
          bool enabled = state_.analogMask & ch.channelBit;
          in.raw = enabled ? B[in.analogIndex] : 0;
          double volts = CountsToVolts(ch, A[in.analogIndex]);
          value = in.calibrated ? VoltsToValue(ch, volts) : ch.channelIndex == 8 ? 0.05 * volts : volts;
          produced = true;
        } else {
          in.raw = 0;
        }
      } else {
        bool high = low & ch.channelBit;
        value = high ? 1.0 : 0.0;
        in.raw = high ? 0x4000 : 0;
        bool timing = state_.timingMask & ch.channelBit;
        produced = (kind == 0x10 && !timing) || (kind == 0x20 && (changed & ch.channelBit));
      }
      if (produced && !in.skipValues) {
        in.NewValue(t, value, curTime_, h);
        if (in.cache && !keyboardSampling) in.cache->Write(static_cast<float>(t), static_cast<float>(value));
      }
    }
    pos += length;
  }
  consumed = pos;
  return kWalked;
}
