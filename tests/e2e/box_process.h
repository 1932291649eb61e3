// tarnwick-boxsim as a process of its own on a pseudo-terminal, for the
// end-to-end tests.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

// tarnwick-boxsim as a process of its own, as a box is a device of its own.
struct BoxProcess {
  pid_t pid = -1;
  std::string device;
  explicit BoxProcess(std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      std::vector<char*> argv{const_cast<char*>(TARNWICK_BOXSIM_EXE)};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(TARNWICK_BOXSIM_EXE, argv.data());
      _exit(127);
    }
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    char line[256] = {};
    if (f && fgets(line, sizeof line, f)) device = line;
    while (!device.empty() && (device.back() == '\n' || device.back() == '\r')) device.pop_back();
  }
  void Kill() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
  }
  ~BoxProcess() { Kill(); }
};
