// The per-chain state of a run: allocation, release, heats and the copy of
// a chain's parameter state into its spare slot.
#include "run/chain_state.h"

#include "include/mem_allocs.h"
#include "include/model_settings.h"
#include "base/alloc.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "run/chain_params.h"
#include "run/model_info.h"
#include "run/run_params.h"
#include "run/run_state.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace qv {

namespace {

// Allocates and releases the global arrays that hold the state of the chains, works out heats and
// acceptance probabilities, and copies a chain's current slot into its spare one. Each allocator
// first tests its memAllocs flag and sets it only once its whole block exists. The release
// functions go by the pointers instead, so they also work after an allocation that stopped
// halfway. CopyParams relies on two slots per chain, with state[chain] naming the current one.
int swapInfoRuns = 0;  // matrices held in swapInfo

// Refusing here keeps a live block from being overwritten and leaked.
int AlreadyAllocated(int slot, const char* what) {
    if (memAllocs[slot] != 1) return NO_ERROR;
    QuorvelPrint("%s   %s is already allocated\n", spacer, what);
    return ERROR;
}

// Two arrays share one flag: curLnL has an entry per chain, maxLnL0 one per run.
int AllocateLnL(int nChains, int nRuns) {
    if (AlreadyAllocated(ALLOC_CURLNL, "curLnL") == ERROR) return ERROR;
    const std::size_t bytes = static_cast<std::size_t>(nChains) * sizeof(QvlFlt);
    curLnL = static_cast<QvlFlt*>(SafeMalloc(bytes));
    if (curLnL == nullptr) {
        QuorvelPrint("%s   Problem allocating curLnL (%d)\n", spacer, static_cast<int>(bytes));
        return ERROR;
    }
    maxLnL0 = static_cast<QvlFlt*>(SafeMalloc(static_cast<std::size_t>(nRuns) * sizeof(QvlFlt)));
    if (maxLnL0 == nullptr) {
        QuorvelPrint("%s   Problem allocating maxLnL0\n", spacer);
        // The pair is kept whole or not at all, so a flag of 0 goes with two null pointers.
        std::free(curLnL);
        curLnL = nullptr;
        return ERROR;
    }
    memAllocs[ALLOC_CURLNL] = 1;
    return NO_ERROR;
}

int AllocateLnPr(int nChains) {
    if (AlreadyAllocated(ALLOC_CURLNPR, "curLnPr") == ERROR) return ERROR;
    const std::size_t bytes = static_cast<std::size_t>(nChains) * sizeof(QvlFlt);
    curLnPr = static_cast<QvlFlt*>(SafeMalloc(bytes));
    if (curLnPr == nullptr) {
        QuorvelPrint("%s   Problem allocating curLnPr (%d)\n", spacer, static_cast<int>(bytes));
        return ERROR;
    }
    memAllocs[ALLOC_CURLNPR] = 1;
    return NO_ERROR;
}

int AllocateChainIds(int nChains) {
    if (AlreadyAllocated(ALLOC_CHAINID, "chainId") == ERROR) return ERROR;
    const std::size_t bytes = static_cast<std::size_t>(nChains) * sizeof(int);
    chainId = static_cast<int*>(SafeMalloc(bytes));
    if (chainId == nullptr) {
        QuorvelPrint("%s   Problem allocating chainId (%d)\n", spacer, static_cast<int>(bytes));
        return ERROR;
    }
    memAllocs[ALLOC_CHAINID] = 1;
    return NO_ERROR;
}

// One zeroed n x n int matrix: n row pointers into one block.
int** AllocateSwapMatrix(int n) {
    int** rows = static_cast<int**>(SafeMalloc(static_cast<std::size_t>(n) * sizeof(int*)));
    int* cells = static_cast<int*>(SafeMalloc(static_cast<std::size_t>(n) * n * sizeof(int)));
    // Either request may have failed; free accepts null, so both can be released without asking
    // which.
    if (rows == nullptr || cells == nullptr) {
        std::free(rows);
        std::free(cells);
        return nullptr;
    }
    // With n = 4, row 2 starts at cell 8.
    for (int i = 0; i < n; i++) rows[i] = cells + static_cast<std::size_t>(i) * n;
    return rows;
}

// Row 0 points at the start of the shared cell block, so freeing m[0] releases every row and must
// come before freeing m.
void FreeSwapMatrix(int** m) {
    if (m == nullptr) return;
    std::free(m[0]);
    std::free(m);
}

void ReleaseSwapInfo(int nMatrices) {
    for (int r = 0; r < nMatrices; r++) FreeSwapMatrix(swapInfo[r]);
    std::free(swapInfo);
    swapInfo = nullptr;
}

int AllocateSwapInfo(int nRuns, int nChains) {
    if (AlreadyAllocated(ALLOC_SWAPINFO, "swapInfo") == ERROR) return ERROR;
    swapInfo = static_cast<int***>(SafeMalloc(static_cast<std::size_t>(nRuns) * sizeof(int**)));
    if (swapInfo == nullptr) {
        QuorvelPrint("%s   Problem allocating swapInfo\n", spacer);
        return ERROR;
    }
    for (int r = 0; r < nRuns; r++) {
        swapInfo[r] = AllocateSwapMatrix(nChains);
        if (swapInfo[r] == nullptr) {
            QuorvelPrint("%s   Problem allocating swapInfo[%d]\n", spacer, r);
            // Only matrices 0 to r - 1 exist at this point, and swapInfoRuns is not yet set, so
            // the count is passed in.
            ReleaseSwapInfo(r);
            return ERROR;
        }
    }
    // FreeSwapInfo loops over this count, not chainParams.nRuns, so a later change of that setting
    // cannot upset the release.
    swapInfoRuns = nRuns;
    memAllocs[ALLOC_SWAPINFO] = 1;
    return NO_ERROR;
}

// Taking the pointer by reference clears the global itself, which makes a repeated release
// harmless.
template <typename T>
void FreeAndClear(T*& block) {
    std::free(block);
    block = nullptr;
}

}  // namespace

int AllocateChainState() {
    const int nRuns = chainParams.nRuns;
    // The chain of tests stops at the first failure. Swap matrices span all chainParams.nChains
    // chains of a run, while the other per-chain arrays cover numLocalChains.
    if (AllocateLnL(numLocalChains, nRuns) == ERROR || AllocateLnPr(numLocalChains) == ERROR ||
        AllocateChainIds(numLocalChains) == ERROR || AllocateSwapInfo(nRuns, chainParams.nChains) == ERROR)
        return ERROR;
    return NO_ERROR;
}

void FreeCurLnL() {
    FreeAndClear(maxLnL0);
    FreeAndClear(curLnL);
    memAllocs[ALLOC_CURLNL] = 0;
}

void FreeCurLnPr() {
    FreeAndClear(curLnPr);
    memAllocs[ALLOC_CURLNPR] = 0;
}

void FreeChainId() {
    FreeAndClear(chainId);
    memAllocs[ALLOC_CHAINID] = 0;
}

void FreeSwapInfo() {
    if (swapInfo != nullptr) ReleaseSwapInfo(swapInfoRuns);
    swapInfoRuns = 0;
    memAllocs[ALLOC_SWAPINFO] = 0;
}

QvlFlt Temperature(int id) {
    // Ids that differ by a multiple of nChains share a heat: with 4 chains and temp 0.2, id 5 has
    // index 1 and heat 1 / 1.2 = 0.833, and id 4 is cold again. nChains must not be 0.
    const int h = id % chainParams.nChains;
    if (chainParams.userDefinedTemps == 1) return chainParams.userTemps[h];
    return 1.0 / (1.0 + h * chainParams.temp);
}

void CopyParams(int chain) {
    // Chain 3 in state 1 copies from slot 7 to slot 6. state[chain] is not changed, so the current
    // slot stays current.
    const int from = 2 * chain + state[chain];
    const int to = 2 * chain + (state[chain] ^ 1);
    if (paramValues != nullptr && paramValsRowSize > 0)
        std::memcpy(paramValues + static_cast<std::size_t>(to) * paramValsRowSize,
                    paramValues + static_cast<std::size_t>(from) * paramValsRowSize,
                    static_cast<std::size_t>(paramValsRowSize) * sizeof(QvlFlt));
    for (int d = 0; d < numCurrentDivisions; d++) {
        ModelSettings& m = modelSettings[d];
        m.lnLike[to] = m.lnLike[from];
        if (m.parsModelId == 1) m.parsLength[to] = m.parsLength[from];
        m.touched = 0;
        // Only the index is copied, so both slots now name the same eigen system.
        m.cijkIndex[to] = m.cijkIndex[from];
        m.upDateCijk[from] = m.upDateCijk[to] = 0;
    }
}

// A ratio of -0.693 gives about 0.5. NaN fails both comparisons and so reaches exp.
QvlFlt AcceptanceProbability(QvlFlt lnRatio) {
    if (lnRatio < -100.0) return 0.0;
    if (lnRatio > 0.0) return 1.0;
    return std::exp(lnRatio);
}

}  // namespace qv
