// The convergence diagnostic of a run with several independent runs: split
// counters per tree parameter, their statistics and the diagnostics file.
#pragma once

#include "include/qv_types.h"
#include "include/tree.h"

namespace qv {

// Split statistics of one tree parameter (chainParams.stat holds one per
// tree parameter while a run lasts).
struct PartFreqStats {
    QvlFlt sum;         // sum of the standard deviations of the qualifying splits
    QvlFlt numSplits;   // number of qualifying splits
    QvlFlt numSamples;  // samples counted per run after the burn-in
    QvlFlt avgStdDev;   // sum / numSplits
    QvlFlt** pair;      // nRuns x nRuns, with allComps: pairwise sums above, counts below
};

struct PartFreqNode;

// The root of the split counter of each tree parameter; null for an empty
// counter (and while no counters are allocated).
extern PartFreqNode** partFreqTreeRoot;

// 1 when the split counters and their statistics are computed; until then
// the chain loop prints no split-frequency lines and no warning.
int SplitDiagnosticAvailable();

// Allocates the split counters of every tree parameter.
int SetUpPartitionCounters();
// Adds the splits of a sampled tree to the counter of tree parameter
// treeIndex for run `run`.
int AddTreeToPartitionCounters(Tree* tree, int treeIndex, int run);
// Removes the tree samples numbered from .. to (from 1) of every run,
// re-read from the tree files.
int RemoveTreeSamples(int from, int to);
// Adds the statistics of every split below node to stat.
void CalcPartFreqStats(PartFreqNode* node, PartFreqStats* stat);
// The pairwise table of run comparisons.
int PrintTopConvInfo();
// One line (or at generation 1 the legend and the column line) of the
// diagnostics file.
int PrintMCMCDiagnosticsToFile(int curGen);
// Frees every split counter (ALLOC_PFCOUNTERS).
void FreePartitionCounters();

}  // namespace qv
