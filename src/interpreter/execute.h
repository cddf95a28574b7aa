// Executing files and the NEXUS block structure.
#pragma once

#include <string>

namespace qv {

extern std::string inputFileName;  // the file of the last execute
extern int inDataBlock;
extern int inQuorvelBlock;
extern int inSumtBlock;            // set by sumt and comparetree while they feed tree files
extern int foundNewLine;           // 0 when a file starts to be parsed
// 1 while every open file is abandoned at once (the nesting limit was
// reached): each stops at its current line without further messages, and
// only the outermost execute fails.
extern int abandoningFiles;

inline constexpr int MAX_OPEN_EXE_FILES = 64;

// Executes one file by name (the command-line arguments use this directly,
// so a name is never re-parsed as command text).
int ExecuteFile(const char* fileName);

}  // namespace qv
