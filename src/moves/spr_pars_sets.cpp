// The spare state sets of the biased SPR move: a copy of the state-set
// matrix in its full layout and three rows (down-pass, final and from-above
// sets) per node and chain. The tips' first rows are filled once here; the
// move rewrites every other row it reads.
#include "include/mem_allocs.h"
#include "include/model_settings.h"
#include "base/alloc.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "run/model_info.h"
#include "run/run_state.h"
#include "likelihood/storage/like_storage.h"
#include "moves/move_list.h"
#include "moves/pars_tools.h"
#include "moves/proposals.h"

#include <algorithm>
#include <cstdlib>

namespace qv {

namespace {

// The pointer is taken by reference and set to null, so releasing a block twice, or one that was
// never allocated, does nothing.
template <typename T>
void Release(T*& block) {
    std::free(block);
    block = nullptr;
}

bool IsCodon(const ModelSettings& m) {
    return (m.dataType == DNA || m.dataType == RNA) && m.nucModelId == NUCMODEL_CODON;
}

// The parsimony-biased proposals read one word of state sets per character.
bool IsParsimonyBiased(MoveFxn f) { return f == Move_ParsEraser1 || f == Move_BiasedSpr; }

}  // namespace

// Move_ParsEraser1 alone gives false: it shares the codon check below but needs no spare sets.
bool RunUsesSprParsSets() {
    if (moves == nullptr) return false;
    for (int i = 0; i < numMoves; i++)
        if (moves[i].moveFxn == Move_BiasedSpr) return true;
    return false;
}

// Stops with ERROR at the first codon division that a parsimony-biased move works on. Moves
// without a parameter are skipped, and the message counts divisions from 1.
int CheckParsimonyMoveDivisions() {
    if (moves == nullptr) return NO_ERROR;
    for (int i = 0; i < numMoves; i++) {
        if (!IsParsimonyBiased(moves[i].moveFxn) || moves[i].parm == nullptr) continue;
        const Param* p = moves[i].parm;
        for (int k = 0; k < p->nRelParts; k++) {
            const int d = p->relParts[k];
            if (!IsCodon(modelSettings[d])) continue;
            QuorvelPrint("%s   Division %d: parsimony-biased proposals cannot be used with codon data\n", spacer,
                         d + 1);
            return ERROR;
        }
    }
    return NO_ERROR;
}

// parsMatrix, its row size and the divisions' start and stop columns must be set before the call,
// since all of them are copied here. A second call without FreeSprParsSets in between returns
// ERROR.
int InitSprParsSets() {
    const int n = numLocalTaxa, numChains = numLocalChains;
    sprParsMatrixRowSize = parsMatrixRowSize;
    QuorvelPrint("%s   Allocating space for SPR parsimony sets\n", spacer);
    if (memAllocs[ALLOC_SPR_PARSSETS] == 1) {
        QuorvelPrint("%s   Space for SPR parsimony state sets not free in InitSprParsSets\n", spacer);
        return ERROR;
    }
    // With 4 taxa and 2 chains this gives (2 * 4 - 1) * 2 = 14 node entries, so sprParsSets holds
    // 14 * 3 = 42 rows.
    const std::size_t rows = static_cast<std::size_t>(2 * n - 1) * numChains;
    sprParsMatrix = ZeroedBlock<SafeLong>(static_cast<std::size_t>(n) * sprParsMatrixRowSize);
    sprParsSets = ZeroedBlock<SafeLong>(rows * sprParsMatrixRowSize * 3);
    sprParsPtrSpace = ZeroedBlock<SafeLong*>(rows);
    sprParsPtr = ZeroedBlock<SafeLong**>(static_cast<std::size_t>(numChains));
    if (sprParsMatrix == nullptr || sprParsSets == nullptr || sprParsPtrSpace == nullptr || sprParsPtr == nullptr) {
        // Some of the four blocks may exist although the flag is not set yet, so they are released
        // here before the error returns.
        FreeSprParsSets();
        QuorvelPrint("%s   Problem allocating SPR parsimony state sets\n", spacer);
        return ERROR;
    }
    memAllocs[ALLOC_SPR_PARSSETS] = 1;

    std::copy(parsMatrix, parsMatrix + static_cast<long>(n) * sprParsMatrixRowSize, sprParsMatrix);
    for (int d = 0; d < numCurrentDivisions; d++) {
        modelSettings[d].sprParsMatrixStart = modelSettings[d].parsMatrixStart;
        modelSettings[d].sprParsMatrixStop = modelSettings[d].parsMatrixStop;
    }
    for (int c = 0; c < numChains; c++) {
        sprParsPtr[c] = sprParsPtrSpace + static_cast<long>(c) * (2 * n - 1);
        // Node i of chain c owns three consecutive rows: with 4 taxa, node 2 of chain 1 starts at
        // row (1 * 7 + 2) * 3 = 27.
        for (int i = 0; i < 2 * n - 1; i++)
            sprParsPtr[c][i] = sprParsSets + (static_cast<long>(c) * (2 * n - 1) + i) * 3 * sprParsMatrixRowSize;
        // Indices 0 to n - 1 are the tips. The copy covers one row length, so a tip's second and
        // third rows are not filled here.
        for (int t = 0; t < n; t++)
            std::copy(sprParsMatrix + static_cast<long>(t) * sprParsMatrixRowSize,
                      sprParsMatrix + static_cast<long>(t + 1) * sprParsMatrixRowSize, sprParsPtr[c][t]);
    }
    return NO_ERROR;
}

// The move table must be built first: while moves is null this allocates nothing and still returns
// NO_ERROR.
int InitSprParsSetsOfRun() { return RunUsesSprParsSets() ? InitSprParsSets() : NO_ERROR; }

// Clearing the flag along with the pointers lets InitSprParsSets allocate again.
void FreeSprParsSets() {
    Release(sprParsMatrix);
    Release(sprParsSets);
    Release(sprParsPtrSpace);
    Release(sprParsPtr);
    sprParsMatrixRowSize = 0;
    memAllocs[ALLOC_SPR_PARSSETS] = 0;
}

}  // namespace qv
