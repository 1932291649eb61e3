// A serial port as the box drivers use it: open with queue sizes, settings
// text, raw bytes, "bytes available" reads without waiting, flushing, and
// an error word with the classic communication error bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Bits of the communication error word.
enum CommError : uint16_t {
  kCeRxOver = 0x0001,    // receive queue overflow
  kCeOverrun = 0x0002,   // character lost in the hardware
  kCeRxParity = 0x0004,
  kCeFrame = 0x0008,
  kCeBreak = 0x0010,     // also: the line went away (device unplugged)
  kCeCtsTimeout = 0x0020,
  kCeDsrTimeout = 0x0040,
  kCeRlsdTimeout = 0x0080,
  kCeTxFull = 0x0100,
  kCePtoTimeout = 0x0200,
  kCeIoError = 0x0400,
  kCeNotSelected = 0x0800,
  kCeOutOfPaper = 0x1000,
  kCeMode = 0x8000,
};

// Results of opening a port.
enum OpenResult : int {
  kOpenOk = 0,
  kOpenFailed = -1,        // no such device, or it cannot be used
  kOpenInUse = -2,         // another program holds it
  kOpenNoMemory = -4,
  kOpenBadParameters = -5, // not a serial device
  kOpenHardwareLocked = -10,
  kOpenBadByteSize = -11,
  kOpenBadBaud = -12,
};

struct SerialSettings {
  int baud = 9600;
  char parity = 'n';       // n, e, o
  int dataBits = 8;
  int stopBits = 1;
};

// Reads a settings text such as ":19200,n,8,1" (the leading ':' optional).
bool ParseSerialSettings(std::string_view text, SerialSettings& out);

struct SerialLineFlags {
  bool dtr = true;         // DTR on
  bool rts = false;        // RTS off, no hardware flow control
};

class SerialPort {
 public:
  virtual ~SerialPort() = default;
  virtual int Open(const std::string& device, int inQueue, int outQueue) = 0;
  // 0, or kOpenBadParameters / kOpenBadBaud / kOpenBadByteSize.
  virtual int Configure(const SerialSettings& settings, const SerialLineFlags& flags) = 0;
  // Queues bytes; returns the error word (0: all written).
  virtual int Write(const uint8_t* data, size_t n) = 0;
  virtual size_t Available() = 0;
  // Takes up to `max` bytes that have arrived, without waiting.
  virtual size_t Read(uint8_t* out, size_t max) = 0;
  // The error bits gathered since the last call.
  virtual uint16_t TakeErrorWord() = 0;
  virtual void FlushInput() = 0;
  virtual void FlushOutput() = 0;
  virtual size_t OutputPending() = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // A descriptor that turns readable when bytes arrive (or the line goes
  // away), for a caller that waits on it; -1 when the port has none.
  virtual int PollHandle() const { return -1; }
};

// The real port over termios (also works on pseudo-terminals).
std::unique_ptr<SerialPort> MakePosixSerialPort();
