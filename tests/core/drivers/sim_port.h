// An in-memory serial port with a simulated box at its far end, on the
// manual clock: the driver's waits pass in virtual time.
#pragma once

#include <deque>
#include <memory>

#include "boxsim/box_simulator.h"
#include "platform/clock.h"
#include "platform/serial_port.h"

class SimulatedBoxPort : public SerialPort {
 public:
  explicit SimulatedBoxPort(std::shared_ptr<boxsim::BoxSimulator> box) : box_(std::move(box)) {}

  int Open(const std::string&, int, int) override {
    open_ = true;
    return kOpenOk;
  }
  int Configure(const SerialSettings&, const SerialLineFlags&) override { return 0; }
  int Write(const uint8_t* d, size_t n) override {
    box_->Receive(d, n, Now());
    return 0;
  }
  size_t Available() override {
    Pull();
    return in_.size();
  }
  size_t Read(uint8_t* out, size_t max) override {
    Pull();
    size_t n = 0;
    while (n < max && !in_.empty()) out[n++] = in_.front(), in_.pop_front();
    return n;
  }
  uint16_t TakeErrorWord() override {
    uint16_t e = errors_;
    errors_ = 0;
    return e;
  }
  void FlushInput() override {
    Pull();
    in_.clear();
  }
  void FlushOutput() override {}
  size_t OutputPending() override { return 0; }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }

 private:
  static uint64_t Now() { return static_cast<uint64_t>(TickCount()) * 1000; }
  void Pull() {
    uint8_t buf[4096];
    size_t n;
    while ((n = box_->Transmit(buf, sizeof buf, Now())) > 0) {
      // A box at another speed arrives as framing errors.
      if (box_->WrongSpeed()) errors_ |= kCeFrame;
      in_.insert(in_.end(), buf, buf + n);
    }
  }
  std::shared_ptr<boxsim::BoxSimulator> box_;
  std::deque<uint8_t> in_;
  uint16_t errors_ = 0;
  bool open_ = false;
};
