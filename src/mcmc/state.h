// Mcmc state: the mutable globals of the layer, declared here (or, where a
// module header defines their type or size, beside it) and defined in
// state.cpp with their initial values; ResetMcmcState() puts them all back.
#pragma once

#include "include/qv_types.h"
#include "include/tree.h"
#include "base/settings.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>

namespace qv {

// cpu_clock
// The processor clock the runs read: std::clock, unless a test puts its own
// function here.
extern std::clock_t (*cpuClockRead)();

// mcmc_command
extern int tempIndex;         // next heat while Temp=(...) is parsed
extern int whichReweightNum;  // next number while Reweight=(...) is parsed

// output_files
// The open files of a run (ALLOC_FILEPTRS). fpTree[r][t] and fpCal[r][k]
// point into one block each.
extern FILE** fpParm;   // nRuns
extern FILE*** fpTree;  // nRuns x numTrees
extern FILE*** fpCal;   // nRuns x numCalibratedTrees, null without calibrated trees
extern FILE* fpMcmc;
// The line or block a writer builds; the caller writes it and clears it.
extern std::string printString;

// run_interrupt
// 1 after an interrupt arrived during a run; the chain loop then asks
// whether to stop.
extern volatile std::sig_atomic_t confirmAbortRun;

// split_counter
// Words of a split bit set: numLocalTaxa / 32 + 1.
extern int nLongsNeeded;
// 2 x numLocalTaxa bit sets, one per node index; the tip rows hold their own
// bit, the interior rows are scratch filled for each tree.
extern unsigned** partition;

// Every global above back at its initial value.
void ResetMcmcState();

}  // namespace qv
