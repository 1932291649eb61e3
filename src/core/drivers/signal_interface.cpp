#include "drivers/signal_interface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/clock.h"
#include "shell/dialog_template.h"
#include "shell/strings.h"
#include "shell/ui_seams.h"
#include "resource_ids.h"

SignalInterface* gSignalInterface = nullptr;

uint32_t ReadBigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void WriteBigEndian32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

namespace {
void SetText(char* field, const std::string& text) {
  size_t n = std::min<size_t>(text.size(), kModelTextSize - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}
}  // namespace

SignalInterface::SignalInterface() { SetText(model, LoadResourceString(kMsgNone)); }

SignalInterface::~SignalInterface() = default;

int16_t SignalInterface::ConnectWithProgress() {
  ConnectProgressSink& progress = ConnectProgress();
  bool ownDialog = !progress.IsOpen();
  if (ownDialog) {
    progress.Open();
    progress.SetIcons(0, 0);
  }
  SetText(model, LoadResourceString(kMsgNone));
  version[0] = '\0';
  connected = 0;
  ClearConditions();
  int16_t result = Connect();
  if (ownDialog) progress.Close();
  return result;
}

int SignalInterface::GetChannelRectangles(Rect* rects, int capacity, Point origin) const {
  DialogTemplate t;
  if (!LoadDialogTemplate(channelLayoutId, t)) return 0;
  int n = 0;
  // The first control is the picture itself.
  for (size_t j = 1; j < t.items.size() && n < capacity; ++j, ++n) {
    const DialogItemTemplate& it = t.items[j];
    if (it.style & kStyleDisabled) {
      rects[n] = {-100, -100, 1, 1};
      continue;
    }
    rects[n] = {static_cast<int16_t>(it.x + origin.x), static_cast<int16_t>(it.y + origin.y),
                static_cast<int16_t>(it.x + it.cx - 1 + origin.x),
                static_cast<int16_t>(it.y + it.cy - 1 + origin.y)};
  }
  return n;
}

void SignalInterface::FillCondition(CondRec& c, uint32_t period, uint32_t timePerSampleArg,
                                    int16_t condType, int16_t channel, double value,
                                    int16_t slope, uint8_t analogMask,
                                    const uint8_t* sensitivities) {
  c.type = condType;
  switch (condType) {
    case kCondChannel:
      c.channel = channel;
      if (channel > 3) {
        c.chanMask = static_cast<uint8_t>(1 << (channel - 4));
        int below = 0;
        for (uint8_t b = 1; b < c.chanMask; b <<= 1)
          if (analogMask & b) ++below;
        c.chanOffset = static_cast<int16_t>(2 * below);
        double counts = std::trunc(value / (10.0 / 32767.0));
        if ((channel == 4 || channel == 5) && sensitivities) counts *= sensitivities[channel - 4];
        // A threshold beyond what a channel can read is held at its limit
        // rather than wrapped round to the other sign.
        c.value = static_cast<int16_t>(std::clamp(counts, -32768.0, 32767.0));
        c.slope = slope;
      } else {
        c.chanMask = static_cast<uint8_t>(1 << channel);
        c.value = 0;
        c.slope = value > 0.0 ? 1 : 0;
      }
      break;
    case kCondTime: {
      // Truncated from whole microseconds, so that 0.3 s at 10 ms is 30
      // units and 1.005 s is 1005 ms, not one less from binary fractions.
      double us = std::round(value * 1000000.0);
      double units = period ? std::trunc(us / period) : 0.0;
      c.timeLimit = static_cast<int32_t>(std::clamp(units, 0.0, 2147483647.0));
      timePerSample = timePerSampleArg;
      c.msLimit = static_cast<int32_t>(std::clamp(std::trunc(us / 1000.0), 0.0, 2147483647.0));
      break;
    }
    case kCondSamples:
      c.countLimit = static_cast<int32_t>(std::clamp(std::trunc(value), 0.0, 2147483647.0));
      break;
    default:
      break;
  }
}

int16_t SignalInterface::SetStartCondition(uint32_t period, uint32_t tps, int16_t condType,
                                           int16_t channel, double value, int16_t slope,
                                           uint8_t analogMask, const uint8_t* sensitivities) {
  FillCondition(startCond, period, tps, condType, channel, value, slope, analogMask,
                sensitivities);
  return 0;
}

int16_t SignalInterface::SetStopCondition(uint32_t period, uint32_t tps, int16_t condType,
                                          int16_t channel, double value, int16_t slope,
                                          uint8_t analogMask, const uint8_t* sensitivities) {
  FillCondition(stopCond, period, tps, condType, channel, value, slope, analogMask,
                sensitivities);
  return 0;
}

void SignalInterface::Arm(const CondRec& c, int16_t stopPhase) {
  curCond = c;
  inStopPhase = stopPhase;
  debounceCount = 0;
  curTime = 0;
  accumTime = 0;
  sampleCount = 0;
  armTick = TickCount();
}

void SignalInterface::SetStartCurCondition() {
  startTime = 0;
  firstSample = 1;
  if (startCond.type == kCondNone) {
    SetEndCurCondition();
    return;
  }
  Arm(startCond, 0);
}

void SignalInterface::SetEndCurCondition() { Arm(stopCond, 1); }

void SignalInterface::SetCondStarted() {
  inStopPhase = 1;
  startTime = 0;
  curCond.type = kCondNone;
  firstSample = 1;
}

void SignalInterface::ClearConditions() {
  curCond.type = startCond.type = stopCond.type = kCondNone;
  startTime = 0;
}

Boolean SignalInterface::CheckCurCondition(uint8_t* record) {
  if (!record) {
    if (curCond.type == kCondTime &&
        static_cast<int64_t>(TickCount() - armTick) >= curCond.msLimit)
      goto met;
    return FALSE;
  }
  {
    uint8_t kind = record[0] & 0xF0;
    if (kind == kRecSample) {
      if (firstSample) {
        firstSample = 0;
      } else {
        accumTime += timePerSample;
      }
      curTime = accumTime;
    } else if (kind == kRecDigital) {
      curTime = ReadBigEndian32(record + 1);
    } else if (kind == kRecEcho) {
      curTime = ReadBigEndian32(record + 3);
    }

    bool isMet = false;
    switch (curCond.type) {
      case kCondChannel:
        if (curCond.channel > 3) {
          if (kind != kRecSample) break;
          const uint8_t* v = record + 1 + curCond.chanOffset;
          int16_t raw = static_cast<int16_t>((v[0] << 8) | v[1]);
          bool farSide = curCond.slope ? raw < curCond.value : raw > curCond.value;
          if (debounceCount < 3) {
            debounceCount = farSide ? debounceCount + 1 : 0;
          } else {
            isMet = !farSide;
          }
        } else if (kind == kRecSample || kind == kRecDigital) {
          bool high = (record[0] & curCond.chanMask) != 0;
          isMet = curCond.slope ? high : !high;
        }
        break;
      case kCondTime:
        isMet = curTime >= static_cast<uint32_t>(curCond.timeLimit) ||
                (kind == kRecStatus &&
                 static_cast<int64_t>(TickCount() - armTick) >= curCond.msLimit);
        break;
      case kCondSamples:
        if (kind == kRecSample) isMet = ++sampleCount >= curCond.countLimit;
        break;
      default:
        break;
    }
    if (!isMet) return FALSE;
  }
met:
  curCond.type = kCondNone;
  if (!inStopPhase) {
    startTime = curTime;
    if (record) AdjustTimeStamp(record);
    SetEndCurCondition();
    // The sample that starts the run is its first one: a count to stop at
    // includes it, as it does when the run starts at once.
    if (record && (record[0] & 0xF0) == kRecSample && curCond.type == kCondSamples &&
        ++sampleCount >= curCond.countLimit)
      curCond.type = kCondNone;
  }
  return TRUE;
}

void SignalInterface::AdjustTimeStamp(uint8_t* record) const {
  if (!startTime || !record) return;
  uint8_t kind = record[0] & 0xF0;
  uint8_t* stamp = kind == kRecDigital ? record + 1 : kind == kRecEcho ? record + 3 : nullptr;
  if (stamp) WriteBigEndian32(stamp, ReadBigEndian32(stamp) - startTime);
}

size_t StreamRecordLength(uint8_t header, size_t sampleLength) {
  switch (header & 0xF0) {
    case kRecSample: return sampleLength;
    case kRecDigital: return 5;
    case kRecValue: return 3;
    case kRecMarker: case kRecStatus: return 1;
    case kRecEcho: return 7;
    default: return 0;
  }
}
