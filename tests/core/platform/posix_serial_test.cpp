// The real serial layer on pseudo-terminals.
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/serial_link.h"
#include "platform/clock.h"
#include "platform/port_list.h"
#include "platform/serial_port.h"
#include "shell/ui_seams.h"

namespace {

// The box's end of a pseudo-terminal.
struct Pty {
  // -1 means no descriptor, and the destructor then closes nothing.
  int master = -1;
  std::string slave;
  Pty() {
    // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling terminal.
    master = posix_openpt(O_RDWR | O_NOCTTY);
    // The slave side cannot be opened until grantpt and unlockpt have been called on the master.
    grantpt(master);
    unlockpt(master);
    // ptsname returns a pointer to static storage that the next call may overwrite. Copying the
    // name lets two Ptys exist at once, as the port search test needs.
    slave = ptsname(master);
    termios t{};
    tcgetattr(master, &t);
    // Without raw mode the terminal layer could echo bytes or translate line ends.
    cfmakeraw(&t);
    tcsetattr(master, TCSANOW, &t);
  }
  ~Pty() {
    if (master >= 0) close(master);
  }
  // A failed ASSERT returns from Send alone; the calling test records the failure and carries on.
  void Send(const std::vector<uint8_t>& b) { ASSERT_EQ(write(master, b.data(), b.size()), ssize_t(b.size())); }
  // Polls for about a second of real time (200 tries, 5 ms apart) and returns what it has, so a
  // missing byte fails the caller's comparison instead of hanging the test. n is a minimum: extra
  // bytes picked up by the same read are returned too.
  std::vector<uint8_t> Receive(size_t n) {
    std::vector<uint8_t> out;
    for (int tries = 0; out.size() < n && tries < 200; ++tries) {
      uint8_t buf[64];
      // Without O_NONBLOCK a read with nothing waiting would block and the limit on tries would
      // mean nothing.
      fcntl(master, F_SETFL, O_NONBLOCK);
      ssize_t r = read(master, buf, sizeof buf);
      if (r > 0) out.insert(out.end(), buf, buf + r);
      else usleep(5000);
    }
    return out;
  }
};

// Waits about a second at most. The result can be below n after a timeout, so callers check it.
size_t WaitAvailable(SerialPort& p, size_t n) {
  for (int i = 0; i < 200 && p.Available() < n; ++i) usleep(5000);
  return p.Available();
}

TEST(PosixSerial, RawBytesBothWays) {
  Pty pty;
  auto port = MakePosixSerialPort();
  ASSERT_EQ(port->Open(pty.slave, 4096, 128), kOpenOk);
  SerialSettings s;
  ASSERT_TRUE(ParseSerialSettings(":19200,n,8,1", s));
  EXPECT_EQ(port->Configure(s, SerialLineFlags{}), 0);  // no modem lines on a pty: no failure
  // Every byte value passes untranslated, CR and XON/XOFF included.
  std::vector<uint8_t> all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<uint8_t>(i));
  pty.Send(all);
  ASSERT_EQ(WaitAvailable(*port, 256), 256u);
  // Room for more than was sent: Read must return the 256 bytes present and not wait to fill 300.
  std::vector<uint8_t> got(300);
  ASSERT_EQ(port->Read(got.data(), got.size()), 256u);
  got.resize(256);
  EXPECT_EQ(got, all);
  EXPECT_EQ(port->Read(got.data(), 10), 0u);  // nothing more: no wait, no error
  EXPECT_EQ(port->TakeErrorWord(), 0);
  EXPECT_EQ(port->Write(all.data(), all.size()), 0);
  EXPECT_EQ(pty.Receive(256), all);
}

TEST(PosixSerial, OpenResults) {
  Pty pty;
  auto first = MakePosixSerialPort();
  // This port has to stay open, because its hold on the slave is what makes the next open report
  // kOpenInUse.
  ASSERT_EQ(first->Open(pty.slave, 10, 10), kOpenOk);
  auto second = MakePosixSerialPort();
  EXPECT_EQ(second->Open(pty.slave, 10, 10), kOpenInUse);  // another program holds it
  EXPECT_EQ(second->Open("/dev/null", 10, 10), kOpenBadParameters);  // not a serial device
  EXPECT_EQ(second->Open("/dev/tarnwick-missing", 10, 10), kOpenFailed);
  SerialSettings odd;
  odd.baud = 12345;
  EXPECT_EQ(first->Configure(odd, SerialLineFlags{}), kOpenBadBaud);
}

TEST(PosixSerial, AnUnpluggedBoxReadsAsABreak) {
  // Held by pointer so that the master can be closed in mid-test while the port stays open.
  auto pty = std::make_unique<Pty>();
  auto port = MakePosixSerialPort();
  ASSERT_EQ(port->Open(pty->slave, 10, 10), kOpenOk);
  pty.reset();  // the far end goes away
  // The results are ignored: a hang-up is to be reported through the error word, which is read
  // after the port has had two chances to notice it.
  port->Available();
  uint8_t b;
  port->Read(&b, 1);
  EXPECT_TRUE(port->TakeErrorWord() & kCeBreak);
  EXPECT_NE(port->Write(&b, 1), 0);
}

TEST(PosixSerial, SearchGoesOnPastBadPortsToTheBox) {
  struct Recorder : ConnectProgressSink {
    std::vector<std::string> texts;
    void SetText(const std::string& t) override { texts.push_back(t); }
  } progress;
  SetConnectProgressSink(&progress);
  // The pauses after a failed port (1500 and 500 in the settings below) then pass in virtual time.
  // The usleep in Receive still takes real time.
  UseManualClock(true);
  Pty busy, good;
  auto holder = MakePosixSerialPort();
  ASSERT_EQ(holder->Open(busy.slave, 10, 10), kOpenOk);
  // One port for each kind of failure, then the good one. The position in this list gives the COM
  // number in the messages, so the busy port, third here, is reported as COM3.
  SetConfiguredPorts({"/dev/tarnwick-missing", "/dev/null", busy.slave, good.slave});
  std::string identifiedOn;
  SerialModelSettings s{":19200,n,8,1", 32000, 3072, true, 1500, 500, 500};
  // The callback runs once a port is open, and returning 0 ends the search with success. The byte
  // it writes shows which port that was.
  int16_t r = SearchSerialPorts(s, [&] {
    // The box answers on the good port only.
    WriteSerialByte(0x01);
    identifiedOn = "port";
    return int16_t(0);
  }, nullptr);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(identifiedOn, "port");
  EXPECT_EQ(good.Receive(1), std::vector<uint8_t>{0x01});
  // Joined into one string so that each message can be looked for without fixing how many texts
  // the search shows.
  std::string all;
  for (auto& t : progress.texts) all += t + "|";
  EXPECT_NE(all.find("No se puede acceder a puerta de acceso serie\nCOM1  /dev/tarnwick-missing"), std::string::npos);
  EXPECT_NE(all.find("El puerto de acceso serie no est\xE1 configurado.\nCOM2  /dev/null"), std::string::npos);
  EXPECT_NE(all.find("El puerto de acceso serie est\xE1 en uso por otro programa.\nCOM3  " + busy.slave),
            std::string::npos);
  // A successful search leaves its port open. The port list, clock and sink are global too, and
  // the sink points at a local object, so it must be cleared before the test returns.
  CloseCommPort();
  SetConfiguredPorts({});
  UseManualClock(false);
  SetConnectProgressSink(nullptr);
}

}  // namespace
