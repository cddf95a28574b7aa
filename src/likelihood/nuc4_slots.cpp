// The likelihood slots of four-state nucleotide divisions, as thin wrappers
// around the array kernels.
#include "likelihood/nuc4_slots.h"

#include "include/param.h"
#include "base/print.h"
#include "base/settings.h"
#include "likelihood/like_storage.h"
#include "likelihood/nuc4_kernels.h"
#include "likelihood/slot_helpers.h"
#include "likelihood/tiprobs_nuc4.h"
#include "run/compress.h"
#include "run/model_info.h"
#include "run/run_params.h"
#include "run/run_state.h"

#include <cmath>

namespace qv {

namespace {

// Translates tree nodes, divisions and chains into the plain arrays that the kernels in
// nuc4Kernels work on. Transition probabilities are filled first, then conditional likelihoods go
// from the tips up into each node's spare copy, then scalers are corrected, and last the
// likelihood is summed at the top. CondLikeUp_NUC4 goes the other way, from the top down, and puts
// its results in the spare copies. The copy in use is told by a bit per division in clSpace, so
// the order of flips and reads matters throughout.
const QvlFlt kEqualFreqs[4] = {0.25, 0.25, 0.25, 0.25};
const QvlFlt kSingleRate[1] = {1.0};

// The parameters of a division that the four-state functions read, for a
// chain in its current slot.
struct Nuc4Params {
    const QvlFlt* freqs = kEqualFreqs;
    QvlFlt kappa = 1.0;
    const QvlFlt* rates = kSingleRate;
    int numCats = 1;
    // Kept apart from the value, since a proportion of 0 is still a parameter of the model:
    // Likelihood_NUC4 passes invCondLikes by this flag, not by pInvar.
    bool hasPInvar = false;
    QvlFlt pInvar = 0.0;
};

// A parameter the division lacks leaves its default in place: equal frequencies, kappa 1, one
// category of rate 1, no invariable sites. The pointers lead into the chain's current parameter
// values and are not copies.
Nuc4Params ParamsOf(int division, int chain) {
    const ModelSettings& m = modelSettings[division];
    const int slot = state[chain];
    Nuc4Params q;
    if (m.stateFreq != nullptr) q.freqs = GetParamSubVals(m.stateFreq, chain, slot);
    if (m.tRatio != nullptr) q.kappa = GetParamVals(m.tRatio, chain, slot)[0];
    if (m.shape != nullptr) {
        q.rates = GetParamSubVals(m.shape, chain, slot);
        q.numCats = m.numGammaCats;
    }
    if (m.pInvar != nullptr) {
        q.hasPInvar = true;
        q.pInvar = GetParamVals(m.pInvar, chain, slot)[0];
    }
    return q;
}

// Neighbour q of the node being computed, reached through the branch below
// node `through` (q itself, or the node for its root tip); a simple tip takes
// the tip product table when useTables is true.
Nuc4Operand OperandOf(const TreeNode* q, const TreeNode* through, int division, int chain, CLFlt* table,
                      bool useTables) {
    const ModelSettings& m = modelSettings[division];
    Nuc4Operand op;
    op.tiP = CurrentTiProbs(through, division, chain);
    // Exactly one form is filled in: tip states with a product table, or an array of conditional
    // likelihoods.
    if (useTables && IsSimpleTip(q, m)) {
        op.tipState = TipStatesOf(q, m);
        op.tipTable = table;
    } else {
        op.cl = NeighbourCondLikes(q, division, chain);
    }
    return op;
}

}  // namespace

// Without a parameter the factor is 1, and a single value is used directly. Otherwise the
// division's position in relParts picks the value: with relParts 0, 2, 3, division 2 takes v[1].
QvlFlt DivisionRateMult(int division, int chain) {
    const Param* r = modelSettings[division].rateMult;
    if (r == nullptr) return 1.0;
    const QvlFlt* v = GetParamVals(r, chain, state[chain]);
    if (r->nValues == 1) return v[0];
    for (int i = 0; i < r->nRelParts; i++)
        if (r->relParts[i] == division) return v[i];
    return 0.0;
}

// Both children must already be up to date, which the tips-first pass ensures. The left and right
// operands are in use together, so each has its own table buffer.
int CondLikeDown_NUC4(TreeNode* p, int division, int chain) {
    const ModelSettings& m = modelSettings[division];
    CLFlt* out = FlipToSpare(p, division, chain);
    const Nuc4Operand a = OperandOf(p->left, p->left, division, chain, preLikeL, true);
    const Nuc4Operand b = OperandOf(p->right, p->right, division, chain, preLikeR, true);
    nuc4Kernels.condLikeDown(a, b, m.numChars, m.numGammaCats, out);
    return NO_ERROR;
}

int CondLikeRoot_NUC4(TreeNode* p, int division, int chain) {
    const ModelSettings& m = modelSettings[division];
    CLFlt* out = FlipToSpare(p, division, chain);
    // A partially ambiguous root tip makes every factor a full sum.
    const bool useTables = IsSimpleTip(p->anc, m);
    const Nuc4Operand a = OperandOf(p->left, p->left, division, chain, preLikeL, useTables);
    const Nuc4Operand b = OperandOf(p->right, p->right, division, chain, preLikeR, useTables);
    // The branch to the root tip belongs to p, so the matrices come from p while the states or
    // likelihoods come from its ancestor.
    const Nuc4Operand root = OperandOf(p->anc, p, division, chain, preLikeA, useTables);
    nuc4Kernels.condLikeRoot(a, b, root, m.numChars, m.numGammaCats, out);
    return NO_ERROR;
}

// Runs after the node's likelihoods were recomputed, because that flip puts the old scalers in
// copy 1 - b and the new ones in copy b. The old ones are subtracted from the tree's sum first and
// the bit is cleared, so they cannot be subtracted twice. A node that is no longer a scaler stops
// there.
int CondLikeScaler_NUC4(TreeNode* p, int division, int chain) {
    const ModelSettings& m = modelSettings[division];
    const int b = DivisionBit(p->clSpace, division);
    CLFlt* treeScalers = TreeScalersOf(division, chain);
    if (DivisionBit(p->scalersSet, division) == 1) {
        Nuc4RemoveNodeScalers(treeScalers, NodeScalersOf(p, division, chain, 1 - b, numLocalTaxa), m.numChars);
        ClearDivisionBit(p->scalersSet, division);
    }
    if (p->scalerNode == 1) {
        nuc4Kernels.condLikeScale(CondLikesOf(p, division, chain, b), m.numChars, m.numGammaCats,
                                  NodeScalersOf(p, division, chain, b, numLocalTaxa), treeScalers);
        SetDivisionBit(p->scalersSet, division);
    }
    return NO_ERROR;
}

int Likelihood_NUC4(TreeNode* p, int division, int chain, QvlFlt* lnL, int whichSitePats) {
    const ModelSettings& m = modelSettings[division];
    const Nuc4Params q = ParamsOf(division, chain);
    Nuc4SiteLikeArgs args;
    args.cl = CurrentCondLikes(p, division, chain);
    args.numChars = m.numChars;
    args.numCats = m.numGammaCats;
    args.freqs = q.freqs;
    args.pInvar = q.pInvar;
    args.invCondLikes = q.hasPInvar ? m.invCondLikes : nullptr;
    args.treeScaler = TreeScalersOf(division, chain);
    // Weights lie in rows of numCompressedChars. With 1000 patterns, row 2 and compCharStart 300,
    // the division starts at entry 2300. The cast makes the product a long before it can overflow
    // an int.
    args.weights = numSitesOfPat + static_cast<long>(whichSitePats) * numCompressedChars + m.compCharStart;
    Nuc4LikeResult result;
    const int status = nuc4Kernels.likelihood(args, &result);
    *lnL = result.lnL;
    if (status != NO_ERROR) {
        QuorvelPrint("%s   WARNING: In LIKE_EPSILON - for division %d char %d has like = %1.30lf\n", spacer,
                     division, result.failedChar, result.failedLike);
        *lnL = -HUGE_VAL;
        return ERROR;
    }
    return NO_ERROR;
}

// Turns the values from below the node into values given all data. The ancestor's result is read
// from its spare copy, so ancestors must be done before their descendants, and no flip may come in
// between.
int CondLikeUp_NUC4(TreeNode* p, int division, int chain) {
    const ModelSettings& m = modelSettings[division];
    const int b = DivisionBit(p->clSpace, division);
    const CLFlt* cur = CondLikesOf(p, division, chain, b);
    CLFlt* up = CondLikesOf(p, division, chain, 1 - b);
    const long size = static_cast<long>(m.numChars) * Nuc4CharSize(m.numGammaCats);
    // Copying puts the result in the spare copy, where the children look for it.
    if (p->anc->anc == nullptr) {
        // The top node already holds the values given all data.
        for (long i = 0; i < size; i++) up[i] = cur[i];
        return NO_ERROR;
    }
    const CLFlt* anc = CondLikesOf(p->anc, division, chain, 1 - DivisionBit(p->anc->clSpace, division));
    const CLFlt* tiP = CurrentTiProbs(p, division, chain);
    const int numCats = m.numGammaCats;
    for (int x = 0; x < m.numChars; x++) {
        for (int k = 0; k < numCats; k++) {
            const CLFlt* P = tiP + 16 * k;
            // Four floats per category, categories within characters: with 4 categories, x = 2 and
            // k = 1 start at (8 + 1) * 4 = 36.
            const long at = (static_cast<long>(x) * numCats + k) * 4;
            CLFlt t[4];
            for (int i = 0; i < 4; i++) {
                // Row i of P gives what this subtree contributes to ancestor state i. Dividing the
                // ancestor's value by it leaves the rest of the data; a zero contribution gives 0
                // instead of a division by zero.
                const CLFlt below = P[4 * i] * cur[at] + P[4 * i + 1] * cur[at + 1] + P[4 * i + 2] * cur[at + 2] +
                                    P[4 * i + 3] * cur[at + 3];
                t[i] = below > 0.0f ? anc[at + i] / below : 0.0f;
            }
            // Here P is read by column: the sum runs over ancestor states i for a fixed state j of
            // this node.
            for (int j = 0; j < 4; j++)
                up[at + j] = cur[at + j] * (P[j] * t[0] + P[4 + j] * t[1] + P[8 + j] * t[2] + P[12 + j] * t[3]);
        }
    }
    return NO_ERROR;
}

int TiProbs_Hky(TreeNode* p, int division, int chain) {
    const Nuc4Params q = ParamsOf(division, chain);
    // Branch length, rate multiplier and invariable proportion are combined once; the category
    // rates are handed on separately.
    const QvlFlt base = Nuc4BaseTime(p->length, DivisionRateMult(division, chain), q.hasPInvar, q.pInvar);
    return FillTiProbsHky(CurrentTiProbs(p, division, chain), q.freqs, q.kappa, base, q.rates, q.numCats);
}

// Follows the same path as TiProbs_Hky but passes no kappa.
int TiProbs_Fels(TreeNode* p, int division, int chain) {
    const Nuc4Params q = ParamsOf(division, chain);
    const QvlFlt base = Nuc4BaseTime(p->length, DivisionRateMult(division, chain), q.hasPInvar, q.pInvar);
    return FillTiProbsFels(CurrentTiProbs(p, division, chain), q.freqs, base, q.rates, q.numCats);
}

// Needs neither frequencies nor kappa, and hands over the branch length itself instead of a base
// time.
int TiProbs_JukesCantor(TreeNode* p, int division, int chain) {
    const Nuc4Params q = ParamsOf(division, chain);
    return FillTiProbsJukesCantor(CurrentTiProbs(p, division, chain), p->length, q.rates, q.numCats);
}

}  // namespace qv
