// Undefined behaviour on request: the sanitized build must stop at the
// first report, or a report would scroll past while the tests pass.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  volatile int by = static_cast<int>(std::strlen(argv[1])) - 40;  // negative for any short word
  int one = 1;
  int shifted = std::strcmp(argv[1], "shift") == 0 ? one << by : one;
  std::printf("survived %d\n", shifted);
  return 0;
}
