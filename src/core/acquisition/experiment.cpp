/*
 * Turns the box's byte stream into values for a run's inputs. SetupInputs asks AddInput for what
 * the open displays name; compiling a formula calls back into AddInput, so the inputs it depends
 * on land earlier in the list. Decode then reads one record, updates the shared time, analog,
 * count and line state, and evaluates the inputs in list order, so a formula finds its operands up
 * to date. For a recorded run SetupInputs also creates the caches, and ProcessCaches closes them
 * and hands them over at the end.
 */
#include "acquisition/experiment.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "data/data_cache.h"
#include "calc/calculations.h"
#include "calc/compiler.h"
#include "calc/digital_timing.h"
#include "calc/parser.h"
#include "display/display.h"
#include "drivers/signal_interface.h"
#include "platform/memory.h"
#include "setup/ch_setup.h"
#include "setup/sampling.h"
#include "setup/setup_globals.h"
#include "shell/alerts.h"
#include "shell/util.h"
#include "resource_ids.h"

namespace {

constexpr size_t kCacheOverhead = 614;  // bytes a cache costs besides its values
// A share smaller than this for each cache refuses the run.
constexpr long kMinCacheValues = 128;
constexpr long kKeyboardCacheValues = 512;
constexpr size_t kMinRecordingRoom = 1638;

// The sensor formula of a channel's measurement `name`.
const char* ChannelFormula(const ChSetupRec* channel, const char* name) {
  const CalcRec* c = FindChannelCalc(channel, name);
  return c ? c->expression : nullptr;
}

}  // namespace

Experiment::Experiment(const SampleState& state) {
  SetState(state);
  inputs_.reserve(kMaxInputs);  // inputs point at each other: never move them
}

Experiment::~Experiment() {
  for (ExpInput& in : inputs_) ReleaseExpression(in.calc);
}

void Experiment::SetState(const SampleState& state) {
  state_ = state;
  analogCount_ = CountSetBits(state.analogMask);
  analogBytes_ = static_cast<int16_t>(2 * analogCount_);
  countingBytes_ = static_cast<int16_t>(2 * CountSetBits(state.countMask));
  secondsPerUnit_ = state.basePeriod * 0.000001;
  for (ExpInput& in : inputs_)
    if (in.type == kSourceChannel && in.channel && in.channel->channelKind == kAnalogChannel)
      in.analogIndex = GetSetBitIndex(state_.analogMask, in.channel->channelBit);
}

// Nested inputs fall to the default and are never matched, so each gets an entry of its own.
ExpInput* Experiment::Find(int16_t type, const ChSetupRec* channel, const char* name) {
  for (ExpInput& in : inputs_) {
    if (in.type != type) continue;
    switch (type) {
      case kSourceChannel:
        if (in.channel == channel && SameName(in.name, name)) return &in;
        break;
      case kSourceCalculation:
        if (SameName(in.name, name)) return &in;
        break;
      case kSourceKeyboard:
        return &in;
      case kSourceTiming:
        // The second byte of a timing name is a measurement index, so it is compared as a number
        // and not as text.
        if (in.channel == channel && in.name[1] == name[1]) return &in;
        break;
      default:
        break;
    }
  }
  return nullptr;
}

ExpInput* Experiment::AddInput(InputRec* rec, Display* display, const char* expression) {
  if (!rec) return nullptr;
  return AddInput(rec->type, rec->channel, rec->name, display, rec, expression);
}

ExpInput* Experiment::AddInput(int16_t type, ChSetupRec* channel, const char* name,
                               Display* display, InputRec* rec, const char* expression) {
  // Two bytes, because timing inputs read name[1] and copy both.
  static const char kNoName[2] = {};
  if (!name) name = kNoName;
  switch (type) {
    case kSourceChannel:
    case kSourceTiming:
      if (!channel || !channel->plugIconID) return nullptr;
      break;
    case kSourceCalculation:
    case kSourceNested:
      break;
    case kSourceKeyboard:
      if (!gKeyboardSampling) return nullptr;
      break;
    default:
      return nullptr;  // time, stored data: nothing to acquire
  }
  if (ExpInput* found = Find(type, channel, name)) return Link(found, display, rec);
  if (inputs_.size() >= kMaxInputs) {
    ErrorAlert(kDlgAlertGeneral, kMsgTooManyInputs);
    return nullptr;
  }

  ExpToken* calc = nullptr;
  // A timing name is binary and does not name a formula to look up.
  bool named = type != kSourceTiming && name[0] != '\0';
  if (named || expression) {
    // A measurement or calculation met again while its own formula compiles.
    for (int i = 0; i < compileTop_ && (type == kSourceChannel || type == kSourceCalculation); ++i) {
      const Compiling& c = compileStack_[i];
      if (c.type == type && (type == kSourceCalculation || c.channel == channel) && SameName(c.name, name)) {
        ErrorAlert(kDlgAlertCompile, kMsgCalcRefersToItself);
        compileAlerted_ = true;
        return nullptr;
      }
    }
    if (compileTop_ >= kCompileStackDepth) {
      ErrorAlert(kDlgAlertCompile, kMsgCannotCompile);
      compileAlerted_ = true;
      return nullptr;
    }
    // `text` may point into this buffer, so it has to live until the compile is done.
    char postfix[kConvertedTextSize] = {};
    const char* text = expression;
    // A given expression wins over the sensor's or the calculator's formula. A channel without any
    // text delivers its plain reading.
    if (!text && type == kSourceChannel) text = ChannelFormula(channel, name);
    if (!text && type == kSourceCalculation && CalculatorGetExpression(name, postfix)) text = postfix;
    if (text && text[0]) {
      if (compileTop_ == 0) compileAlerted_ = false;
      // The entry stays on the stack only while CompileExpression runs, so that nested calls of
      // AddInput can check against it.
      Compiling& c = compileStack_[compileTop_++];
      c.type = type;
      c.channel = channel;
      CopyCString(c.name, name);
      // Sensor formulas name their own sensor's signals; calculations, any channel.
      ChSetupRec* context = type == kSourceCalculation ? nullptr : channel;
      calc = CompileExpression(this, context, text);
      --compileTop_;
      if (!calc) {
        // One mistake deep in a chain of formulas is told once, not at every level.
        if (!compileAlerted_) ErrorAlert(kDlgAlertCompile, kMsgCannotCompile);
        compileAlerted_ = true;
        return nullptr;
      }
      // The formula may have added inputs of its own, even up to the limit.
      if (inputs_.size() >= kMaxInputs) {
        ReleaseExpression(calc);
        ErrorAlert(kDlgAlertGeneral, kMsgTooManyInputs);
        return nullptr;
      }
    }
  }
  // References are collected before the input is added, so a refusal here leaves no half-made
  // entry. The extra slot stays null.
  ExpInput* refs[kMaxCalcInputs + 1] = {};
  int nrefs = 0;
  for (const ExpToken* t = calc; t && t->type != kTokenListEnd; ++t) {
    if (t->type != kTokenInput) continue;
    if (nrefs == kMaxCalcInputs) {
      // Evaluating without the references past the tenth would be wrong.
      ErrorAlert(kDlgAlertCannotStart, kMsgTooManyCalcInputs);
      ReleaseExpression(calc);
      return nullptr;
    }
    refs[nrefs++] = t->input;
  }
  // The size checks above keep the list within its reserved capacity, so this cannot move the
  // inputs that `refs` points at.
  inputs_.emplace_back();

  ExpInput& in = inputs_.back();
  in.type = type;
  in.channel = channel;
  if (type == kSourceTiming) std::memcpy(in.name, name, 2);
  else CopyCString(in.name, name);
  in.calc = calc;
  std::copy(std::begin(refs), std::end(refs), in.calcInputs);
  // Link clears this again once a display that does not block its input takes part.
  in.skipValues = display && display->blockInput ? TRUE : FALSE;
  if (type == kSourceChannel && channel->channelKind == kAnalogChannel) {
    in.analogIndex = GetSetBitIndex(state_.analogMask, channel->channelBit);
    // Only the measurement the channel itself is named for counts as calibrated; Evaluate then
    // converts volts directly and leaves the formula unused.
    in.calibrated = channel->sensorID && SameName(name, channel->measurementName) ? TRUE : FALSE;
  }
  if (type == kSourceTiming) {
    // The cast keeps an index above 127 from turning negative. An index past the channel's
    // measurements skips the timing setup below.
    int m = static_cast<uint8_t>(name[1]);
    if (m < channel->numMeasurements) {
      const DigitalMeasurement& dm = channel->measurements[m];
      in.timingType = dm.measType;
      in.stepCount = std::min<int16_t>(dm.numSteps, kMaxSteps);
      std::memcpy(in.steps, dm.steps, sizeof in.steps);
      if (in.timingType == 2 && channel->numParams > 0) {
        in.windowSeconds = channel->params[0].value;
        // The cast drops part ticks, so 2.7 becomes 2. A unit of zero gives 0 instead of a
        // division by it.
        in.windowTicks = secondsPerUnit_ > 0 ? static_cast<int32_t>(in.windowSeconds / secondsPerUnit_) : 0;
      }
      // The step's high four bits hold the counting channel's bit, which is turned into its
      // position among the counts of a sample.
      if (in.timingType == 5 && in.stepCount > 0)
        in.counterIndex = GetSetBitIndex(state_.countMask, in.steps[0] >> 4);
    }
    in.lineCount = channel->numChannels;
  }
  in.cache = nullptr;
  in.Default();
  return Link(&in, display, rec);
}

// Moves the remaining links to the front and clears the rest, which keeps the free slots together
// at the end. A link left behind would let ProcessCaches call a display that is gone.
void Experiment::Unlink(const Display* display) {
  for (ExpInput& in : inputs_) {
    ExpInput::Link* kept = in.displays;
    for (ExpInput::Link& l : in.displays)
      if (l.display && l.display != display) *kept++ = l;
    while (kept != std::end(in.displays)) *kept++ = {};
  }
}

// Formula inputs come without a display and pass straight through. needsCache is set once per
// input, so two displays showing runs raise cachedInputs_ by one. When the slots are full the
// result is nullptr, though the input stays in the list.
ExpInput* Experiment::Link(ExpInput* in, Display* display, InputRec* rec) {
  if (!display) return in;
  int n = 0;
  while (n < kMaxDisplayLinks && in->displays[n].display) ++n;
  if (n >= kMaxDisplayLinks) {
    ErrorAlert(kDlgAlertGeneral, kMsgTooManyInputUsers);
    return nullptr;
  }
  in->displays[n] = {display, rec};
  if (display->showsRuns && !in->cache && !in->needsCache) {
    in->needsCache = true;
    ++cachedInputs_;
  }
  if (!display->blockInput) in->skipValues = FALSE;
  return in;
}

// A refused input does not stop the run; FALSE comes only from too little memory. Without a
// dataSetName no caches are made.
Boolean Experiment::SetupInputs(const char* dataSetName, Boolean keyboardSampling) {
  size_t room = AvailableBlockBytes();
  if (dataSetName && room < kMinRecordingRoom) {
    ErrorAlert(kDlgAlertOutOfMemory, kMsgMemoryForRun);
    return FALSE;
  }
  if (keyboardSampling) {
    if (ExpInput* kb = AddInput(kSourceKeyboard, nullptr, nullptr, nullptr, nullptr, nullptr)) {
      if (!kb->needsCache) {
        kb->needsCache = true;
        ++cachedInputs_;
      }
    }
  }
  for (Display* d = gDisplayList; d; d = d->GetNext()) {
    // The display's list carries no count; an entry of kSourceNone ends it.
    for (InputRec* rec = d->Inputs(); rec->type != kSourceNone; ++rec) AddInput(rec, d);
    if (d->XInput()->type != kSourceNone) AddInput(d->XInput(), d);
  }
  if (!dataSetName || cachedInputs_ == 0) return TRUE;

  // The subtraction is signed, so a shortage comes out negative and yields 0 values. With 16000
  // bytes left, two caches and values of 8 bytes, each would get 16000 / 8 / 2 = 1000.
  long share = static_cast<long>(room) -
               static_cast<long>(kMemoryReserve + kCacheOverhead * cachedInputs_);
  long values = share > 0 ? share / static_cast<long>(sizeof(DataValue)) / cachedInputs_ : 0;
  if (values < kMinCacheValues) {
    ErrorAlert(kDlgAlertOutOfMemory, kMsgMemoryForRun);
    return FALSE;
  }
  for (ExpInput& in : inputs_) {
    if (!in.needsCache) continue;
    long size;
    int16_t cacheType;
    if (in.type == kSourceChannel || in.type == kSourceCalculation) {
      size = values;
      cacheType = in.type;
    } else if (in.type == kSourceKeyboard) {
      size = kKeyboardCacheValues;
      cacheType = kSourceKeyboard;
    } else {
      continue;
    }
    char name[32], setName[255];
    CopyCString(name, in.name);
    CopyCString(setName, dataSetName);
    DataCache* cache = new DataCache(cacheType, in.channel, name, setName, size);
    if (!cache) continue;  // the pool is full: alerted
    if (cache->Exception()) {
      ErrorAlert(kDlgAlertOutOfMemory, kMsgMemoryForRun);
      // The input goes on without a cache, and the run still starts.
      delete cache;
      continue;
    }
    // Access stays open for the whole run, until ProcessCaches ends it.
    cache->BeginDataAccess();
    in.cache = cache;
  }
  return TRUE;
}

// Decode calls this at a marker record, which also sends step sequences back to their start.
void Experiment::ClearHasValueFlags() {
  for (ExpInput& in : inputs_) {
    in.hasValue = FALSE;
    in.stepPos = 0;
  }
}

void Experiment::DefaultAll() {
  for (ExpInput& in : inputs_) in.Default();
}

// With firstSample_ set the next sample keeps time 0 instead of adding a period. All four lines
// count as high, so the first digital record reports as changed just those that are low.
void Experiment::RestartTime() {
  curTime_ = 0;
  accumTime_ = 0;
  firstSample_ = true;
  digitalStates_ = 0x0F;
}

// Access is ended before the values are counted, and compacting comes before the displays receive
// the cache.
void Experiment::ProcessCaches() {
  for (ExpInput& in : inputs_) {
    DataCache* cache = in.cache;
    if (!cache) continue;
    cache->EndDataAccess();
    if (cache->NumValues() == 0) {
      delete cache;
      in.cache = nullptr;
      continue;
    }
    cache->Compact();
    for (const ExpInput::Link& l : in.displays)
      if (l.display && l.display->showsRuns) l.display->Cache(l.input, cache);
  }
  DisposeUnusedDataCaches();
  // What no display kept is gone now.
  for (ExpInput& in : inputs_) {
    bool alive = false;
    // in.cache is only compared here, never followed, since the disposal above may have freed what
    // it points to.
    for (DataCache* c = FirstDataCache(); c && !alive; c = c->Next()) alive = c == in.cache;
    if (!alive) in.cache = nullptr;
  }
}

// Works out one input for one record. `fresh` is set either way, so a value left from an earlier
// record is not written to the cache again.
void Experiment::Evaluate(ExpInput& in, uint8_t kind, uint8_t low, uint8_t changed,
                          int16_t value16) {
  double t = curTime_ * secondsPerUnit_;
  double value = 0.0, time = t;
  bool produced = false;
  in.raw = 0;
  switch (in.type) {
    case kSourceChannel: {
      const ChSetupRec& ch = *in.channel;
      if (ch.channelKind == kAnalogChannel) {
        if (kind != kRecSample) break;
        if (!(state_.analogMask & ch.channelBit)) break;
        // `raw` takes the reading with a gain of 10 or 100 divided out, while the volts below come
        // from A_.
        in.raw = B_[in.analogIndex];
        if (!in.calc || in.calibrated) {
          double volts = CountsToVolts(ch, A_[in.analogIndex]);
          // Without calibration, channel index 8 is scaled by 0.05, so 2 volts give 0.1.
          value = in.calibrated ? VoltsToValue(ch, volts) : ch.channelIndex == 8 ? 0.05 * volts : volts;
          produced = true;
        } else if (!in.skipValues) {
          produced = EvaluateCalc(&in, curTime_, secondsPerUnit_, lastHeader_, &value, &time);
        }
      } else if (!in.calc) {
        bool high = low & ch.channelBit;
        value = high ? 1.0 : 0.0;
        in.raw = high ? 0x4000 : 0;
        bool timing = state_.timingMask & ch.channelBit;
        // A line outside timingMask is reported at each sample; a digital record reports a line
        // only when its own bit changed.
        produced = (kind == kRecSample && !timing) || (kind == kRecDigital && (changed & ch.channelBit));
      } else if (!in.skipValues) {
        produced = EvaluateCalc(&in, curTime_, secondsPerUnit_, lastHeader_, &value, &time);
      }
      break;
    }
    case kSourceCalculation:
    case kSourceNested:
      if (!in.skipValues)
        produced = EvaluateCalc(&in, curTime_, secondsPerUnit_, lastHeader_, &value, &time);
      break;
    case kSourceTiming:
      produced = DigitalTimeCount(&in, kind, low, changed, static_cast<uint16_t>(value16), counts_,
                                  curTime_, secondsPerUnit_, &value, &time);
      break;
    default:  // keyboard values come from the keyboard dialog
      break;
  }
  in.fresh = produced;
  // Skipped inputs bypass NewValue and just take over the latest value and time.
  if (produced && !in.skipValues) in.NewValue(time, value, curTime_, lastHeader_);
  else if (produced) in.value = value, in.time = time;
}

// `length` is 0 unless the record was consumed, so the caller's position stays in front of an
// incomplete one until more bytes arrive.
Experiment::Step Experiment::Decode(const uint8_t* r, size_t avail, size_t& length) {
  length = 0;
  if (avail == 0) return kIncomplete;
  uint8_t h = r[0];
  uint8_t kind = h & 0xF0, low = h & 0x0F;
  length = StreamRecordLength(h, 1 + static_cast<size_t>(analogBytes_ + countingBytes_));
  if (length == 0) return kMalformed;
  if (length > avail) {
    length = 0;
    return kIncomplete;
  }
  if (kind == kRecStatus) {
    if (low & 0x08) {
      length = 0;  // the walk stays at the end mark
      return kEndOfData;
    }
    return kNoValues;
  }
  if (kind == kRecMarker) {
    ClearHasValueFlags();
    for (ExpInput& in : inputs_) in.fresh = false;
    return kNoValues;
  }
  // Status and marker records have returned by now, so LastKind() tells the last record that went
  // on to evaluation.
  lastHeader_ = h;
  uint8_t changed = 0;
  int16_t value16 = 0;
  if (kind == kRecSample) {
    // Samples keep their own clock in accumTime_, because digital and echo records overwrite
    // curTime_. With a multiplier of 10, samples fall at 0, 10 and 20 even if an edge at 13 comes
    // between.
    if (firstSample_) firstSample_ = false;
    else curTime_ = (accumTime_ += state_.periodMultiplier);
    int analog = std::min<int>(analogCount_, 8);
    for (int j = 0; j < analog; ++j) {
      // The box sends the high byte first: 0x12 0x34 is 0x1234.
      A_[j] = static_cast<int16_t>((r[1 + 2 * j] << 8) | r[2 + 2 * j]);
      uint8_t g = j < 5 ? state_.analogGain[j] : 0;
      // Doubling can leave the 16-bit range, so it is clamped: 20000 becomes 32767, not a wrapped
      // negative. For gains 10 and 100 only B_ is divided, 1234 at gain 10 giving 123.
      if (g == 2) A_[j] = B_[j] = static_cast<int16_t>(std::clamp(2 * A_[j], -32767, 32767));
      else B_[j] = g == 10 || g == 100 ? static_cast<int16_t>(A_[j] / g) : A_[j];
    }
    // The counts follow directly after the analog bytes, also high byte first.
    const uint8_t* c = r + 1 + analogBytes_;
    for (int k = 0; k < countingBytes_ / 2 && k < 8; ++k)
      counts_[k] = static_cast<uint16_t>((c[2 * k] << 8) | c[2 * k + 1]);
  } else if (kind == kRecDigital) {
    // The record carries an absolute time in base units. The exclusive or marks the lines that
    // moved: 0x0F before and 0x0E now give 0x01.
    curTime_ = (uint32_t{r[1]} << 24) | (uint32_t{r[2]} << 16) | (uint32_t{r[3]} << 8) | r[4];
    changed = static_cast<uint8_t>(digitalStates_ ^ low);
    digitalStates_ = low;
  } else if (kind == kRecValue) {
    // This record brings no time of its own, so curTime_ stays where the previous one left it.
    value16 = static_cast<int16_t>((r[1] << 8) | r[2]);
  } else {  // echo
    value16 = static_cast<int16_t>((r[1] << 8) | r[2]);
    curTime_ = (uint32_t{r[3]} << 24) | (uint32_t{r[4]} << 16) | (uint32_t{r[5]} << 8) | r[6];
  }
  for (ExpInput& in : inputs_) Evaluate(in, kind, low, changed, value16);
  return kValues;
}

// The step passed to Walk never ends it, so kEndedByCaller cannot be the result. A bad record is
// not consumed, and passing the same bytes again alerts again.
Experiment::Outcome Experiment::ProcessRecords(const uint8_t* data, size_t n, size_t& consumed,
                                                bool keyboardSampling, bool stopWhenFull) {
  Outcome outcome = Walk(data, n, consumed, keyboardSampling, stopWhenFull, [] { return false; });
  if (outcome == kMalformedRecord) ErrorAlert(kDlgAlertGeneral, kMsgBadInterfaceData);
  return outcome;
}
