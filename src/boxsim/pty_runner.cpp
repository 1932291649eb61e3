#include "boxsim/pty_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace boxsim {

PtyRunner::~PtyRunner() {
  if (master_ >= 0) ::close(master_);
}

bool PtyRunner::Open(std::string* error) {
  auto fail = [&](const char* what) {
    if (error) *error = std::string(what) + ": " + std::strerror(errno);
    if (master_ >= 0) ::close(master_);
    master_ = -1;
    return false;
  };
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0) return fail("posix_openpt");
  if (::grantpt(master_) != 0) return fail("grantpt");
  if (::unlockpt(master_) != 0) return fail("unlockpt");
  char name[128];
  if (::ptsname_r(master_, name, sizeof name) != 0) return fail("ptsname");
  slavePath_ = name;
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Raw from the start: an echoing line discipline would hand the box its
  // own replies as commands before the program configures the port.
  termios t{};
  if (::tcgetattr(master_, &t) != 0) return fail("tcgetattr");
  ::cfmakeraw(&t);
  ::cfsetispeed(&t, B19200);
  ::cfsetospeed(&t, B19200);
  if (::tcsetattr(master_, TCSANOW, &t) != 0) return fail("tcsetattr");
  return true;
}

int PtyRunner::Run(const volatile std::sig_atomic_t& stop, int stdinFd) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point t0 = Clock::now();
  auto nowUs = [t0] {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count());
  };
  std::vector<uint8_t> pending;  // taken from the box, not yet written
  size_t sent = 0;
  uint8_t buf[4096];
  // Paced: the moment the line finishes the bytes handed to it so far.
  const uint64_t byteNs = baud_ > 0 ? 10'000'000'000ull / static_cast<uint64_t>(baud_) : 0;
  uint64_t lineFreeNs = 0;
  while (!stop) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {stdinFd, POLLIN, 0}};
    if (sent < pending.size()) fds[0].events |= POLLOUT;
    // A short tick: the stream is generated on time between polls.
    int r = ::poll(fds, stdinFd >= 0 ? 2 : 1, 1);
    if (r < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    const uint64_t now = nowUs();

    if (stdinFd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      ssize_t n = ::read(stdinFd, buf, sizeof buf);
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return 0;
    }

    // Nobody has the slave open: the box talks to an unplugged cable.
    bool nobody = false;
    if (fds[0].revents & POLLIN) {
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n > 0) sim_.Receive(buf, static_cast<size_t>(n), now);
      else if (n < 0 && errno == EIO) nobody = true;
    } else if (fds[0].revents & (POLLHUP | POLLERR)) {
      nobody = true;
    }

    if (sent == pending.size()) {
      size_t room = sizeof buf;
      if (byteNs) {
        // A line left idle saves up little time: the few bytes that fit in
        // a pass of this loop, which wakes about every millisecond.
        const uint64_t nowNs = now * 1000, slack = 16 * byteNs;
        if (lineFreeNs + slack < nowNs) lineFreeNs = nowNs - slack;
        room = std::min<uint64_t>(room, (nowNs - lineFreeNs) / byteNs);
      }
      pending.resize(room);
      pending.resize(room ? sim_.Transmit(pending.data(), pending.size(), now) : 0);
      lineFreeNs += pending.size() * byteNs;
      sent = 0;
      // A pseudo-terminal cannot carry a framing error: bytes sent at the
      // wrong speed arrive mangled instead, as a receiver would assemble them.
      if (sim_.WrongSpeed())
        for (uint8_t& b : pending) b = static_cast<uint8_t>((b >> 1) | 0x80);
    }
    if (nobody) {
      pending.clear();
      sent = 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    if (sent < pending.size()) {
      ssize_t w = ::write(master_, pending.data() + sent, pending.size() - sent);
      if (w > 0) sent += static_cast<size_t>(w);
    }
  }
  return 0;
}

}  // namespace boxsim
