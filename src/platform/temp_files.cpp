/*
 * Creates temporary files whose 16-bit number is enough, with the prefix, to build the path again.
 * CreateTempFile tries random numbers until one names a file that does not exist yet. System
 * errors are turned into the program's own codes.
 */
#include "platform/temp_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

namespace {
std::string gDir;

std::string Directory() {
  if (!gDir.empty()) return gDir;
  std::error_code ec;
  auto p = std::filesystem::temp_directory_path(ec);
  return ec ? std::string("/tmp") : p.string();
}
}  // namespace

void SetTempDirectory(const std::string& dir) { gDir = dir; }

std::string TempFileName(const char* prefix, uint16_t number) {
  char name[32];
  // Number 0x2A with prefix "AB" gives "AB002A.TMP".
  std::snprintf(name, sizeof name, "%s%04X.TMP", prefix, number);
  return Directory() + "/" + name;
}

uint16_t CreateTempFile(const char* prefix, int& error) {
  static std::mt19937 random(static_cast<unsigned>(::getpid()) ^ 0x5A17u);
  error = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // The range is 1 to 65535, which leaves 0 free to mean failure.
    uint16_t number = static_cast<uint16_t>(1 + random() % 0xFFFF);
    // O_EXCL makes the check and the creation one step, so two programs cannot both get the same
    // name.
    int fd = ::open(TempFileName(prefix, number).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return number;
    }
    // Only a taken name is worth another try; other errors would most likely repeat.
    if (errno != EEXIST) {
      error = FileErrorCode(errno);
      return 0;
    }
  }
  error = FileErrorCode(EEXIST);
  return 0;
}

int16_t FileErrorCode(int err) {
  switch (err) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE: case ENFILE: return 4;
    case EACCES: case EPERM: return 5;
    case EBADF: return 6;
    case ENOMEM: return 8;
    case EROFS: return 19;
    case EIO: return 29;
    case EBUSY: return 32;
    case EEXIST: return 80;
    case ENOSPC: case EDQUOT: case EFBIG: return 81;
    case EINVAL: return 87;
    default: return 31;  // general failure
  }
}
