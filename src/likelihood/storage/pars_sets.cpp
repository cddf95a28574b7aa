// The Fitch state sets of the chains: two copies of a state-set row for
// every interior node, for the divisions under the parsimony model and those
// acted on by a parsimony-based proposal. The state-set matrix is compacted
// to the words of these divisions.
#include "include/mem_allocs.h"
#include "base/alloc.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "run/model_info.h"
#include "run/run_state.h"
#include "run/run_steps.h"
#include "likelihood/storage/like_storage.h"
#include "likelihood/storage/storage_helpers.h"

#include <cstring>

namespace qv {

namespace {

bool NeedsParsimony(const ModelSettings& m) { return m.parsModelId == 1 || m.usesParsimonyMove == 1; }

// Moves the words of the parsimony divisions to the front of every taxon
// row, division after division, and gives them their new ranges.
void CompactParsMatrix(int rowSize) {
    const int oldRowSize = parsMatrixRowSize;
    for (int t = 0; t < numLocalTaxa; t++) {
        const SafeLong* from = parsMatrix + static_cast<long>(t) * oldRowSize;
        SafeLong* to = parsMatrix + static_cast<long>(t) * rowSize;
        int at = 0;
        for (int d = 0; d < numCurrentDivisions; d++) {
            const ModelSettings& m = modelSettings[d];
            if (!NeedsParsimony(m)) continue;
            const int words = m.parsMatrixStop - m.parsMatrixStart;
            // Rows only move towards the front, so the copy never
            // overwrites words that are still to be read.
            std::memmove(to + at, from + m.parsMatrixStart, static_cast<std::size_t>(words) * sizeof(SafeLong));
            at += words;
        }
    }
    parsMatrixRowSize = rowSize;
    int at = 0, j = 0;
    for (int d = 0; d < numCurrentDivisions; d++) {
        ModelSettings& m = modelSettings[d];
        if (!NeedsParsimony(m)) continue;
        const int words = m.parsMatrixStop - m.parsMatrixStart;
        m.parsMatrixStart = at;
        m.parsMatrixStop = at + words;
        m.parsNodeLenStart = j++ * (2 * numLocalTaxa - 1);
        at += words;
    }
}

}  // namespace

int InitParsSets() {
    const int n = numLocalTaxa, numChains = numLocalChains;
    int rowSize = 0;
    parsNodeLenRowSize = 0;
    for (int d = 0; d < numCurrentDivisions; d++) {
        const ModelSettings& m = modelSettings[d];
        if (!NeedsParsimony(m)) continue;
        rowSize += m.numChars * m.nParsIntsPerSite;
        parsNodeLenRowSize += 2 * n - 1;
    }
    if (rowSize == 0) return NO_ERROR;

    QuorvelPrint("%s   Allocating space for parsimony sets\n", spacer);
    if (memAllocs[ALLOC_PARSSETS] == 1) {
        QuorvelPrint("%s   Space for parsimony state sets not free in InitParsSets\n", spacer);
        return ERROR;
    }
    parsSets = ZeroedBlock<SafeLong>(static_cast<std::size_t>(n - 1) * numChains * rowSize * 2);
    parsPtrSpace = ZeroedBlock<SafeLong*>(static_cast<std::size_t>(2 * n - 1) * numChains);
    parsPtr = ZeroedBlock<SafeLong**>(static_cast<std::size_t>(numChains));
    parsNodeLengthSpace = ZeroedBlock<CLFlt>(static_cast<std::size_t>(numChains) * parsNodeLenRowSize * 2);
    parsNodeLen = ZeroedBlock<CLFlt*>(static_cast<std::size_t>(numChains));
    if (parsSets == nullptr || parsPtrSpace == nullptr || parsPtr == nullptr || parsNodeLengthSpace == nullptr ||
        parsNodeLen == nullptr) {
        FreeParsSets();
        QuorvelPrint("%s   Problem allocating parsimony state sets\n", spacer);
        return ERROR;
    }
    memAllocs[ALLOC_PARSSETS] = 1;

    CompactParsMatrix(rowSize);
    for (int c = 0; c < numChains; c++) {
        parsPtr[c] = parsPtrSpace + static_cast<long>(c) * (2 * n - 1);
        for (int t = 0; t < n; t++) parsPtr[c][t] = parsMatrix + static_cast<long>(t) * parsMatrixRowSize;
        for (int i = n; i < 2 * n - 1; i++)
            parsPtr[c][i] = parsSets + (static_cast<long>(c) * (n - 1) + (i - n)) * 2 * parsMatrixRowSize;
        parsNodeLen[c] = parsNodeLengthSpace + static_cast<long>(c) * 2 * parsNodeLenRowSize;
    }
    return NO_ERROR;
}

}  // namespace qv
