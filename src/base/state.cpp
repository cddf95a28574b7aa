// The mutable globals of the base layer with their initial values, and
// their reset.
#include "base/state.h"

#include "include/mem_allocs.h"
#include "base/settings.h"
#include "base/state_reset.h"

namespace qv {

// print
int printRedirected = 0;

// settings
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
int inferAncStates = 0;
int inferSiteRates = 0;
int inferPosSel = 0;
int numOpenExeFiles = 0;
int globalSeed = 0;
int swapSeed = 0;
int runIDSeed = 0;
char spacer[10] = "";
Doublet doublet[16];

// the allocation flags of include/mem_allocs.h
int memAllocs[NUM_ALLOCS];

// termination
volatile std::sig_atomic_t terminationSignal = 0;

// Repeats the initialisers above by hand, so a changed default or a new global must be entered in
// both places.
void ResetBaseState() {
    printRedirected = 0;
    mode = INTERACTIVE;
    quitOnError = 0;
    autoClose = 0;
    autoOverwrite = 1;
    noWarn = 0;
    echoQV = 1;
    logToFile = 0;
    logFileName = "log.out";
    // Only the pointer is cleared and nothing is closed here, so an open log has to be closed
    // before the reset.
    logFileFp = nullptr;
    replaceLogFile = 1;
    manFileName = {};
    userLevel = STANDARD_USER;
    fileNameChanged = 0;
    nBitsInALong = 32;
    inferAncStates = 0;
    inferSiteRates = 0;
    inferPosSel = 0;
    numOpenExeFiles = 0;
    globalSeed = 0;
    swapSeed = 0;
    runIDSeed = 0;
    // The array overload path recurses to each char and sets it to zero, which leaves spacer as
    // "".
    ResetToInitial(spacer);
    ResetToInitial(doublet);
    // Clears the flags without freeing any block; blocks still held must be released first, or
    // their slots would read 0 while the memory remains allocated.
    ResetToInitial(memAllocs);
    terminationSignal = 0;
}

}  // namespace qv
