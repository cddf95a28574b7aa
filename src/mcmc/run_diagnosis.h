// The convergence diagnosis of the chain loop: the storage of the split
// statistics, the diagnosis at its generations and the value the end-of-run
// warning tests.
#pragma once

#include "include/qv_types.h"

namespace qv {

// Allocates chainParams.stat (one record per tree parameter), the scratch
// trees for re-reading samples under relative burn-in and, with allComps,
// the pairwise matrices. Only with the diagnostic on and several runs.
// NO_ERROR, or ERROR (after a message for the trees and matrices).
int AllocateDiagnosticStorage();
// Releases for FreeChainMemory: the statistics with their pairwise
// matrices (ALLOC_STATS), and each scratch tree (ALLOC_UTREE, ALLOC_RTREE).
void FreeChainStats();
void FreeUTree();
void FreeRTree();

// The progress of the diagnosis through a run.
struct DiagnosisState {
    int stopFlag = 0;        // 1 when the last statistics met the stop value
    int samplesWritten = 0;  // samples written per run
    int samplesCounted = 0;  // of those, samples that entered the split counters
    int samplesBurnt = 0;    // samples written at the last removal of the relative burn-in
};

// Counts the sample of generation curGen (after it was written).
void CountSample(int curGen, DiagnosisState& ds);

// The diagnosis of generation n (when the diagnostic is on and n is a
// diagnosis generation): the split statistics with their printed lines, and
// the line of the diagnostics file. ERROR ends the run.
int DiagnoseGeneration(int n, DiagnosisState& ds);

// The largest average standard deviation of the last diagnosis over the
// tree parameters (at least 0); 0 without statistics; NaN when a tree had no
// qualifying split (not converged).
QvlFlt LargestAvgStdDev();

}  // namespace qv
