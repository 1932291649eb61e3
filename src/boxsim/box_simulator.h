// What every simulated box is to the carriers that play it (a pty, an
// in-memory port): bytes in at a time, bytes out by a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace boxsim {

class BoxSimulator {
 public:
  virtual ~BoxSimulator() = default;
  // Bytes from the computer arriving at `nowUs`; incomplete commands wait.
  virtual void Receive(const uint8_t* data, size_t n, uint64_t nowUs) = 0;
  // Up to `max` of the bytes the box has sent by `nowUs`.
  virtual size_t Transmit(uint8_t* out, size_t max, uint64_t nowUs) = 0;
  // True while the box talks at another speed than the computer's: the
  // carrier must make its bytes look like framing errors.
  virtual bool WrongSpeed() const { return false; }
};

}  // namespace boxsim
