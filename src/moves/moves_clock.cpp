// Proposals on the node depths of a clock tree that keep its topology: the
// node slider and the tree-height multiplier.
#include "numerics/random.h"
#include "run/random_index.h"
#include "moves/clock_prior.h"
#include "moves/move_list.h"
#include "moves/proposal_utils.h"
#include "moves/proposals.h"

#include <cmath>

namespace qv {

namespace {

// The reflection bounds of the tree height.
constexpr QvlFlt MIN_TREE_HEIGHT = 1.0e-11;
constexpr QvlFlt MAX_TREE_HEIGHT = 1.0e16;

// A node the slider may move: an interior node unless its age is fixed, or a
// dated tip whose age is not fixed.
bool IsSlidable(const TreeNode* p) {
    if (p->left != nullptr) return !HasFixedAge(p);
    return p->isDated == 1 && !HasFixedAge(p);
}

// The tree prior before the change (0 for the uniform ids).
int OldTreePrior(const Param* param, int chain, Tree* t, QvlFlt* lnPrior) {
    *lnPrior = 0.0;
    if (ClockTreePriorOf(param->paramId) == ClockTreePrior::Uniform) return NO_ERROR;
    return LnCurrentClockTreePrior(param, chain, t, lnPrior);
}

}  // namespace

int Move_NodeSliderClock(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio,
                         QvlFlt* mvp) {
    Tree* t = CurrentTree(param, chain);
    QvlFlt oldPrior = 0.0;
    if (OldTreePrior(param, chain, t, &oldPrior) == ERROR) return ERROR;

    // Every node but the root node is equally likely; the draw is repeated
    // until it finds one that may move, so there must be one.
    const int nCandidates = t->nNodes - 1;
    bool any = false;
    for (int i = 0; i < nCandidates && !any; i++) any = IsSlidable(t->allDownPass[i]);
    if (!any) {
        abortMove = 1;
        return NO_ERROR;
    }
    TreeNode* p = nullptr;
    do {
        p = t->allDownPass[RandomIndex(nCandidates, seed)];
    } while (!IsSlidable(p));

    TreeNode* crown = CrownNode(t);
    QvlFlt lo = 0.0;
    if (p->left != nullptr) {
        if (p->left->nodeDepth > 0.0) lo = p->left->nodeDepth + CLOCK_EPSILON;
        if (p->right->nodeDepth > lo) lo = p->right->nodeDepth + CLOCK_EPSILON;
    }
    QvlFlt hi = p == crown ? CLOCK_MAX_CROWN_DEPTH : p->anc->nodeDepth - CLOCK_EPSILON;
    ApplyCalibrationBounds(p, t->clockRate, &lo, &hi);
    if (lo > hi) {
        abortMove = 1;
        return NO_ERROR;
    }

    const QvlFlt x = p->nodeDepth;
    const QvlFlt y = SlidingWindow(x, RandomNumber(seed), mvp[0], lo, hi);
    p->nodeDepth = y;
    if (p->left != nullptr) {
        p->left->length = y - p->left->nodeDepth;
        p->right->length = y - p->right->nodeDepth;
        p->left->upDateTi = 1;
        p->right->upDateTi = 1;
    }
    if (p != crown) {
        p->length = p->anc->nodeDepth - y;
        p->upDateTi = 1;
    }
    MarkPathBelow(p);

    // Moving the crown changes the scale of the relative depths of the
    // others; the coalescent is a density of absolute depths and has no such
    // term.
    const bool scalesRelativeDepths = p == crown && !IsCoalescentClock(param->paramId);
    *lnProposalRatio = scalesRelativeDepths ? (t->nIntNodes - 1) * std::log(x / y) : 0.0;

    QvlFlt newPrior = 0.0;
    if (ClockTreePriorOf(param->paramId) != ClockTreePrior::Uniform &&
        LnCurrentClockTreePrior(param, chain, t, &newPrior) == ERROR)
        return ERROR;
    *lnPriorRatio = newPrior - oldPrior;
    if (p == crown && HasTreeHeightTerm(param->paramId))
        *lnPriorRatio += TreeHeightPriorRatio(FirstDivisionModel(param), x, y);
    // An offset-exponential age a = depth / clockRate has density lambda exp(-lambda (a - offset)).
    if (p->isDated == 1 && p->calibration != nullptr && p->calibration->prior == CAL_OFFSET_EXPONENTIAL)
        *lnPriorRatio += (x - y) * p->calibration->lambda / t->clockRate;
    return NO_ERROR;
}

int Move_TreeHeight(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    Tree* t = CurrentTree(param, chain);
    QvlFlt oldPrior = 0.0;
    if (OldTreePrior(param, chain, t, &oldPrior) == ERROR) return ERROR;

    TreeNode* crown = CrownNode(t);
    const QvlFlt h = crown->nodeDepth;
    const QvlFlt hNew = Multiplier(h, RandomNumber(seed), mvp[0], MIN_TREE_HEIGHT, MAX_TREE_HEIGHT);
    const QvlFlt f = hNew / h;

    // Depths and the clock rate scale together, so every age stays.
    if (t->isCalibrated == 1) t->clockRate *= f;
    int nScaled = 0;
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode* p = t->allDownPass[i];
        if (p->anc == nullptr) continue;
        if (p->nodeDepth != 0.0) nScaled++;
        p->nodeDepth *= f;
        if (p->anc->anc != nullptr) {
            p->length *= f;
            p->upDateTi = 1;
        }
        if (p->left != nullptr) p->upDateCl = 1;
    }
    // Depths again from the lengths, so the two cannot drift apart.
    for (int i = 0; i < t->nIntNodes; i++) {
        TreeNode* p = t->intDownPass[i];
        p->nodeDepth = ((p->left->nodeDepth + p->left->length) + (p->right->nodeDepth + p->right->length)) / 2.0;
        p->right->length = p->nodeDepth - p->right->nodeDepth;
        p->left->length = p->nodeDepth - p->left->nodeDepth;
    }
    for (int i = 0; i < t->nNodes - 2; i++) {
        const QvlFlt len = t->allDownPass[i]->length;
        if (len < CLOCK_EPSILON || len > CLOCK_MAX_BRLEN) {
            abortMove = 1;
            return NO_ERROR;
        }
    }

    // The uniform and birth-death priors are densities of relative depths
    // with a tree-height prior; the coalescent one of the nScaled absolute
    // depths that the factor moved.
    const bool coalescent = IsCoalescentClock(param->paramId);
    *lnProposalRatio = (coalescent ? nScaled : 1) * std::log(f);

    QvlFlt newPrior = 0.0;
    if (ClockTreePriorOf(param->paramId) != ClockTreePrior::Uniform &&
        LnCurrentClockTreePrior(param, chain, t, &newPrior) == ERROR)
        return ERROR;
    *lnPriorRatio = newPrior - oldPrior;
    if (!coalescent) *lnPriorRatio += TreeHeightPriorRatio(FirstDivisionModel(param), h, hNew);
    return NO_ERROR;
}

}  // namespace qv
