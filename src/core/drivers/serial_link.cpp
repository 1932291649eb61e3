#include "drivers/serial_link.h"

#include <filesystem>
#include <vector>

#include "platform/clock.h"
#include "platform/port_list.h"
#include "shell/alerts.h"
#include "shell/strings.h"
#include "shell/ui_seams.h"
#include "shell/util.h"
#include "resource_ids.h"

namespace {

// The one open port; gCommPort is read from it.
std::unique_ptr<SerialPort> gPort;
SerialPortFactory gFactory;

std::unique_ptr<SerialPort> NewPort() { return gFactory ? gFactory() : MakePosixSerialPort(); }

void ShowSearchText(const std::string& text, uint32_t pauseMs) {
  ConnectProgress().SetText(text);
  PumpingWait(pauseMs);
}

}  // namespace

const CommPortNumber gCommPort;

CommPortNumber::operator int16_t() const { return gPort ? 0 : -1; }

SerialPort* CommPort() { return gPort.get(); }

int CommPortPollHandle() {
  SerialPort* p = CommPort();
  return p ? p->PollHandle() : -1;
}

void SetSerialPortFactory(SerialPortFactory factory) { gFactory = std::move(factory); }

int WriteSerialData(const uint8_t* buf, long n) {
  SerialPort* p = CommPort();
  if (!p) return kCeMode;
  return n > 0 ? p->Write(buf, static_cast<size_t>(n)) : 0;
}

int WriteSerialCmd(const char* buf, long n) {
  return WriteSerialData(reinterpret_cast<const uint8_t*>(buf), n);
}

int WriteSerialByte(char b) { return WriteSerialCmd(&b, 1); }

int WaitForSerialByte(long timeoutMs, char* out) {
  SerialPort* p = CommPort();
  if (!p) return kCeMode;
  uint32_t start = TickCount();
  for (;;) {
    uint8_t b;
    if (p->Available() && p->Read(&b, 1) == 1) {
      *out = static_cast<char>(b);
      return 0;
    }
    if (uint16_t err = p->TakeErrorWord()) return err;
    if (static_cast<long>(TickCount() - start) >= timeoutMs) return -2;
    SleepMilliseconds(1);
  }
}

int WaitForSerialData(long timeoutMs, uint8_t* buf, int n) {
  SerialPort* p = CommPort();
  if (!p) return kCeMode;
  uint32_t start = TickCount();
  int got = 0;
  while (got < n) {
    got += static_cast<int>(p->Read(buf + got, static_cast<size_t>(n - got)));
    if (got >= n) break;
    if (uint16_t err = p->TakeErrorWord()) return err;
    if (static_cast<long>(TickCount() - start) >= timeoutMs) return -2;
    SleepMilliseconds(1);
  }
  return 0;
}

int ReadSerialAvailable(uint8_t* dst, long& count) {
  SerialPort* p = CommPort();
  if (!p) {
    count = 0;
    return kCeMode;
  }
  size_t want = count > 0 ? static_cast<size_t>(count) : 0;
  size_t got = 0;
  // Everything that has arrived, up to `count`: a read may return less
  // than is waiting, so keep taking while bytes remain.
  while (got < want) {
    size_t n = p->Read(dst + got, want - got);
    if (n == 0) break;
    got += n;
  }
  count = static_cast<long>(got);
  return p->TakeErrorWord();
}

void FlushSerialInput() {
  SerialPort* p = CommPort();
  if (!p) return;
  TickSleep(200);
  uint32_t first = TickCount();
  p->FlushInput();
  while (TickCount() - first < 300) {
    TickSleep(20);
    if (!p->Available() || p->TakeErrorWord()) break;
    p->FlushInput();
  }
}

void FlushSerialOutput() {
  SerialPort* p = CommPort();
  if (!p) return;
  uint32_t first = TickCount();
  p->FlushOutput();
  TickSleep(200);
  while (p->OutputPending() && TickCount() - first <= 300) {
    p->FlushOutput();
    TickSleep(20);
  }
}

uint16_t TakeSerialErrorWord() {
  SerialPort* p = CommPort();
  return p ? p->TakeErrorWord() : 0;
}

void CloseCommPort() {
  if (gPort) {
    FlushSerialInput();
    FlushSerialOutput();
    gPort->Close();
    gPort->TakeErrorWord();
  }
  gPort.reset();
}

int DisplayCommPortErrors(int errorWord) {
  if (errorWord < 0) {
    ErrorAlert(kDlgAlertSerialPort, kMsgPortModeUnsupported);
    return 1;
  }
  static const std::pair<int, int16_t> bits[] = {
      {kCeBreak, 21501},       {kCeCtsTimeout, 21502}, {kCeNotSelected, 21503},
      {kCeDsrTimeout, 21504},  {kCeFrame, 21505},      {kCeIoError, 21506},
      {kCeOutOfPaper, 21508},  {kCeOverrun, 21509},    {kCePtoTimeout, 21510},
      {kCeRlsdTimeout, 21511}, {kCeRxOver, 21512},     {kCeRxParity, 21513},
      {kCeTxFull, 21514}};
  int shown = 0;
  for (auto [bit, message] : bits)
    if (errorWord & bit) {
      ErrorAlert(kDlgAlertSerialPort, message);
      ++shown;
    }
  if (errorWord && !shown) {
    ErrorAlert(kDlgAlertSerialPort, kMsgPortUnknownError);
    return 1;
  }
  return shown;
}

int16_t SearchSerialPorts(const SerialModelSettings& model, const std::function<int16_t()>& identify,
                          const std::function<bool(int16_t)>& endsSearch) {
  SerialSettings settings;
  ParseSerialSettings(model.settings, settings);
  int16_t last = 20001;
  for (const PortName& port : ConfiguredPorts()) {
    // A default device this machine does not have is no port at all; one
    // the user named is tried and reported.
    std::error_code ec;
    if (port.fromDefaults && !std::filesystem::exists(port.device, ec)) continue;
    CloseCommPort();
    std::string searching = LoadResourceString(kMsgSearchingInterface) + "\n" + port.label + "  " + port.device;
    ConnectProgress().SetText(searching);
    auto candidate = NewPort();
    int opened = candidate->Open(port.device, model.inQueue, model.outQueue);
    if (opened != kOpenOk) {
      int16_t message = (opened == kOpenNoMemory || opened == kOpenBadParameters ||
                         opened == kOpenBadByteSize || opened == kOpenBadBaud)
                            ? 20007
                        : (opened == kOpenInUse || opened == kOpenHardwareLocked) ? 20006
                                                                                  : 20008;
      last = message;
      ShowSearchText(GetIndString(200, message) + "\n" + port.label + "  " + port.device,
                     message == 20007 ? model.pauseNotConfigured : model.pauseBusy);
      continue;
    }
    SerialLineFlags flags;
    flags.dtr = true;
    flags.rts = !model.receiveFlowLines;
    if (candidate->Configure(settings, flags) != 0) {
      last = 20007;
      candidate->Close();
      ShowSearchText(LoadResourceString(kMsgSerialPortNotSet) + "\n" + port.label + "  " + port.device,
                     model.pauseNotConfigured);
      continue;
    }
    gPort = std::move(candidate);
    int16_t result = identify();
    if (result == 0) return 0;
    last = result;
    ShowSearchText(GetIndString(200, result) + "\n" + port.label + "  " + port.device,
                   model.pauseIdentify);
    CloseCommPort();
    if (endsSearch && endsSearch(result)) break;
  }
  return last;
}
