/*
 * Finds the running executable's directory through the /proc/self/exe link, unless an override is
 * set; a failed read gives "".
 */
#include "platform/program_dir.h"

#include <filesystem>
#include <system_error>

namespace {
std::string gOverride;
}  // namespace

std::string ProgramDirectory() {
  if (!gOverride.empty()) return gOverride;
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

void SetProgramDirectory(const std::string& dir) { gOverride = dir; }
