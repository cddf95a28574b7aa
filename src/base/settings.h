// General settings of the program that every subsystem reads: the mode of
// work, the log, the seeds and the indentation of printed lines.
#pragma once

#include "include/qv_types.h"
#include "base/print.h"

#include <string>

namespace qv {

// General settings, set once at start-up (not by the reset).
extern int mode;            // 1 interactive, 0 noninteractive
extern int quitOnError;
extern int autoClose;
extern int autoOverwrite;
extern int noWarn;
extern int echoQV;
extern int logToFile;
extern std::string logFileName;
extern FILE* logFileFp;
extern int replaceLogFile;
extern std::string manFileName;
extern int userLevel;
extern int fileNameChanged;
extern int nBitsInALong;
extern int longIntegerSize;
extern int inferAncStates;
extern int inferSiteRates;
extern int inferPosSel;
extern int numOpenExeFiles;
extern int globalSeed;
extern int swapSeed;
extern int runIDSeed;
extern char spacer[10];     // "" at top level, "   " inside blocks

inline constexpr int INTERACTIVE = 1;
inline constexpr int NONINTERACTIVE = 0;

// The sixteen nucleotide pairs of a doublet, as state bits of each member.
struct Doublet {
    int first;
    int second;
};
extern Doublet doublet[16];

}  // namespace qv
