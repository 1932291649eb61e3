// tarnwick-boxsim: a simulated interface box on a pseudo-terminal.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "boxsim/heron_sim.h"
#include "boxsim/pty_runner.h"

namespace {

// Written by the signal handler and read by the runner's loop. A volatile sig_atomic_t is a type
// that the language lets a handler store to while the main code is reading it.
volatile std::sig_atomic_t gStop = 0;

// What the box can hold while the line carries its bytes away; more, and it
// reports an overrun.
constexpr int kDefaultQueue = 4096;

// Does nothing but set the flag, since printing or freeing memory is not allowed inside a handler;
// the clean-up happens after Run returns.
void OnSignal(int) { gStop = 1; }

// Returns 2 so that a caller can refuse and leave main in one statement. A null reason prints the
// help alone, and --help then returns 0 by itself.
int Usage(const char* why) {
  if (why) std::fprintf(stderr, "tarnwick-boxsim: %s\n", why);
  std::fprintf(stderr,
               "usage: tarnwick-boxsim heron [signals...] [--rom patch|ram|running] [--selftest N]\n"
               "                             [--queue BYTES] [--until-stdin-closes]\n"
               "                             [--from-run-start] [--unpaced]\n"
               "signals: A|B|C=sine|square|triangle|ramp:AMP:HZ[:OFFSET]  A|B|C=const:VOLTS\n"
               "         A|B|C=noise:AMP[:HZ[:OFFSET[:SEED]]]\n"
               "         D1|D2=gate:PERIOD:WIDTH[:DELAY]  D1|D2=count:PER_SECOND  D1|D2=none\n"
               "         echo=SECONDS (motion sensor echo)\n"
               "Prints the pseudo-terminal's path on the first line, then plays the box\n"
               "until SIGINT or SIGTERM (or, with --until-stdin-closes, end of stdin).\n"
               "The box's bytes leave at 19200 baud and it holds %d bytes to send\n"
               "(--queue, 0 for no limit); --unpaced sends them as fast as they are read.\n",
               kDefaultQueue);
  return 2;
}

// Base 0 accepts decimal, hex and octal: "0x10" gives 16 and "010" gives 8. The test of *s refuses
// an empty text, which strtoull would read as 0, and errno is cleared first because strtoull sets
// it on overflow but does not reset it.
bool Count(const char* s, unsigned long long max, unsigned long long& v) {
  char* end = nullptr;
  errno = 0;
  v = std::strtoull(s, &end, 0);
  return *s && *end == 0 && errno == 0 && v <= max;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "heron") != 0)
    return Usage(argc < 2 ? "no model given" : "the only model simulated is 'heron'");

  boxsim::HeronConfig config;
  config.rom = boxsim::HeronRom::kNeedsRam;  // as a box is after power-on
  config.signals = boxsim::DemoSignals();
  config.sendQueueCapacity = kDefaultQueue;
  bool untilStdinCloses = false;
  bool paced = true;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the following argument and moves i past it, so the loop does not read the value as an
    // option. At the end of the list it gives null, which each option that uses it must check.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    unsigned long long n;
    if (a == "--from-run-start") {
      config.analogFromRunStart = true;
    } else if (a == "--rom") {
      const char* v = value();
      std::string rom = v ? v : "";
      if (rom == "patch") config.rom = boxsim::HeronRom::kRom10NeedsPatch;
      else if (rom == "ram") config.rom = boxsim::HeronRom::kNeedsRam;
      else if (rom == "running") config.rom = boxsim::HeronRom::kRamRunning;
      else return Usage("--rom takes patch, ram or running");
    } else if (a == "--selftest") {
      const char* v = value();
      if (!v || !Count(v, 0xFFFFFFFFull, n)) return Usage("--selftest takes a 32-bit number");
      config.selfTestCode = static_cast<uint32_t>(n);
    } else if (a == "--queue") {
      const char* v = value();
      if (!v || !Count(v, 1ull << 30, n)) return Usage("--queue takes a byte count");
      config.sendQueueCapacity = static_cast<size_t>(n);
    } else if (a == "--unpaced") {
      paced = false;
    } else if (a == "--until-stdin-closes") {
      untilStdinCloses = true;
    } else if (a == "-h" || a == "--help") {
      Usage(nullptr);
      return 0;
    } else {
      std::string error;
      // Whatever is not an option must describe a signal. It is applied to config.signals, which
      // already holds the demo signals.
      if (!boxsim::ParseSignalOption(a, config.signals, &error)) return Usage(error.c_str());
    }
  }

  // The handlers are in place before the path is printed, so a script may send SIGTERM as soon as
  // it has read that line.
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);  // no SA_RESTART: poll must wake up
  sigaction(SIGTERM, &sa, nullptr);
  // A write to a closed pipe then fails with an error instead of ending the process.
  signal(SIGPIPE, SIG_IGN);

  boxsim::HeronSimulator sim(config);
  boxsim::PtyRunner runner(sim);
  runner.SetLineBaud(paced ? 19200 : 0);
  std::string error;
  if (!runner.Open(&error)) {
    std::fprintf(stderr, "tarnwick-boxsim: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", runner.SlavePath().c_str());
  // Standard output into a pipe is buffered in full; without the flush a script waiting for the
  // path would get nothing while Run is going.
  std::fflush(stdout);
  return runner.Run(gStop, untilStdinCloses ? STDIN_FILENO : -1);
}
