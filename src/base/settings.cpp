// The general settings and the allocation flags, defined once.
#include "base/settings.h"

#include "include/mem_allocs.h"

namespace qv {

// Defines the start-up values of the general settings: interactive mode, echo on, logging off and
// seeds at zero; the arrays without an initialiser start zeroed because they have static storage.
int mode = INTERACTIVE;
int quitOnError = 0;
int autoClose = 0;
int autoOverwrite = 1;
int noWarn = 0;
int echoQV = 1;
int logToFile = 0;
std::string logFileName = "log.out";
FILE* logFileFp = nullptr;
int replaceLogFile = 1;
std::string manFileName;
int userLevel = STANDARD_USER;
int fileNameChanged = 0;
int nBitsInALong = 32;
int longIntegerSize = 4;
int inferAncStates = 0;
int inferSiteRates = 0;
int inferPosSel = 0;
int numOpenExeFiles = 0;
int globalSeed = 0;
int swapSeed = 0;
int runIDSeed = 0;
char spacer[10] = "";
int memAllocs[NUM_ALLOCS];
Doublet doublet[16];

}  // namespace qv
