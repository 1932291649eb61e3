// Plays a simulated box on a pseudo-terminal in real time, so the program's
// real serial layer can open it like a port.
#pragma once

#include <csignal>
#include <string>

#include "boxsim/box_simulator.h"

namespace boxsim {

class PtyRunner {
 public:
  explicit PtyRunner(BoxSimulator& sim) : sim_(sim) {}
  // The box's bytes leave at the line's speed (10 bits a byte), as on a
  // real serial line; 0 sends them as fast as the computer takes them.
  void SetLineBaud(int baud) { baud_ = baud; }
  ~PtyRunner();
  PtyRunner(const PtyRunner&) = delete;
  PtyRunner& operator=(const PtyRunner&) = delete;

  // Opens the master side in raw mode; false with `error` set on failure.
  bool Open(std::string* error);
  const std::string& SlavePath() const { return slavePath_; }

  // Plays the box until `stop` becomes non-zero, or, when `stdinFd` is not
  // -1, until that descriptor reaches end of file. Returns 0, or 1 when the
  // pseudo-terminal failed.
  int Run(const volatile std::sig_atomic_t& stop, int stdinFd);

 private:
  BoxSimulator& sim_;
  int baud_ = 19200;
  int master_ = -1;
  std::string slavePath_;
};

}  // namespace boxsim
