// What every box driver does with the bytes its box sends: walks them into
// whole records of the raw stream, carries a record cut between two reads to
// the next read, and tells a quiet line from a box that is gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Record lengths by header for one model's stream; 0 for no record kind.
using RecordLengthFn = size_t (*)(uint8_t header, size_t sampleLength);

enum class RecordFate : uint8_t {
  Keep,        // goes to the caller's buffer
  Drop,        // consumed here (a model's own record kinds, a record before the start)
  KeepAndEnd,  // kept, and the stream ends after it (a stop condition met)
  Fail,        // the walk stops before it; what came earlier is kept
};

class RecordAssembler {
 public:
  static constexpr size_t kMaxRecord = 64;

  explicit RecordAssembler(RecordLengthFn length) : length_(length) {}

  // A new run: its sample record length, nothing carried.
  void Reset(size_t sampleLength) {
    sampleLength_ = sampleLength;
    carried_ = 0;
  }
  size_t SampleLength() const { return sampleLength_; }
  size_t Carried() const { return carried_; }

  // Puts the bytes carried from the last read at the front of `buffer`;
  // returns how many (the next read goes after them). They stay carried
  // until a Walk takes them along.
  size_t PlaceCarry(uint8_t* buffer) const {
    std::memcpy(buffer, carry_, carried_);
    return carried_;
  }

  enum class Outcome : uint8_t { Done, Ended, Failed, BadRecord };
  struct Walked {
    size_t length = 0;      // bytes of kept records at the front of the buffer
    Outcome outcome = Outcome::Done;
  };

  // Walks the `total` bytes at `buffer` (the placed carry first): each whole record is
  // shown to `fate(record, length)`, kept ones are packed to the front. A
  // record cut off at the end is carried; an unknown header ends the walk
  // with BadRecord, keeping what came before it.
  template <typename Fate>
  Walked Walk(uint8_t* buffer, size_t total, Fate&& fate) {
    Walked w;
    carried_ = 0;  // the carry is in the buffer now
    size_t pos = 0;
    while (pos < total) {
      uint8_t* rec = buffer + pos;
      size_t len = length_(rec[0], sampleLength_);
      if (len == 0 || len > kMaxRecord) {
        w.outcome = Outcome::BadRecord;
        return w;
      }
      if (pos + len > total) {
        carried_ = total - pos;
        std::memcpy(carry_, rec, carried_);
        return w;
      }
      RecordFate f = fate(rec, len);
      if (f == RecordFate::Fail) {
        w.outcome = Outcome::Failed;
        return w;
      }
      if (f != RecordFate::Drop) {
        std::memmove(buffer + w.length, rec, len);
        w.length += len;
      }
      pos += len;
      if (f == RecordFate::KeepAndEnd) {
        w.outcome = Outcome::Ended;
        return w;
      }
    }
    return w;
  }

 private:
  RecordLengthFn length_;
  size_t sampleLength_ = 1;
  uint8_t carry_[kMaxRecord] = {};
  size_t carried_ = 0;
};

// A quiet line is not a dead box: after `quietMs` without a byte the driver
// pings the box, and only a ping left unanswered for `answerMs` means the
// box is gone.
class KeepAlive {
 public:
  enum class Action : uint8_t { None, Ping, Dead };
  KeepAlive(uint32_t quietMs, uint32_t answerMs) : quietMs_(quietMs), answerMs_(answerMs) {}
  void Heard(uint32_t now) {
    last_ = now;
    pinged_ = false;
  }
  // A read that brought nothing, at `now`.
  Action Quiet(uint32_t now) {
    uint32_t silent = now - last_;
    if (pinged_) return silent > answerMs_ ? Action::Dead : Action::None;
    if (silent <= quietMs_) return Action::None;
    last_ = now;
    pinged_ = true;
    return Action::Ping;
  }

 private:
  uint32_t quietMs_, answerMs_;
  uint32_t last_ = 0;
  bool pinged_ = false;
};
