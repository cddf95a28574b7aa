// The convergence diagnostic of a run with several independent runs: split
// counters per tree parameter, their statistics and the diagnostics file.
#pragma once

#include "include/qv_types.h"
#include "include/tree.h"

#include <string>

namespace qv {

// Split statistics of one tree parameter (chainParams.stat holds one per
// tree parameter while a run lasts).
struct PartFreqStats {
    QvlFlt sum;         // sum of the standard deviations of the qualifying splits
    QvlFlt numSplits;   // number of qualifying splits
    QvlFlt numSamples;  // samples counted per run after the burn-in
    QvlFlt avgStdDev;   // sum / numSplits; NaN when no split qualifies
    QvlFlt** pair;      // nRuns x nRuns, with allComps: pairwise sums above, counts below
};

struct PartFreqNode;

// The root of the split counter of each tree parameter; null for an empty
// counter (and while no counters are allocated).
extern PartFreqNode** partFreqTreeRoot;

// 1 when generation curGen has reached the absolute burn-in (burnin x
// sampleFreq generations).
bool PastAbsoluteBurnin(int curGen);
// 1 when the sample of generation curGen enters the split counters: the
// diagnostic is on with several runs, and the burn-in is relative or the
// generation has passed the absolute burn-in.
bool SamplesEnterCounters(int curGen);

// Allocates the split counters of every tree parameter (ALLOC_PFCOUNTERS).
int SetUpPartitionCounters();
// Adds the splits of a sampled tree to the counter of tree parameter
// treeIndex for run `run`.
int AddTreeToPartitionCounters(Tree* tree, int treeIndex, int run);
// Frees every split counter (ALLOC_PFCOUNTERS).
void FreePartitionCounters();

// Adds the statistics of every split below node to stat.
void CalcPartFreqStats(PartFreqNode* node, PartFreqStats* stat);
// Resets the statistics of every tree parameter to numSamples samples per
// run, walks its counter and sets avgStdDev.
void CalculateTopConvDiagn(int numSamples);
// The pairwise average of runs i < j of s (NaN without a qualifying split).
QvlFlt PairAverage(const PartFreqStats& s, int i, int j);
// value written with format, or "N/A" when it does not exist (NaN).
std::string SplitStatText(QvlFlt value, const char* format);
// The pairwise table of run comparisons (with allComps).
int PrintTopConvInfo();
// One line (or at generation 1 the legend and the column line) of the
// diagnostics file.
int PrintMCMCDiagnosticsToFile(int curGen);

}  // namespace qv
