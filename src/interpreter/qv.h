// General settings of the program, start-up, the reset and the command loop.
#pragma once

#include "include/qv_types.h"
#include "interpreter/print.h"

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

struct Doublet {
    int first;
    int second;
};
extern Doublet doublet[16];

int InitializeQuorvel();
int ReinitializeQuorvel();
void GetTimeSeed();
void PrintHeader();
int CommandLine(int argc, char** argv);

}  // namespace qv
