// The byte-level serial operations every serial box driver uses, the port
// search, and the communication error alerts. One port is open at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/serial_port.h"

// The open port's number, 0 for the one a search left open, -1 when none
// is: read from the open port itself, so the two cannot disagree.
struct CommPortNumber {
  operator int16_t() const;
};
extern const CommPortNumber gCommPort;

// The open port, or nullptr.
SerialPort* CommPort();
// The open port's descriptor to wait on for arriving bytes, or -1.
int CommPortPollHandle();

// Tests put an in-memory box behind the port.
using SerialPortFactory = std::function<std::unique_ptr<SerialPort>()>;
void SetSerialPortFactory(SerialPortFactory factory);

int WriteSerialByte(char b);
int WriteSerialCmd(const char* buf, long n);
int WriteSerialData(const uint8_t* buf, long n);
// 0 with the byte stored, else non-zero (the error word when there is one).
int WaitForSerialByte(long timeoutMs, char* out);
// 0 when all `n` bytes arrived, -2 when time ran out, else the error word.
int WaitForSerialData(long timeoutMs, uint8_t* buf, int n);
// Takes up to `count` bytes that have arrived; `count` gets the number taken.
int ReadSerialAvailable(uint8_t* dst, long& count);
void FlushSerialInput();
void FlushSerialOutput();
// The port's error word, read and cleared.
uint16_t TakeSerialErrorWord();
void CloseCommPort();

// One alert of group 215 per error bit; returns how many were shown.
int DisplayCommPortErrors(int errorWord);

// A serial model's port settings and the pauses after each kind of failure.
struct SerialModelSettings {
  const char* settings;        // ":19200,n,8,1"
  int inQueue, outQueue;
  bool receiveFlowLines;       // DTR on, RTS off
  uint32_t pauseNotConfigured; // 20007
  uint32_t pauseBusy;          // 20006, 20008
  uint32_t pauseIdentify;      // after a failed identification
};

// Tries each configured port: open, configure, then `identify` (0 on
// success, else a message id). A failed port shows its message in the
// connection progress and the search goes on, unless `endsSearch` says the
// result ends it. The port of a success stays open. Returns 0 or the last
// message id.
int16_t SearchSerialPorts(const SerialModelSettings& model, const std::function<int16_t()>& identify,
                          const std::function<bool(int16_t)>& endsSearch);
