// The log likelihood of a chain rebuilt in its spare slot.
#include "likelihood/fresh_loglike.h"

#include "include/model_settings.h"
#include "interpreter/data.h"
#include "run/chain_params.h"
#include "run/chain_state.h"
#include "run/compress.h"
#include "run/run_params.h"
#include "run/run_state.h"
#include "tree/run_trees.h"
#include "tree/tree_utils.h"
#include "likelihood/loglike.h"
#include "likelihood/storage/like_storage.h"

#include <algorithm>
#include <cstring>

namespace qv {

namespace {

// The tree scalers of the chain's current slot start from zero, and no node
// of its trees holds scalers, so that every scaler is added afresh.
void ClearScalers(int chain) {
    if (treeScaler != nullptr && numCompressedChars > 0)
        std::fill_n(treeScaler[chain] + static_cast<long>(state[chain]) * numCompressedChars, numCompressedChars,
                    CLFlt{0});
    for (int t = 0; t < numTrees; t++) {
        Tree* tree = GetTreeFromIndex(t, chain, state[chain]);
        for (int i = 0; i < tree->nNodes; i++) {
            TreeNode* p = tree->allDownPass[i];
            std::memset(p->scalersSet, 0, sizeof p->scalersSet);
        }
    }
}

}  // namespace

QvlFlt RecomputedLogLike(int chain) {
    if (chainParams.data == 0) return 0.0;
    CopyTreesAndScalers(chain);
    CopyParams(chain);
    state[chain] ^= 1;
    ClearScalers(chain);
    TouchAllTrees(chain);
    const int copy = 2 * chain + state[chain];
    for (int d = 0; d < numCurrentDivisions; d++) {
        ModelSettings& m = modelSettings[d];
        m.touched = 1;
        // Both slots share one eigen-system copy after CopyParams, so the
        // rebuild writes into the other copy, which the current slot does
        // not use.
        if (m.cijkLength > 0) m.upDateCijk[copy] = 1;
    }
    const QvlFlt lnL = LogLike(chain);
    for (int d = 0; d < numCurrentDivisions; d++) modelSettings[d].touched = 0;
    state[chain] ^= 1;
    return lnL;
}

}  // namespace qv
