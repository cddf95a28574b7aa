// The storage of a run that each chain owns: two copies of the conditional
// likelihoods and scalers of every interior node, the tree scalers of both
// state slots, two copies of the transition probabilities of every branch,
// the tip product tables, two copies of the eigen systems, the
// autocorrelated-gamma rate probabilities and the ancestral-state scratch.
#include "include/mem_allocs.h"
#include "base/alloc.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "run/compress.h"
#include "run/model_info.h"
#include "run/run_params.h"
#include "run/run_state.h"
#include "run/run_steps.h"
#include "run/std_chars.h"
#include "likelihood/storage/like_storage.h"
#include "likelihood/storage/storage_helpers.h"

namespace qv {

namespace {

// Widens each factor to size_t before multiplying, so a large product is not computed in int. The
// factors must not be negative, since a negative one would turn into a huge count.
std::size_t Size(long a, long b = 1, long c = 1) {
    return static_cast<std::size_t>(a) * static_cast<std::size_t>(b) * static_cast<std::size_t>(c);
}

// Builds the first of the chain blocks, and refuses when the slot is still flagged, because
// overwriting the globals would lose the old blocks. An interior node gets two rows, while the
// pointer table also has entries for the tips: with n = 5 and 2 chains there are 2 * 8 = 16 rows
// and 2 * 9 = 18 pointers. The pointers are filled in later by SetRowPointers.
int AllocCondLikes(int n, int numChains) {
    if (memAllocs[ALLOC_CHAINCONDLIKES] == 1) {
        QuorvelPrint("%s   Space for chain cond likes not free in InitChainCondLikes\n", spacer);
        return ERROR;
    }
    chainCondLikes = ZeroedBlock<CLFlt>(Size(numChains, 2L * (n - 1), condLikeRowSize));
    chainCLPtrSpace = ZeroedBlock<CLFlt*>(Size(numChains, 2L * n - 1));
    condLikePtr = ZeroedBlock<CLFlt**>(Size(numChains));
    // The three requests are checked together. FreeChainCondLikes releases those that succeeded,
    // as free does nothing on a null pointer, and leaves the slot clear.
    if (chainCondLikes == nullptr || chainCLPtrSpace == nullptr || condLikePtr == nullptr) {
        FreeChainCondLikes();
        PrintChainOutOfMemory("conditional likelihoods");
        return ERROR;
    }
    memAllocs[ALLOC_CHAINCONDLIKES] = 1;
    return NO_ERROR;
}

// Tree scalers come in two state slots per chain and node scalers in two copies per interior node,
// with one float per compressed character. If this fails, the conditional likelihoods already
// built stay flagged, so FreeLikelihoodStorage can still release them.
int AllocScalers(int n, int numChains) {
    if (memAllocs[ALLOC_TREESCALERS] == 1) {
        QuorvelPrint("%s   Space for cond like scalers not free in InitChainCondLikes\n", spacer);
        return ERROR;
    }
    treeScalerSpace = ZeroedBlock<CLFlt>(Size(2L * numChains, numCompressedChars));
    treeScaler = ZeroedBlock<CLFlt*>(Size(numChains));
    nodeScalerSpace = ZeroedBlock<CLFlt>(Size(2L * (n - 1), numChains, numCompressedChars));
    nodeScaler = ZeroedBlock<CLFlt*>(Size(numChains));
    if (treeScalerSpace == nullptr || treeScaler == nullptr || nodeScalerSpace == nullptr || nodeScaler == nullptr) {
        FreeCondLikeScalers();
        PrintChainOutOfMemory("conditional likelihoods");
        return ERROR;
    }
    memAllocs[ALLOC_TREESCALERS] = 1;
    return NO_ERROR;
}

// Cuts the blocks of AllocCondLikes and AllocScalers into chains and nodes, so both must have
// succeeded and termCondLikes must exist. For n = 5, node 6 of chain 1 starts after the 8 rows of
// chain 0 and the 2 rows of node 5, at row 10.
void SetRowPointers(int n, int numChains) {
    const long perChain = 2L * (n - 1) * condLikeRowSize;
    for (int c = 0; c < numChains; c++) {
        condLikePtr[c] = chainCLPtrSpace + static_cast<long>(c) * (2 * n - 1);
        treeScaler[c] = treeScalerSpace + static_cast<long>(c) * 2 * numCompressedChars;
        nodeScaler[c] = nodeScalerSpace + static_cast<long>(c) * 2 * (n - 1) * numCompressedChars;
        // Tips of different chains point to the same rows. There is no second copy behind a tip
        // row: one row further on lies the next taxon, so the copy bit of a tip has to stay 0.
        for (int t = 0; t < n; t++) condLikePtr[c][t] = termCondLikes + static_cast<long>(t) * condLikeRowSize;
        for (int i = n; i < 2 * n - 1; i++)
            condLikePtr[c][i] = chainCondLikes + c * perChain + 2L * (i - n) * condLikeRowSize;
    }
}

// Floats of the transition probabilities of a standard division.
long StdTiProbSize(int d) {
    // The result must match the order and sizes in which the matrices of the division are laid
    // out, because the next division starts right after them.
    const ModelSettings& m = modelSettings[d];
    // Matrix size of each entry of isTiNeeded: unordered 2..10, ordered
    // 3..6, irreversible 2..6.
    static const int kSizes[18] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 3, 4, 5, 6, 2, 3, 4, 5, 6};
    long size = 0;
    // Characters with the same number of states and the same ordering share matrices here. With 4
    // gamma categories and only unordered characters of 2 and 3 states, the size is 4 * 4 + 9 * 4
    // = 52 floats.
    if (HasEqualStdFreqs(d)) {
        // Equal state frequencies: numGammaCats matrices of each size in use.
        for (int i = 0; i < 18; i++)
            if (m.isTiNeeded[i] == 1) size += static_cast<long>(kSizes[i]) * kSizes[i] * m.numGammaCats;
        return size;
    }
    // Without equal frequencies, the two-state characters share one 2 x 2 matrix per gamma and
    // beta category, while a multistate character gets matrices of its own, one per gamma
    // category.
    if (m.isTiNeeded[0] == 1) size += 4L * m.numGammaCats * m.numBetaCats;
    for (int k = 0; k < m.numChars; k++)
        if (IsMultistateStdChar(m, k)) size += static_cast<long>(m.stateSize[k]) * m.stateSize[k] * m.numGammaCats;
    return size;
}

// The transition-probability offsets of the divisions; the size of a tip
// product table is returned in *tableSize.
long SetTiProbOffsets(long* tableSize) {
    long total = 0;
    *tableSize = 0;
    for (int d = 0; d < numCurrentDivisions; d++) {
        ModelSettings& m = modelSettings[d];
        // The start is set before the parsimony test, so a parsimony division also gets an offset,
        // but its range is empty.
        m.tiProbStart = static_cast<int>(total);
        if (m.parsModelId == 1) continue;
        if (m.dataType == STANDARD) {
            total += StdTiProbSize(d);
            continue;
        }
        // Four states and 4 categories give 4 * 4 * 4 = 64 floats of matrices and a tip table of 4
        // * 4 * 5 = 80. The extra row of nS entries has room for the index SetUpTermState gives to
        // a fully ambiguous tip when nS equals the number of observed states.
        const long nS = m.numModelStates;
        total += nS * nS * m.numTiCats;
        // The tables are shared by the divisions, so the largest need decides. Standard divisions
        // do not count towards it.
        if (m.numTiCats * nS * (nS + 1) > *tableSize) *tableSize = m.numTiCats * nS * (nS + 1);
    }
    return total;
}

// Every node index from 0 to 2n-2 gets two copies of a row, tips included. The stride between
// chains, (2n-1) * 2 rows, has to agree with the indexing in CurrentTiProbs. tiProbRowSize must be
// set before this runs.
int AllocTiProbs(int n, int numChains) {
    if (memAllocs[ALLOC_TIPROBS] == 1) {
        QuorvelPrint("%s   Space for transition probs not free in InitChainCondLikes\n", spacer);
        return ERROR;
    }
    tiProbSpace = ZeroedBlock<CLFlt>(Size(2L * n - 1, numChains, 2L * tiProbRowSize));
    tiProbs = ZeroedBlock<CLFlt*>(Size(numChains));
    if (tiProbSpace == nullptr || tiProbs == nullptr) {
        FreeTiProbs();
        PrintChainOutOfMemory("transition probabilities");
        return ERROR;
    }
    memAllocs[ALLOC_TIPROBS] = 1;
    for (int c = 0; c < numChains; c++)
        tiProbs[c] = tiProbSpace + static_cast<long>(c) * (2 * n - 1) * 2 * tiProbRowSize;
    return NO_ERROR;
}

// One block is cut into three tables of tableSize floats. Only preLikeL owns memory; the other two
// point into it and must not be freed on their own.
int AllocPreLikes(long tableSize) {
    if (memAllocs[ALLOC_PRELIKES] == 1) {
        QuorvelPrint("%s   Space for preLikes not free in InitChainCondLikes\n", spacer);
        return ERROR;
    }
    preLikeL = ZeroedBlock<CLFlt>(Size(3, tableSize));
    if (preLikeL == nullptr) {
        QuorvelPrint("%s   Problem allocating preLikes\n", spacer);
        return ERROR;
    }
    memAllocs[ALLOC_PRELIKES] = 1;
    preLikeR = preLikeL + tableSize;
    preLikeA = preLikeR + tableSize;
    return NO_ERROR;
}

// Offsets and row size are set even when nothing is allocated. A division with cijkLength 0 takes
// no room and shares its start with the next one.
int AllocCijks(int numChains) {
    long total = 0;
    for (int d = 0; d < numCurrentDivisions; d++) {
        modelSettings[d].cijkStart = static_cast<int>(total);
        total += modelSettings[d].cijkLength;
    }
    cijkRowSize = static_cast<int>(total);
    if (memAllocs[ALLOC_CIJK] == 1) {
        QuorvelPrint("%s   Space for cijk not free in InitChainCondLikes\n", spacer);
        return ERROR;
    }
    // No division has an eigen system, so the slot stays clear and there is nothing to release.
    if (total == 0) return NO_ERROR;
    cijkSpace = ZeroedBlock<QvlFlt>(Size(2L * cijkRowSize, numChains));
    cijks = ZeroedBlock<QvlFlt*>(Size(numChains));
    if (cijkSpace == nullptr || cijks == nullptr) {
        FreeCijks();
        PrintChainOutOfMemory("eigen values and vectors");
        return ERROR;
    }
    memAllocs[ALLOC_CIJK] = 1;
    for (int c = 0; c < numChains; c++) cijks[c] = cijkSpace + static_cast<long>(c) * 2 * cijkRowSize;
    return NO_ERROR;
}

// Only divisions with a correlation parameter get a range; the rateProbStart of the others is left
// untouched. A division of 100 characters and 4 gamma categories takes 400 values, and each chain
// holds two copies of the row.
int AllocRateProbs(int numChains) {
    long total = 0;
    for (int d = 0; d < numCurrentDivisions; d++) {
        ModelSettings& m = modelSettings[d];
        if (m.correlation == nullptr) continue;
        m.rateProbStart = static_cast<int>(total);
        total += static_cast<long>(m.numChars) * m.numGammaCats;
    }
    rateProbRowSize = static_cast<int>(total);
    if (memAllocs[ALLOC_RATEPROBS] == 1) {
        QuorvelPrint("%s   Space for rate probs not free in InitChainCondLikes\n", spacer);
        return ERROR;
    }
    rateProbSpace = ZeroedBlock<QvlFlt>(Size(2L * rateProbRowSize, numChains));
    rateProbs = ZeroedBlock<QvlFlt*>(Size(numChains));
    if (rateProbSpace == nullptr || rateProbs == nullptr) {
        FreeRateProbs();
        QuorvelPrint("%s   Problem allocating rate probs\n", spacer);
        return ERROR;
    }
    memAllocs[ALLOC_RATEPROBS] = 1;
    for (int c = 0; c < numChains; c++) rateProbs[c] = rateProbSpace + static_cast<long>(c) * 2 * rateProbRowSize;
    return NO_ERROR;
}

// A single row serves the whole run, not one per chain, so its contents cannot be kept for several
// chains at once.
int AllocAncStateScratch() {
    if (memAllocs[ALLOC_ANCSTATECONDLIKES] == 1) {
        QuorvelPrint("%s   Space for ancStateCondLikes not free in InitChainCondLikes\n", spacer);
        return ERROR;
    }
    ancStateCondLikes = ZeroedBlock<CLFlt>(Size(condLikeRowSize));
    if (ancStateCondLikes == nullptr) {
        QuorvelPrint("%s   Problem allocating ancStateCondLikes in InitChainCondLikes\n", spacer);
        return ERROR;
    }
    memAllocs[ALLOC_ANCSTATECONDLIKES] = 1;
    return NO_ERROR;
}

}  // namespace

// Depends on InitTermCondLikes, which sets condLikeRowSize and the tip rows that the pointers
// refer to. After an error, the blocks built so far keep their flags and wait for
// FreeLikelihoodStorage.
int InitChainCondLikes() {
    const int n = numLocalTaxa, numChains = numLocalChains;
    // Every run sizes its rows afresh; a run without likelihood divisions
    // has none.
    tiProbRowSize = cijkRowSize = rateProbRowSize = 0;
    if (2L * (n - 1) * condLikeRowSize < 1) return NO_ERROR;
    QuorvelPrint("%s   Initializing conditional likelihoods for internal nodes\n", spacer);

    if (AllocCondLikes(n, numChains) == ERROR || AllocScalers(n, numChains) == ERROR) return ERROR;
    SetRowPointers(n, numChains);

    long tableSize = 0;
    // The offsets come first because AllocTiProbs sizes and strides its block by this row size.
    tiProbRowSize = static_cast<int>(SetTiProbOffsets(&tableSize));
    // With no transition probabilities, the tip tables, eigen systems, rate probabilities and
    // ancestral scratch are skipped as well.
    if (tiProbRowSize == 0) return NO_ERROR;
    if (AllocTiProbs(n, numChains) == ERROR) return ERROR;
    if (tableSize > 0 && AllocPreLikes(tableSize) == ERROR) return ERROR;
    if (AllocCijks(numChains) == ERROR) return ERROR;
    if (chainHasAdgamma == 1 && AllocRateProbs(numChains) == ERROR) return ERROR;
    if (inferAncStates == 1 && AllocAncStateScratch() == ERROR) return ERROR;
    return NO_ERROR;
}

}  // namespace qv
