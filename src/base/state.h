// Base state: the mutable globals of the layer, declared here (or, where a
// module header defines their type or size, beside it) and defined in
// state.cpp with their initial values; ResetBaseState() puts them all back.
#pragma once

#include "include/qv_types.h"

#include <csignal>
#include <cstdio>
#include <string>

namespace qv {

// print
// 1 while a run redirects its information away from the screen and the
// log: QuorvelPrint then prints nothing. Set by the run settings.
extern int printRedirected;

// settings
// General settings, set once at start-up (not by the program's reset).
extern int mode;  // 1 interactive, 0 noninteractive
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
extern int inferAncStates;
extern int inferSiteRates;
extern int inferPosSel;
extern int numOpenExeFiles;
extern int globalSeed;
extern int swapSeed;
extern int runIDSeed;
extern char spacer[10];  // "" at top level, "   " inside blocks

// termination
// 0, or the termination signal that arrived while its handler was installed.
extern volatile std::sig_atomic_t terminationSignal;

// Every global above back at its initial value.
void ResetBaseState();

}  // namespace qv
