// The mutable globals of the mcmc layer with their initial values, and
// their reset.
#include "mcmc/state.h"

#include "base/state_reset.h"
#include "mcmc/diagnostics.h"
#include "mcmc/lnl_check.h"

namespace qv {

// cpu_clock
std::clock_t (*cpuClockRead)() = std::clock;

// lnl_check
ProposalTestSeam proposalTestSeam = nullptr;

// mcmc_command
int tempIndex = 0;
int whichReweightNum = 0;

// output_files
FILE** fpParm = nullptr;
FILE*** fpTree = nullptr;
FILE*** fpCal = nullptr;
FILE* fpMcmc = nullptr;
std::string printString;

// run_interrupt
volatile std::sig_atomic_t confirmAbortRun = 0;

// split_counter
int nLongsNeeded = 0;
unsigned** partition = nullptr;
PartFreqNode** partFreqTreeRoot = nullptr;

void ResetMcmcState() {
    cpuClockRead = std::clock;
    proposalTestSeam = nullptr;
    tempIndex = 0;
    whichReweightNum = 0;
    fpParm = nullptr;
    fpTree = nullptr;
    fpCal = nullptr;
    fpMcmc = nullptr;
    printString = {};
    confirmAbortRun = 0;
    nLongsNeeded = 0;
    partition = nullptr;
    partFreqTreeRoot = nullptr;
}

}  // namespace qv
