// Where the program file lives: files that come with the program (a box's
// firmware images) are looked for there before the built-in copies.
#pragma once

#include <string>

// The directory of the running executable, "" when it cannot be told.
std::string ProgramDirectory();

// Tests: another directory ("" for the executable's own).
void SetProgramDirectory(const std::string& dir);
