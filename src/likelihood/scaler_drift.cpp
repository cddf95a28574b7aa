// The departure of a chain's kept tree scalers from the sums of its node
// scalers.
#include "likelihood/scaler_drift.h"

#include "include/model_settings.h"
#include "interpreter/data.h"
#include "run/chain_params.h"
#include "run/chain_state.h"
#include "run/compress.h"
#include "run/model_info.h"
#include "run/run_state.h"
#include "likelihood/loglike.h"
#include "likelihood/storage/like_storage.h"

#include <cmath>
#include <vector>

namespace qv {

namespace {

// Divisions whose conditional likelihoods are scaled (every one that is
// neither under the parsimony model nor without a likelihood).
bool Scales(const ModelSettings& m) { return m.parsModelId != 1 && m.Likelihood != nullptr; }

}  // namespace

// Rebuilds each character's tree scaler from the node scalers and compares it with the kept one.
// For a division that scales, a walk over the interior nodes collects sums and sizes per
// character, and the weighted differences are added into one lnL for the chain. The rounding flag
// can only go from true to false. Missing storage gives a zero drift that counts as rounding.
TreeScalerDrift KeptTreeScalerDrift(int chain) {
    TreeScalerDrift drift;
    if (treeScaler == nullptr || nodeScaler == nullptr || numSitesOfPat == nullptr || numCompressedChars <= 0)
        return drift;
    // The weights are laid out by heat: with nChains 4, chainId 6 gives heat 2, whose weights
    // start at 2 * numCompressedChars.
    const int heat = chainId[chain] % chainParams.nChains;
    const CLFlt* weights = numSitesOfPat + static_cast<long>(heat) * numCompressedChars;
    std::vector<QvlFlt> sum, size;
    for (int d = 0; d < numCurrentDivisions; d++) {
        const ModelSettings& m = modelSettings[d];
        const Tree* t = DivisionTree(d, chain);
        if (!Scales(m) || t == nullptr || m.numChars <= 0) continue;
        sum.assign(static_cast<std::size_t>(m.numChars), 0.0);
        size.assign(static_cast<std::size_t>(m.numChars), 0.0);
        for (int i = 0; i < t->nIntNodes; i++) {
            const TreeNode* p = t->intDownPass[i];
            // A node without the bit has no scalers in force, so its stored values must stay out
            // of the sum.
            if (DivisionBit(p->scalersSet, d) != 1) continue;
            const CLFlt* s = NodeScalersOf(p, d, chain, DivisionBit(p->clSpace, d), numLocalTaxa);
            for (int x = 0; x < m.numChars; x++) {
                sum[static_cast<std::size_t>(x)] += s[x];
                // Absolute values, so that scalers of opposite sign cannot cancel and shrink the
                // tolerance.
                size[static_cast<std::size_t>(x)] += std::fabs(static_cast<QvlFlt>(s[x]));
            }
        }
        const CLFlt* kept = TreeScalersOf(d, chain);
        for (int x = 0; x < m.numChars; x++) {
            const QvlFlt departure = kept[x] - sum[static_cast<std::size_t>(x)];
            drift.lnL += weights[m.compCharStart + x] * departure;
            // For a size of 6.4 the limit is 0.1 plus about 0.001.
            if (std::fabs(departure) > kRoundingShare * size[static_cast<std::size_t>(x)] + kRoundingFloor)
                drift.rounding = false;
        }
    }
    return drift;
}

}  // namespace qv
