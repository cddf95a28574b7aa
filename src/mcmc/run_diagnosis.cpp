// The diagnosis steps of the chain loop and the storage they use.
#include "mcmc/run_diagnosis.h"

#include "include/mem_allocs.h"
#include "base/alloc.h"
#include "base/print.h"
#include "base/settings.h"
#include "numerics/matrices.h"
#include "run/chain_params.h"
#include "run/run_state.h"
#include "tree/run_trees.h"
#include "tree/tree_utils.h"
#include "mcmc/diagnostics.h"
#include "mcmc/split_samples.h"

#include <cmath>
#include <cstdlib>

namespace qv {

namespace {

// Kept apart from numTrees because FreeChainStats and LargestAvgStdDev must walk the array as it
// was allocated, even if numTrees has changed since.
int statCount = 0;  // records held in chainParams.stat

bool HasTreeOfKind(int isRooted) {
    for (int t = 0; t < numTrees; t++)
        if (GetTreeFromIndex(t, 0, state[0])->isRooted == isRooted) return true;
    return false;
}

// The slot is marked after the allocation succeeded, so a failure leaves a null pointer and an
// unmarked slot.
int AllocateScratchTree(int isRooted, Tree** tree, int slot, const char* name) {
    *tree = AllocateTree(numLocalTaxa, isRooted);
    if (*tree == nullptr) {
        QuorvelPrint("%s   Could not allocate chainParams.%s in RunChain\n", spacer, name);
        return ERROR;
    }
    memAllocs[slot] = 1;
    return NO_ERROR;
}

// The samples per run behind the split frequencies: those held after the
// relative burn-in, or those counted after the absolute burn-in.
int CountedSamples(const DiagnosisState& ds) {
    const ChainParams& cp = chainParams;
    // The truncation matches the upper bound of the removal in ComputeSplitStatistics: with 10
    // samples written and a fraction of 0.25, samples 1 and 2 are gone and 8 count.
    if (cp.relBurnin == 1) return ds.samplesWritten - static_cast<int>(ds.samplesWritten * cp.burninFrac);
    return ds.samplesCounted;
}

// The split statistics of every tree parameter, printed; ERROR when the
// samples that fell into the burn-in cannot be removed. A tree without a
// qualifying split has no average (printed "N/A") and counts as not
// converged.
int ComputeSplitStatistics(int n, DiagnosisState& ds) {
    const ChainParams& cp = chainParams;
    QuorvelPrint("\n");
    if (cp.relBurnin == 1) {
        // Samples below this bound went at an earlier diagnosis, and a held sample can be removed
        // just once. With a fraction of 0.25, 10 samples at the last removal and 20 now, from is 3
        // and to is 5. When to is below from, nothing is removed.
        const int from = static_cast<int>(cp.burninFrac * ds.samplesBurnt) + 1;
        const int to = static_cast<int>(cp.burninFrac * ds.samplesWritten);
        if (RemoveTreeSamples(from, to) == ERROR) {
            QuorvelPrint("%s   Problem removing tree samples\n", spacer);
            return ERROR;
        }
        ds.samplesBurnt = ds.samplesWritten;
    }
    // Has to follow the removal, so that the counters and the sample count cover the same samples.
    CalculateTopConvDiagn(CountedSamples(ds));
    if (numTrees == 1) {
        const QvlFlt v = cp.stat[0].avgStdDev;
        QuorvelPrint("%s   Average standard deviation of split frequencies: %s\n", spacer,
                     SplitStatText(v, "%.6f").c_str());
        if (v <= cp.stopVal) ds.stopFlag = 1;
    } else {
        ds.stopFlag = 1;
        for (int t = 0; t < numTrees; t++) {
            const QvlFlt v = cp.stat[t].avgStdDev;
            QuorvelPrint("%s   Average standard deviation of split frequencies for tree %d: %s\n", spacer, t + 1,
                         SplitStatText(v, "%.6f").c_str());
            // Written as a negated comparison because a NaN average fails both v <= stopVal and v
            // > stopVal; the second form would let it pass as converged.
            if (!(v <= cp.stopVal)) ds.stopFlag = 0;
        }
    }
    if (n < cp.ngen - cp.printFreq && (cp.stopRule == 0 || ds.stopFlag == 0)) QuorvelPrint("\n");
    if (cp.allComps == 1) return PrintTopConvInfo();
    return NO_ERROR;
}

}  // namespace

int AllocateDiagnosticStorage() {
    ChainParams& cp = chainParams;
    cp.stat = static_cast<PartFreqStats*>(SafeMalloc(static_cast<std::size_t>(numTrees) * sizeof(PartFreqStats)));
    if (cp.stat == nullptr) return ERROR;
    // Set before the matrices are allocated, so that FreeChainStats can reach the records when a
    // later step fails; on ERROR nothing is released here.
    statCount = numTrees;
    memAllocs[ALLOC_STATS] = 1;
    if (cp.relBurnin == 1) {
        if (HasTreeOfKind(0) && AllocateScratchTree(0, &cp.utree, ALLOC_UTREE, "utree") == ERROR) return ERROR;
        if (HasTreeOfKind(1) && AllocateScratchTree(1, &cp.rtree, ALLOC_RTREE, "rtree") == ERROR) return ERROR;
    }
    if (cp.allComps == 1) {
        for (int t = 0; t < numTrees; t++) {
            cp.stat[t].pair = AllocateSquareDoubleMatrix(cp.nRuns);
            if (cp.stat[t].pair == nullptr) {
                QuorvelPrint("%s   Could not allocate chainParams.stat.pair in RunChain\n", spacer);
                return ERROR;
            }
        }
    }
    return NO_ERROR;
}

void FreeChainStats() {
    if (chainParams.stat != nullptr) {
        for (int t = 0; t < statCount; t++) FreeSquareDoubleMatrix(chainParams.stat[t].pair);
        std::free(chainParams.stat);
    }
    chainParams.stat = nullptr;
    statCount = 0;
    memAllocs[ALLOC_STATS] = 0;
}

void FreeUTree() {
    FreeTree(chainParams.utree);
    chainParams.utree = nullptr;
    memAllocs[ALLOC_UTREE] = 0;
}

void FreeRTree() {
    FreeTree(chainParams.rtree);
    chainParams.rtree = nullptr;
    memAllocs[ALLOC_RTREE] = 0;
}

int DiagnoseGeneration(int n, DiagnosisState& ds) {
    const ChainParams& cp = chainParams;
    // With diagnFreq 5000 and ngen 12000, generations 1, 5000, 10000 and 12000 pass.
    if (cp.mcmcDiagn != 1 || !(n % cp.diagnFreq == 0 || n == 1 || n == cp.ngen)) return NO_ERROR;
    // The statistics compare runs, so a single run has none; the diagnostics line below is still
    // written then.
    const bool due = cp.nRuns > 1 && ((cp.relBurnin == 1 && n > 1) || (cp.relBurnin == 0 && PastAbsoluteBurnin(n)));
    if (due && cp.stat != nullptr && ComputeSplitStatistics(n, ds) == ERROR) return ERROR;
    return PrintMCMCDiagnosticsToFile(n);
}

// burnin counts samples, and sampleFreq turns it into generations: 10 samples at every 500th give
// 5000, and generation 5000 itself is already past.
bool PastAbsoluteBurnin(int curGen) {
    // In 64 bits: burnin has no upper bound, and the product must not wrap.
    return static_cast<long long>(curGen) >= static_cast<long long>(chainParams.burnin) * chainParams.sampleFreq;
}

// Under relative burn-in each sample is counted at first and taken out later by
// ComputeSplitStatistics; under absolute burn-in the early samples are kept out from the start.
bool SamplesEnterCounters(int curGen) {
    const ChainParams& cp = chainParams;
    return cp.mcmcDiagn == 1 && cp.nRuns > 1 && (cp.relBurnin == 1 || PastAbsoluteBurnin(curGen));
}

void CountSample(int curGen, DiagnosisState& ds) {
    ds.samplesWritten++;
    if (SamplesEnterCounters(curGen)) ds.samplesCounted++;
}

QvlFlt LargestAvgStdDev() {
    const ChainParams& cp = chainParams;
    QvlFlt m = 0.0;
    if (cp.nRuns <= 1 || cp.mcmcDiagn != 1 || cp.stat == nullptr) return m;
    for (int t = 0; t < statCount; t++) {
        const QvlFlt v = cp.stat[t].avgStdDev;
        // Returned at once, since v > m is false for NaN and the tree would otherwise drop out of
        // the result.
        if (std::isnan(v)) return v;
        if (v > m) m = v;
    }
    return m;
}

}  // namespace qv
