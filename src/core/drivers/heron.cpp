#include "drivers/heron.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "drivers/firmware_download.h"
#include "drivers/heron_protocol.h"
#include "drivers/serial_link.h"
#include "drivers/srecord.h"
#include "platform/clock.h"
#include "platform/program_dir.h"
#include "shell/alerts.h"
#include "shell/resources.h"
#include "shell/strings.h"
#include "shell/ui_seams.h"
#include "shell/util.h"
#include "resource_ids.h"

using namespace heron;

namespace {

constexpr size_t kMaxImageBytes = 51200;

int Send(std::initializer_list<uint8_t> bytes) {
  std::vector<uint8_t> b(bytes);
  return WriteSerialData(b.data(), static_cast<long>(b.size()));
}

int CountBits(uint8_t v) { return CountSetBits(v); }

}  // namespace

Heron::Heron() : ModelInterface(kHeron) {
  if (gCommPort != -1) CloseCommPort();
  work_.resize(32000);
}

Heron::~Heron() { CloseCommPort(); }

Boolean Heron::IsDeviceHeron(std::string& modelText, std::string& versionText,
                             bool& needsFirmware, bool& needsPatch, uint32_t& selfTest) {
  FlushSerialOutput();
  FlushSerialInput();
  selfTest = 0;
  if (WriteSerialByte(kIdentifyCmd) != 0) return FALSE;
  TickSleep(650);
  uint8_t reply[256];
  long n = 255;
  int err = ReadSerialAvailable(reply, n);
  // The old ROM answers at another speed: its bytes arrive garbled.
  bool garbled = (err & kCeFrame) != 0;
  if (!garbled && (err || n == 0)) return FALSE;
  Identification id = ParseIdentification(reply, static_cast<size_t>(n), garbled);
  if (!id.heron) return FALSE;
  if (garbled) {
    needsPatch = true;
    return TRUE;
  }
  modelText = id.model;
  versionText = id.version;
  needsFirmware = id.needsFirmware;
  needsPatch = needsPatch || id.needsPatch;
  selfTest = id.selfTest;
  return TRUE;
}

bool Heron::LoadImage(const char* fileName, int resourceId, std::string& text) {
  // A file next to the program comes first, so a box's firmware can be
  // updated without a new program.
  std::error_code ec;
  std::string dir = ProgramDirectory();
  std::filesystem::path file = std::filesystem::path(dir) / fileName;
  if (!dir.empty() && std::filesystem::is_regular_file(file, ec)) {
    std::ifstream in(file, std::ios::binary);
    text.assign(kMaxImageBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(kMaxImageBytes));
    text.resize(static_cast<size_t>(in.gcount()));
    if (!text.empty()) return true;
  }
  auto blob = FindResourceBlob("RCDATA", resourceId);
  if (blob.data() == nullptr) {
    ErrorAlert(kDlgAlertGeneral, kMsgNoDownloadResource);
    return false;
  }
  if (blob.empty()) {
    ErrorAlert(kDlgAlertGeneral, kMsgCannotReadDownload);
    return false;
  }
  text.assign(blob.begin(), blob.end());
  return true;
}

bool Heron::DownloadImage(const std::string& text, bool patch) {
  auto send = [patch](const SRecord& r) {
    char echo = 0;
    if (patch) {
      // The old ROM takes its bytes slowly.
      if (WriteSerialByte(kDownloadRecordCmd) != 0) return false;
      TickSleep(10);
      for (uint8_t b : r.bytes) {
        if (WriteSerialByte(static_cast<char>(b)) != 0) return false;
        TickSleep(10);
      }
      WaitForSerialByte(1000, &echo);
      return true;
    }
    std::vector<uint8_t> out;
    out.push_back(kDownloadRecordCmd);
    out.insert(out.end(), r.bytes.begin(), r.bytes.end());
    if (WriteSerialData(out.data(), static_cast<long>(out.size())) != 0) return false;
    // The box echoes each record's checksum.
    return WaitForSerialByte(1000, &echo) == 0 && static_cast<uint8_t>(echo) == r.bytes.back();
  };
  if (!WalkFirmwareDownload(text, "2", "058", send)) return false;
  if (WriteSerialByte(kEndDownloadCmd) != 0) return false;
  TickSleep(500);
  if (patch) return true;
  SerialPort* port = CommPort();
  return port && port->Available() > 0;
}

int16_t Heron::Connect() {
  ConnectProgress().SetIcons(9191, 9174);
  CloseCommPort();
  auto identify = [this]() -> int16_t {
    if (WriteSerialByte(kStopSampleCmd) != 0) return 20001;
    FlushSerialInput();
    std::string m, v;
    bool needsFirmware = false, needsPatch = false;
    uint32_t selfTest = 0;
    if (!IsDeviceHeron(m, v, needsFirmware, needsPatch, selfTest)) return 20001;
    if (selfTest) return 20009;
    if (needsFirmware || needsPatch) {
      if (needsPatch) {
        ConnectProgress().SetText("Patching 1.0 ROM...");
        std::string image;
        bool ok = LoadImage("HERONPAT.S28", kPatchResource, image) && DownloadImage(image, true);
        needsPatch = false;
        if (ok) ok = IsDeviceHeron(m, v, needsFirmware, needsPatch, selfTest);
        if (!ok) {
          ConnectProgress().SetText("Patch failed.");
          PumpingWait(1000);
        }
      }
      ConnectProgress().SetText(LoadResourceString(kMsgInitialising));  // "Inicializando..."
      std::string image;
      if (!LoadImage("HERONRAM.S28", kRomFirmwareResource, image) || !DownloadImage(image, false))
        return 20002;
      needsFirmware = needsPatch = false;
      if (!IsDeviceHeron(m, v, needsFirmware, needsPatch, selfTest) || needsFirmware) return 20002;
    }
    std::snprintf(model, sizeof model, "%s", m.c_str());
    std::snprintf(version, sizeof version, "%s", v.c_str());
    return 0;
  };
  int16_t result = SearchSerialPorts(Model().serial, identify,
                                     [](int16_t r) { return r == 20002 || r == 20009; });
  if (result != 0) return result;
  paused_ = false;
  connected = 1;
  WriteSerialByte(kReadyCmd);
  FlushSerialInput();
  return 0;
}

int16_t Heron::SendTiming(uint32_t basePeriod, uint32_t multiplier) {
  std::vector<uint8_t> cmd =
      TimingCommand(basePeriod, multiplier, pingPeriod_, static_cast<uint8_t>(lastRateFlag_));
  if (WriteSerialData(cmd.data(), static_cast<long>(cmd.size())) != 0) return -1;
  lastPeriod_ = basePeriod;
  lastMultiplier_ = multiplier;
  return 0;
}

int16_t Heron::SendConfiguration(uint32_t basePeriod, uint32_t multiplier, uint8_t analogMask,
                                 const uint8_t* gains, uint8_t timingMask, uint8_t countMask,
                                 uint8_t motionMask) {
  if (SendTiming(basePeriod, multiplier) != 0) return -1;
  if (Send({kChannelConfigCmd, AnalogConfigByte(analogMask, gains),
            DigitalConfigByte(timingMask, countMask, motionMask)}) != 0)
    return -1;
  return 0;
}

void Heron::BeginStream() {
  assembler_.Reset(assembler_.SampleLength());
  paused_ = false;
  FlushSerialInput();
  TakeSerialErrorWord();
}

int16_t Heron::StartData(uint32_t basePeriod, uint32_t periodMultiplier, uint8_t analogMask,
                         uint8_t digitalMask, uint8_t motionMask, uint8_t timingMask,
                         uint8_t countMask, const uint8_t* gains, Boolean rateControlled) {
  lastRateFlag_ = static_cast<int16_t>(rateControlled & 0xFF);
  if (SendConfiguration(basePeriod, periodMultiplier, analogMask, gains,
                        timingMask, countMask, motionMask) != 0)
    return -1;
  if (StartCondition() == kCondChannel) {
    // The box waits for the level itself.
    int16_t channel = StartChannel();
    uint8_t code = channel > 3 ? static_cast<uint8_t>(StartChanOffset() / 2 + 1)
                               : DigitalTriggerCode(channel);
    std::vector<uint8_t> cmd = TriggerCommand(code, static_cast<uint8_t>(StartSlope()), StartValue());
    WriteSerialData(cmd.data(), static_cast<long>(cmd.size()));
    SetCondStarted();
  } else {
    SetStartCurCondition();
  }
  assembler_.Reset(1 + 2 * static_cast<size_t>(CountBits(countMask) + CountBits(analogMask)));
  BeginStream();
  if (WriteSerialByte(kStartSampleCmd) != 0) return -1;
  keepAlive_.Heard(TickCount());
  return 0;
}

int16_t Heron::RestartData(uint32_t basePeriod, uint32_t periodMultiplier) {
  WriteSerialByte(kStopSampleCmd);
  if (basePeriod != 0 && SendTiming(basePeriod, periodMultiplier) != 0)
    return -1;
  BeginStream();
  if (WriteSerialByte(kStartSampleCmd) != 0) return -1;
  keepAlive_.Heard(TickCount());
  return 0;
}

int16_t Heron::PauseData() {
  int err = WriteSerialByte(kPauseCmd);
  paused_ = true;
  FlushSerialInput();
  TakeSerialErrorWord();
  return err ? -1 : 0;
}

int16_t Heron::ResumeData() {
  BeginStream();
  int err = WriteSerialByte(kResumeCmd);
  keepAlive_.Heard(TickCount());
  return err ? -1 : 0;
}

int16_t Heron::StopData() {
  int err = WriteSerialByte(kStopSampleCmd);
  FlushSerialInput();
  TakeSerialErrorWord();
  paused_ = false;
  return err ? -1 : 0;
}

int16_t Heron::GetData(uint8_t* buffer, int32_t& size) {
  int32_t capacity = size;
  size = 0;
  if (capacity < 32) return 20702;
  uint16_t err = TakeSerialErrorWord();
  if (err & kCeRxOver) return 20703;
  if (err & (kCeFrame | kCeRxParity | kCeBreak)) return 20004;

  size_t held = assembler_.PlaceCarry(buffer);
  // One byte stays free for the end-of-data mark a stop condition appends.
  long want = std::min<long>(10000, capacity - static_cast<long>(held) - 1);
  long got = want;
  if (ReadSerialAvailable(buffer + held, got) != 0) return 20004;
  uint32_t now = TickCount();
  if (got == 0) {
    if (paused_) return 0;  // the carried bytes stay carried
    switch (keepAlive_.Quiet(now)) {
      case KeepAlive::Action::Dead: return 20004;
      case KeepAlive::Action::Ping: WriteSerialByte(kKeepAliveCmd); break;
      case KeepAlive::Action::None: break;
    }
    return 0;
  }
  keepAlive_.Heard(now);

  int16_t result = 0;
  auto fate = [&](uint8_t* rec, size_t) {
    uint8_t kind = rec[0] & 0xF0;
    if (kind == kTriggerTimeRecord) {
      SetStartCondTime(ReadBigEndian32(rec + 1));
      return RecordFate::Drop;
    }
    if (kind == kRecStatus) {
      if (rec[0] & kStatusOverrun) return RecordFate::Fail;
      if (rec[0] & kStatusTriggered) {
        SetEndCurCondition();
        result = kStartConditionMet;
      }
    }
    if (kind == kRecDigital || kind == kRecEcho) AdjustTimeStamp(rec);
    if (CurCondition() == kCondNone) return RecordFate::Keep;
    if (CondStarted()) return CheckCurCondition(rec) ? RecordFate::KeepAndEnd : RecordFate::Keep;
    if (!CheckCurCondition(rec)) return RecordFate::Drop;  // before the start
    result = kStartConditionMet;
    return StopConditionMet() ? RecordFate::KeepAndEnd : RecordFate::Keep;
  };
  RecordAssembler::Walked w = assembler_.Walk(buffer, held + static_cast<size_t>(got), fate);
  size = static_cast<int32_t>(w.length);
  switch (w.outcome) {
    case RecordAssembler::Outcome::BadRecord:
      // What came before the bad record is good data: it is kept.
      ErrorAlert(kDlgAlertGeneral, kMsgBadInterfaceData);
      return 20004;
    case RecordAssembler::Outcome::Failed:
      return 20701;  // the box overran
    case RecordAssembler::Outcome::Ended:
      buffer[size++] = kEndOfData;
      break;
    case RecordAssembler::Outcome::Done:
      break;
  }
  return result;
}

int16_t Heron::ReadOneAnalog(uint8_t channelBits, int gain, double* volts) {
  if (!connected) return -1;
  uint8_t analog = (channelBits & 1)   ? (gain < 2 ? kAnalogA : kAnalogAGain)
                   : (channelBits & 2) ? (gain < 2 ? kAnalogB : kAnalogBGain)
                   : (channelBits & 4) ? kAnalogC
                                       : 0;
  if (Send({kChannelConfigCmd, analog, 0}) != 0) return -1;
  FlushSerialInput();
  if (WriteSerialByte(kSingleReadingCmd) != 0) return -1;
  TickSleep(30);
  uint8_t reply[16];
  long n = 16;
  int16_t raw = 0;
  if (ReadSerialAvailable(reply, n) != 0 || !ParseSingleReading(reply, static_cast<size_t>(n), raw))
    return -1;
  *volts = raw * (10.0 / 32767.0) / (gain > 0 ? gain : 1);
  return 0;
}

int16_t Heron::ReadOneMotion(uint8_t channel, double* seconds) {
  if (!connected) return -1;
  if (Send({kChannelConfigCmd, 0, kMotion}) != 0) return -1;
  FlushSerialInput();
  if (WriteSerialByte(kSingleReadingCmd) != 0) return -1;
  TickSleep(80);
  uint8_t reply[16];
  long n = 16;
  uint16_t echo = 0;
  if (ReadSerialAvailable(reply, n) != 0 || !ParseEchoReading(reply, static_cast<size_t>(n), echo))
    return -1;
  *seconds = echo * 0.000001;
  return 0;
}

int16_t Heron::SetupDigitalPinger(uint8_t channel, double rate) {
  rate = std::clamp(rate, 1.0, 120.0);
  pingPeriod_ = static_cast<uint16_t>(std::trunc(10000.0 / rate));
  return SendTiming(lastPeriod_, lastMultiplier_);
}

int16_t Heron::SetRotationResolution(uint8_t channel, uint8_t divisions) {
  return Send({kRotationCmd, divisions}) ? -1 : 0;
}

int16_t Heron::SetTrigger(int16_t channel, int16_t index, uint8_t slope, int16_t value,
                          int16_t gain) {
  uint8_t code = DigitalTriggerCode(channel);
  if (channel >= 4 && channel <= 6) {
    code = static_cast<uint8_t>(index + 1);
    value = static_cast<int16_t>(std::clamp(value * gain, -32768, 32767));
  }
  std::vector<uint8_t> cmd = TriggerCommand(code, slope, value);
  return WriteSerialData(cmd.data(), static_cast<long>(cmd.size())) ? -1 : 0;
}

int16_t Heron::LogStateStore(std::vector<uint8_t>&& block) {
  std::vector<uint8_t> data = std::move(block);  // freed on every path
  block.clear();
  if (data.size() > 0xFFFF) return -1;
  uint8_t checksum = StateChecksum(data.data(), data.size());
  std::vector<uint8_t> cmd = StoreStateCommand(data);
  if (WriteSerialData(cmd.data(), static_cast<long>(cmd.size())) != 0) return -1;
  char echo = 0;
  if (WaitForSerialByte(2000, &echo) != 0) return -1;
  return static_cast<uint8_t>(echo) == checksum ? 0 : -1;
}

int16_t Heron::LogStateRetrieve(std::vector<uint8_t>& block) {
  if (WriteSerialByte(kRetrieveStateCmd) != 0) return -1;
  TickSleep(80);
  uint8_t sizeBytes[2];
  if (WaitForSerialData(2000, sizeBytes, 2) != 0) return -1;
  int size = (sizeBytes[0] << 8) | sizeBytes[1];
  block.assign(static_cast<size_t>(size), 0);
  if (size && WaitForSerialData(2000, block.data(), size) != 0) {
    block.clear();
    return -1;
  }
  return 0;
}

int16_t Heron::LogBufferState(int32_t* count, int16_t* flags) {
  if (WriteSerialByte(kLogAmountCmd) != 0) return -1;
  TickSleep(200);
  uint8_t reply[3];
  long n = 3;
  if (ReadSerialAvailable(reply, n) != 0) return -1;
  return ParseLogAmount(reply, static_cast<size_t>(n), *count, *flags) ? 0 : -1;
}

int16_t Heron::LogEnable(uint32_t basePeriod, uint32_t periodMultiplier, uint8_t analogMask,
                         uint8_t digitalMask, uint8_t motionMask, uint8_t timingMask,
                         uint8_t countMask, const uint8_t* gains) {
  if (SendConfiguration(basePeriod, periodMultiplier, analogMask, gains,
                        timingMask, countMask, motionMask) != 0)
    return -1;
  if (WriteSerialByte(kStartLogCmd) != 0) return -1;
  TickSleep(250);
  CloseCommPort();
  connected = 0;
  return 0;
}

int Heron::DataReadyHandle() { return CommPortPollHandle(); }

int16_t Heron::SendLogBuffer(uint8_t countMask, uint8_t analogMask) {
  assembler_.Reset(1 + 2 * static_cast<size_t>(CountBits(countMask) + CountBits(analogMask)));
  ClearConditions();
  BeginStream();
  keepAlive_.Heard(TickCount());
  return WriteSerialByte(kSendLogCmd) ? -1 : 0;
}
