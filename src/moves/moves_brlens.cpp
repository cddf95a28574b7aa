// Branch-length proposals on unrooted trees (a multiplier on one branch and
// the node slider on two adjacent branches), and the rate-multiplier and
// tree-length accessors.
#include "include/model_settings.h"
#include "include/param_ids.h"
#include "numerics/random.h"
#include "run/model_info.h"
#include "run/random_index.h"
#include "run/run_state.h"
#include "moves/proposal_utils.h"
#include "moves/proposals.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Bounds and prior of one branch: those of the topology moves, except that
// the multiplier of one branch may reach a uniform prior's own lower bound.
BrlensPrior BranchBounds(const Param* param, bool ownLowerBound) {
    const ModelParams& mp = FirstDivisionModel(param);
    BrlensPrior b = TopologyBrlensPrior(param, mp);
    if (ownLowerBound && !b.exponential) b.min = mp.brlensUni[0];
    return b;
}

// A node with a branch that a branch-length move may change: it has an
// ancestor and, in a rooted tree, is not the root node's only child.
bool HasMovableBranch(const Tree* t, const TreeNode* p) {
    return p->anc != nullptr && (t->isRooted == 0 || p->anc->anc != nullptr);
}

}  // namespace

int Move_BrLen(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    const BrlensPrior b = BranchBounds(param, true);
    Tree* t = CurrentTree(param, chain);
    TreeNode* p;
    do {
        p = t->allDownPass[RandomIndex(t->nNodes, seed)];
    } while (!HasMovableBranch(t, p));

    const QvlFlt x = p->length;
    const QvlFlt y = Multiplier(x, RandomNumber(seed), mvp[0], b.min, b.max);
    p->length = y;
    *lnProposalRatio = std::log(y / x);
    if (b.exponential) *lnPriorRatio = b.rate * (x - y);

    // The node next to the root tip combines three branches, its own included.
    p->upDateTi = 1;
    if (t->isRooted == 0 && p->anc->anc == nullptr) p->upDateCl = 1;
    for (TreeNode* q = p->anc; q != nullptr; q = q->anc) q->upDateCl = 1;
    return NO_ERROR;
}

int Move_NodeSlider(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    const BrlensPrior b = BranchBounds(param, false);
    Tree* t = CurrentTree(param, chain);
    TreeNode* p;
    do {
        p = t->intDownPass[RandomIndex(t->nIntNodes, seed)];
    } while (!HasMovableBranch(t, p));
    TreeNode* q = RandomNumber(seed) < 0.5 ? p->left : p->right;

    const QvlFlt x = q->length + p->length;
    const QvlFlt y = Multiplier(x, RandomNumber(seed), mvp[0], 2.0 * b.min, 2.0 * b.max);
    const QvlFlt lo = std::max(b.min, y - b.max), hi = std::min(b.max, y - b.min);
    const QvlFlt lo0 = std::max(b.min, x - b.max), hi0 = std::min(b.max, x - b.min);
    q->length = lo + RandomNumber(seed) * (hi - lo);
    p->length = y - q->length;

    *lnProposalRatio = std::log(y / x) + std::log((hi - lo) / (hi0 - lo0));
    if (b.exponential) *lnPriorRatio = b.rate * (x - y);

    p->upDateTi = 1;
    q->upDateTi = 1;
    for (TreeNode* r = p; r != nullptr; r = r->anc) r->upDateCl = 1;
    return NO_ERROR;
}

QvlFlt GetRate(int division, int chain) {
    const Param* p = modelSettings[division].rateMult;
    if (p == nullptr) return 0.0;
    const QvlFlt* v = CurrentValues(p, chain);
    if (p->nValues == 1) return v[0];
    for (int i = 0; i < p->nRelParts; i++)
        if (p->relParts[i] == division) return v[i];
    return 0.0;
}

QvlFlt TreeLength(const Param* param, int chain) {
    QvlFlt sum = 0.0;
    if (param->paramId == BRLENS_PARSIMONY) {
        for (int i = 0; i < param->nRelParts; i++)
            sum += modelSettings[param->relParts[i]].parsLength[2 * chain + state[chain]];
        return sum;
    }
    const Tree* t = CurrentTree(param, chain);
    for (int i = 0; i < t->nNodes; i++) {
        const TreeNode* p = t->allDownPass[i];
        if (HasMovableBranch(t, p)) sum += p->length;
    }
    return sum;
}

}  // namespace qv
