// Executing files and the NEXUS block structure.
#pragma once

#include "interpreter/state.h"

#include <string>

namespace qv {

inline constexpr int MAX_OPEN_EXE_FILES = 64;

// Executes one file by name (the command-line arguments use this directly,
// so a name is never re-parsed as command text).
int ExecuteFile(const char* fileName);

}  // namespace qv
