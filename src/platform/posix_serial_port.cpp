/*
 * Parses serial settings text and drives a real port through non-blocking termios calls. Open
 * claims the device and must succeed before Configure can set the line. Reads and writes then work
 * on the one descriptor, and any of them may find the line gone. That state is kept in lost_,
 * which stops further transfers and adds a break bit to the error word until the next successful
 * Open.
 */
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/serial_port.h"

bool ParseSerialSettings(std::string_view text, SerialSettings& out) {
  if (!text.empty() && text[0] == ':') text.remove_prefix(1);
  std::string_view parts[4];
  for (int i = 0; i < 4; ++i) {
    size_t comma = text.find(',');
    // The comma may be missing only after the fourth part, and must be missing there. "9600,n,8"
    // fails at i = 2, and a fifth field fails at i = 3.
    if ((comma == std::string_view::npos) != (i == 3)) return false;
    parts[i] = text.substr(0, comma);
    text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
  }
  auto number = [](std::string_view p, int& v) {
    // The whole part must be used up, so "8x" or "8 " is rejected.
    auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), v);
    return ec == std::errc() && end == p.data() + p.size() && !p.empty();
  };
  SerialSettings s;
  if (!number(parts[0], s.baud) || !number(parts[2], s.dataBits) || !number(parts[3], s.stopBits))
    return false;
  if (parts[1].size() != 1) return false;
  // Setting bit 0x20 turns an upper-case letter into lower case: 'N' (0x4E) becomes 'n' (0x6E).
  s.parity = static_cast<char>(parts[1][0] | 0x20);
  if (s.parity != 'n' && s.parity != 'e' && s.parity != 'o') return false;
  // Written only after every check, so a failed parse leaves the caller's settings as they were.
  out = s;
  return true;
}

namespace {

speed_t SpeedFor(int baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    // Zero marks a rate that is not in the table; Configure turns it into kOpenBadBaud.
    default: return 0;
  }
}

class PosixSerialPort : public SerialPort {
 public:
  ~PosixSerialPort() override { Close(); }

  int Open(const std::string& device, int, int) override {
    Close();
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // A port that another process holds in exclusive mode fails with EBUSY.
    if (fd < 0) return errno == EBUSY ? kOpenInUse : kOpenFailed;
    // Another program that holds the port (a lock, or exclusive mode) keeps it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return kOpenInUse;
    }
    termios t{};
    if (::tcgetattr(fd, &t) != 0) {
      ::close(fd);
      return kOpenBadParameters;  // not a serial device
    }
    ::ioctl(fd, TIOCEXCL);
    fd_ = fd;
    lost_ = false;
    pendingErrors_ = 0;
    // The driver's error counts at opening become the baseline, so earlier errors are not
    // reported. Devices without these counters, such as pseudo-terminals, simply go without the
    // checks.
    haveCounters_ = ::ioctl(fd_, TIOCGICOUNT, &counters_) == 0;
    return kOpenOk;
  }

  int Configure(const SerialSettings& s, const SerialLineFlags& flags) override {
    if (fd_ < 0) return kOpenFailed;
    speed_t speed = SpeedFor(s.baud);
    if (!speed) return kOpenBadBaud;
    tcflag_t size;
    switch (s.dataBits) {
      case 5: size = CS5; break;
      case 6: size = CS6; break;
      case 7: size = CS7; break;
      case 8: size = CS8; break;
      default: return kOpenBadByteSize;
    }
    termios t{};
    if (::tcgetattr(fd_, &t) != 0) return kOpenBadParameters;
    ::cfmakeraw(&t);
    // The size, parity and stop bits must be cleared first, because the lines below only add bits
    // to what the device had.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    // CLOCAL ignores the modem's carrier line; CREAD turns the receiver on.
    t.c_cflag |= size | CLOCAL | CREAD;
    if (s.parity != 'n') t.c_cflag |= PARENB | (s.parity == 'o' ? PARODD : 0);
    if (s.stopBits == 2) t.c_cflag |= CSTOPB;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    t.c_iflag |= INPCK;
    t.c_cc[VSTART] = t.c_cc[VSTOP] = 0;
    // With both VMIN and VTIME at 0, a read returns at once with whatever has arrived.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    if (::tcsetattr(fd_, TCSANOW, &t) != 0) return kOpenBadParameters;
    // Modem lines: a pseudo-terminal has none, which is no failure.
    int dtr = TIOCM_DTR, rts = TIOCM_RTS;
    ::ioctl(fd_, flags.dtr ? TIOCMBIS : TIOCMBIC, &dtr);
    ::ioctl(fd_, flags.rts ? TIOCMBIS : TIOCMBIC, &rts);
    return 0;
  }

  int Write(const uint8_t* data, size_t n) override {
    if (fd_ < 0 || lost_) return kCeBreak;
    size_t done = 0;
    int waits = 0;
    while (done < n) {
      ssize_t w = ::write(fd_, data + done, n - done);
      if (w > 0) {
        done += static_cast<size_t>(w);
        continue;
      }
      // waits counts over the whole call and is not reset by progress, so a full output queue is
      // waited on at most 100 times 20 ms, about 2 seconds. After that kCeTxFull is returned,
      // though part of the data may already have been sent.
      if (w < 0 && errno == EAGAIN && waits++ < 100) {
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, 20);
        continue;
      }
      if (w < 0 && errno == EAGAIN) return kCeTxFull;
      MarkLost();
      return kCeBreak;
    }
    return 0;
  }

  size_t Available() override {
    if (fd_ < 0 || lost_) return 0;
    int n = 0;
    if (::ioctl(fd_, FIONREAD, &n) != 0) n = 0;
    // Checked only when nothing is waiting, so bytes that arrived before a hangup can still be
    // read.
    if (n == 0) CheckHangup();
    return n > 0 ? static_cast<size_t>(n) : 0;
  }

  size_t Read(uint8_t* out, size_t max) override {
    if (fd_ < 0 || lost_ || max == 0) return 0;
    ssize_t r = ::read(fd_, out, max);
    if (r > 0) return static_cast<size_t>(r);
    // EAGAIN only means that no bytes are there yet, and EINTR that a signal came in between;
    // neither says anything about the line.
    if (r < 0 && errno != EAGAIN && errno != EINTR) MarkLost();
    if (r == 0) CheckHangup();  // a hung-up line reads as end of file
    return 0;
  }

  uint16_t TakeErrorWord() override {
    uint16_t word = pendingErrors_;
    pendingErrors_ = 0;
    if (fd_ >= 0 && haveCounters_) {
      serial_icounter_struct now{};
      if (::ioctl(fd_, TIOCGICOUNT, &now) == 0) {
        // The counters only grow, so a difference means new errors since the last call. Three new
        // framing errors still give one kCeFrame bit.
        if (now.frame != counters_.frame) word |= kCeFrame;
        if (now.parity != counters_.parity) word |= kCeRxParity;
        if (now.brk != counters_.brk) word |= kCeBreak;
        if (now.overrun != counters_.overrun) word |= kCeOverrun;
        if (now.buf_overrun != counters_.buf_overrun) word |= kCeRxOver;
        // The new baseline, without which the same errors would be reported again.
        counters_ = now;
      }
    }
    if (lost_) word |= kCeBreak;
    return word;
  }

  void FlushInput() override {
    if (fd_ >= 0) ::tcflush(fd_, TCIFLUSH);
  }
  void FlushOutput() override {
    if (fd_ >= 0) ::tcflush(fd_, TCOFLUSH);
  }
  size_t OutputPending() override {
    int n = 0;
    if (fd_ < 0 || ::ioctl(fd_, TIOCOUTQ, &n) != 0) return 0;
    return n > 0 ? static_cast<size_t>(n) : 0;
  }

  void Close() override {
    if (fd_ >= 0) {
      ::flock(fd_, LOCK_UN);
      ::close(fd_);
    }
    fd_ = -1;
  }
  bool IsOpen() const override { return fd_ >= 0; }
  // A hung-up descriptor stays ready in poll, so handing it out after a loss would keep a waiting
  // caller spinning.
  int PollHandle() const override { return lost_ ? -1 : fd_; }

 private:
  // The far end gone (a pseudo-terminal's master closed, a USB adapter
  // pulled) shows as a hangup.
  void CheckHangup() {
    // The timeout of 0 makes this a look at the current state, not a wait.
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR))) MarkLost();
  }
  void MarkLost() {
    lost_ = true;
    pendingErrors_ |= kCeBreak;
  }
  int fd_ = -1;
  bool lost_ = false;
  uint16_t pendingErrors_ = 0;
  bool haveCounters_ = false;
  serial_icounter_struct counters_{};
};

}  // namespace

std::unique_ptr<SerialPort> MakePosixSerialPort() { return std::make_unique<PosixSerialPort>(); }
