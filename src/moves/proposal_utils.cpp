// Helpers shared by the proposal functions.
#include "moves/proposal_utils.h"

#include "include/model_settings.h"
#include "include/param_ids.h"
#include "numerics/random.h"
#include "model/model.h"
#include "run/model_info.h"
#include "run/random_index.h"
#include "run/run_params.h"
#include "run/run_state.h"
#include "tree/run_trees.h"
#include "tree/tree_utils.h"

#include <cmath>

namespace qv {

namespace {

// A reflection loop ends after a few passes whenever lo < hi and the value is
// finite and positive (for the multiplier); this cap only guards against a
// degenerate interval or value, which is then clamped.
constexpr int MAX_REFLECTIONS = 1000;

QvlFlt Clamp(QvlFlt x, QvlFlt lo, QvlFlt hi) {
    // The negated test also catches NaN, which becomes lo.
    if (!(x >= lo)) return lo;
    if (x > hi) return hi;
    return x;
}

}  // namespace

QvlFlt* CurrentValues(const Param* param, int chain) { return GetParamVals(param, chain, state[chain]); }

QvlFlt* CurrentSubValues(const Param* param, int chain) { return GetParamSubVals(param, chain, state[chain]); }

// The two slots are 0 and 1, so 1 - state[chain] is the other one.
QvlFlt* PreviousSubValues(const Param* param, int chain) { return GetParamSubVals(param, chain, 1 - state[chain]); }

Tree* CurrentTree(const Param* param, int chain) { return GetTreeFromIndex(param->treeIndex, chain, state[chain]); }

const ModelParams& FirstDivisionModel(const Param* param) { return modelParams[param->relParts[0]]; }

QvlFlt SlidingWindow(QvlFlt x, QvlFlt u, QvlFlt window, QvlFlt lo, QvlFlt hi) {
    QvlFlt y = x + (u - 0.5) * window;
    // Overshoot is folded back at the bound: x = 0.95, u = 0.75 and window = 0.6 give 1.1, which
    // hi = 1 turns into 0.9. A wide window may need several folds.
    for (int i = 0; (y < lo || y > hi) && i < MAX_REFLECTIONS; i++) y = y < lo ? 2.0 * lo - y : 2.0 * hi - y;
    return Clamp(y, lo, hi);
}

QvlFlt Multiplier(QvlFlt x, QvlFlt u, QvlFlt lambda, QvlFlt lo, QvlFlt hi) {
    QvlFlt y = x * std::exp(lambda * (u - 0.5));
    // The reflection works on ratios, so a step to twice hi lands at half of hi: 200 with hi = 100
    // becomes 50.
    for (int i = 0; (y < lo || y > hi) && i < MAX_REFLECTIONS; i++) y = y < lo ? lo * lo / y : hi * hi / y;
    return Clamp(y, lo, hi);
}

void TouchDivisionTrees(const Param* param, int chain) {
    if (mcmcTree == nullptr) return;
    for (int i = 0; i < param->nRelParts; i++) {
        // Divisions may share a tree; touching it again only sets the same flags.
        const Param* brlens = modelSettings[param->relParts[i]].brlens;
        if (brlens != nullptr) TouchAllTreeNodes(CurrentTree(brlens, chain));
    }
}

void FlagEigenSystems(const Param* param, int chain, EigenUpdate which) {
    if (which == EigenUpdate::None) return;
    for (int i = 0; i < param->nRelParts; i++) {
        ModelSettings& m = modelSettings[param->relParts[i]];
        // Each chain has two flags, one per slot: chain 3 in slot 1 uses entry 7.
        if (which == EigenUpdate::All || m.nCijkParts > 1) m.upDateCijk[2 * chain + state[chain]] = 1;
    }
}

void FinishModelMove(const Param* param, int chain, EigenUpdate which) {
    TouchDivisionTrees(param, chain);
    FlagEigenSystems(param, chain, which);
}

BrlensPrior TopologyBrlensPrior(const Param* brlens, const ModelParams& mp) {
    if (brlens != nullptr && brlens->paramId == BRLENS_UNIFORM) {
        // Raising a lower bound of 0 keeps it positive, as the multiplier's reflection at 0 would
        // give a length of 0.
        const QvlFlt lower = mp.brlensUni[0] > SINGLE_1E_6 ? mp.brlensUni[0] : SINGLE_1E_6;
        return {lower, mp.brlensUni[1], false, 0.0};
    }
    // A null brlens also ends here, with the division's exponential rate.
    return {SINGLE_1E_6, 100.0, true, mp.brlensExp};
}

QvlFlt MultiplyBranch(QvlFlt length, QvlFlt lambda, const BrlensPrior& prior, int* seed, QvlFlt* lnPriorRatio,
                      QvlFlt* lnProposalRatio) {
    const QvlFlt u = RandomNumber(seed);
    // length must be positive, as the ratio below divides by it. Both ratios are added to, so the
    // caller must initialize them. Going from 0.2 to 0.1 at rate 10 adds 1 to the prior ratio and
    // ln 0.5 to the proposal ratio.
    const QvlFlt y = Multiplier(length, u, lambda, prior.min, prior.max);
    *lnProposalRatio += std::log(y / length);
    if (prior.exponential) *lnPriorRatio += prior.rate * (length - y);
    return y;
}

int PickInteriorBranch(const Tree* tree, int* seed) {
    int i;
    do {
        // The node just below the root is redrawn, so the tree needs at least two interior nodes
        // for the loop to end.
        i = RandomIndex(tree->nIntNodes, seed);
    } while (tree->intDownPass[i]->anc->anc == nullptr);
    return i;
}

QvlFlt LnBrlensPrior(const Tree* t, const BrlensPrior& prior) {
    QvlFlt sum = 0.0;
    for (int i = 0; i < t->nNodes; i++) {
        const TreeNode* p = t->allDownPass[i];
        // The root has no branch and is skipped. The rate must be positive, so this is meant for
        // the exponential form only.
        if (p->anc != nullptr) sum += std::log(prior.rate) - prior.rate * p->length;
    }
    return sum;
}

}  // namespace qv
