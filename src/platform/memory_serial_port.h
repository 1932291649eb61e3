// An in-memory serial port whose far end is a script: tests, fuzzers and
// benchmarks queue the box's bytes and error bits, and may answer writes.
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "platform/serial_port.h"

class MemorySerialPort : public SerialPort {
 public:
  std::deque<uint8_t> incoming;
  std::vector<uint8_t> written;
  uint16_t errors = 0;
  int openResult = kOpenOk;
  // Called with every write; may push replies into `incoming`.
  std::function<void(MemorySerialPort&, const uint8_t*, size_t)> onWrite;
  bool open = false;

  void Push(std::initializer_list<uint8_t> bytes) { incoming.insert(incoming.end(), bytes); }
  void Push(const std::vector<uint8_t>& bytes) { incoming.insert(incoming.end(), bytes.begin(), bytes.end()); }

  int Open(const std::string&, int, int) override {
    open = openResult == kOpenOk;
    return openResult;
  }
  int Configure(const SerialSettings&, const SerialLineFlags&) override { return 0; }
  int Write(const uint8_t* d, size_t n) override {
    written.insert(written.end(), d, d + n);
    if (onWrite) onWrite(*this, d, n);
    return 0;
  }
  size_t Available() override { return incoming.size(); }
  size_t Read(uint8_t* out, size_t max) override {
    size_t n = 0;
    while (n < max && !incoming.empty()) {
      out[n++] = incoming.front();
      incoming.pop_front();
    }
    return n;
  }
  uint16_t TakeErrorWord() override {
    uint16_t e = errors;
    errors = 0;
    return e;
  }
  void FlushInput() override { incoming.clear(); }
  void FlushOutput() override {}
  size_t OutputPending() override { return 0; }
  void Close() override { open = false; }
  bool IsOpen() const override { return open; }
};
