// The clock LOCAL: around a node u and its ancestor v hang three subtrees,
// u's children a and b and u's sibling c. The move redraws the distances of
// v and u below the reference node r (v's ancestor, or v itself when v is
// the crown) and may exchange which of the three subtrees hangs from v.
//
// With d(x) the distance of x below r, the new distances of v and u are the
// smaller and the larger of one uniform draw below H_mid and one below H_min
// (the middle and the smallest distance of the three subtrees). Below H_min
// u may take any two subtrees; between H_min and H_mid it must leave the
// oldest one to v. The density of a state with u at distance D is
// proportional to 2/3 below H_min and to 1 above it (1/3 and 1 when only u
// is drawn), which gives the proposal ratios of the crossing cases.
#include "moves/clock_topology.h"

#include "tree/tree_utils.h"
#include "moves/clock_prior.h"
#include "moves/move_list.h"
#include "moves/proposal_utils.h"
#include "numerics/random.h"
#include "numerics/special_functions.h"
#include "run/random_index.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

constexpr QvlFlt TIE_TOLERANCE = 1.0e-8;

// One of three by a uniform draw: below 0.33333333 the first, above
// 0.66666666 the second, else the third.
TreeNode* OneOfThree(TreeNode* first, TreeNode* second, TreeNode* third, int* seed) {
    const QvlFlt u = RandomNumber(seed);
    if (u < 0.33333333) return first;
    if (u > 0.66666666) return second;
    return third;
}

// The subtree with the smallest distance (the oldest); ties within 1e-8 are
// broken by a draw, taking the pair in the order a, b, c.
TreeNode* OldestSubtree(TreeNode* a, TreeNode* b, TreeNode* c, QvlFlt ha, QvlFlt hb, QvlFlt hc, int* seed) {
    const bool ab = AreDoublesEqual(ha, hb, TIE_TOLERANCE) == 1;
    const bool ac = AreDoublesEqual(ha, hc, TIE_TOLERANCE) == 1;
    const bool bc = AreDoublesEqual(hb, hc, TIE_TOLERANCE) == 1;
    if (ab && ac && bc) return OneOfThree(a, b, c, seed);
    if (ab && ha < hc) return RandomNumber(seed) < 0.5 ? a : b;
    if (ac && ha < hb) return RandomNumber(seed) < 0.5 ? a : c;
    if (bc && hb < ha) return RandomNumber(seed) < 0.5 ? b : c;
    if (ha <= hb && ha <= hc) return a;
    return hb <= hc ? b : c;
}

}  // namespace

int Move_LocalClock(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio,
                    QvlFlt* mvp) {
    (void)mvp;
    *lnPriorRatio = 0.0;
    *lnProposalRatio = 0.0;
    const Param* brlens = param->subParams[0];
    Tree* t = CurrentTree(param, chain);
    QvlFlt oldPrior = 0.0;
    if (LnCurrentClockTreePrior(brlens, chain, t, &oldPrior) == ERROR) return ERROR;
    // Two tips have no interior node but the crown.
    if (t->nIntNodes < 2) {
        abortMove = 1;
        return NO_ERROR;
    }

    TreeNode* u;
    do {
        u = t->intDownPass[RandomIndex(t->nIntNodes, seed)];
    } while (u->anc->anc == nullptr);
    TreeNode* v = u->anc;
    TreeNode* a = u->left;
    TreeNode* b = u->right;
    TreeNode* c = SiblingOf(u);
    const bool crown = v->anc->anc == nullptr;
    TreeNode* r = crown ? v : v->anc;

    // Distances below r.
    const QvlFlt dv = crown ? 0.0 : v->length;
    const QvlFlt du = dv + u->length;
    const QvlFlt ha = du + a->length;
    const QvlFlt hb = du + b->length;
    const QvlFlt hc = dv + c->length;
    const QvlFlt hMin = std::min({ha, hb, hc});
    const QvlFlt hMid = std::max(std::min(ha, hb), std::min(std::max(ha, hb), hc));
    const QvlFlt hAB = std::min(ha, hb);
    TreeNode* oldest = OldestSubtree(a, b, c, ha, hb, hc, seed);

    const bool uDated = u->isDated == 1;
    const bool vDated = v->isDated == 1;
    const bool uLocked = u->isLocked == 1;
    QvlFlt xv, xu;  // the new distances of v and u
    QvlFlt lnLockedTerm = 0.0;
    if (uDated && vDated) {
        xv = dv;
        xu = du;
    } else if (uDated) {
        xu = du;
        xv = crown ? 0.0 : RandomNumber(seed) * std::min(hMin, du);
    } else if (vDated) {
        xv = dv;
        xu = dv + RandomNumber(seed) * ((uLocked ? hAB : hMid) - dv);
    } else if (uLocked) {
        xv = crown ? 0.0 : RandomNumber(seed) * hMin;
        xu = xv + RandomNumber(seed) * (hAB - xv);
        // u is drawn in the room that v's new distance leaves, and the
        // reverse move draws it in the room that v's old distance leaves.
        if (!crown) lnLockedTerm = std::log(hAB - xv) - std::log(hAB - dv);
    } else if (crown) {
        xv = 0.0;
        xu = RandomNumber(seed) * hMid;
    } else {
        const QvlFlt d1 = RandomNumber(seed) * hMid;
        const QvlFlt d2 = RandomNumber(seed) * hMin;
        xv = std::min(d1, d2);
        xu = std::max(d1, d2);
    }

    // The subtree that hangs from v beside u.
    TreeNode* outside;
    if (uLocked)
        outside = c;
    else if (xv < hMin && xu < hMin)
        outside = OneOfThree(a, b, c, seed);
    else
        outside = oldest;

    const QvlFlt oldULength = u->length;
    const QvlFlt oldCLength = c->length;
    // A dated node keeps its depth to the last bit.
    if (!crown) {
        v->length = xv;
        if (!vDated) v->nodeDepth = r->nodeDepth - xv;
    }
    u->length = xu - xv;
    if (!uDated) u->nodeDepth = v->nodeDepth - u->length;
    const bool changed = outside != c;
    if (changed) {
        ReplaceChild(v, c, outside);
        outside->anc = v;
        ReplaceChild(u, outside, c);
        c->anc = u;
    }
    for (TreeNode* n : {a, b, c}) n->length = n->anc->nodeDepth - n->nodeDepth;

    if (OutsideClockRange(a) || OutsideClockRange(b) || OutsideClockRange(c) || OutsideClockRange(u) ||
        (!crown && OutsideClockRange(v))) {
        abortMove = 1;
        return NO_ERROR;
    }

    if (!uLocked) {
        const bool single = vDated || crown;
        if (oldULength > oldCLength && xu < hMin) *lnProposalRatio += std::log(single ? 3.0 : 1.5);
        if (oldCLength > oldULength && xu > hMin) *lnProposalRatio += std::log(single ? 1.0 / 3.0 : 2.0 / 3.0);
    }
    *lnProposalRatio += lnLockedTerm;

    for (TreeNode* n : {u, a, b, c}) n->upDateTi = 1;
    if (!crown) v->upDateTi = 1;
    MarkPathBelow(u);
    if (changed) GetDownPass(t);

    QvlFlt newPrior = 0.0;
    if (LnCurrentClockTreePrior(brlens, chain, t, &newPrior) == ERROR) return ERROR;
    *lnPriorRatio = newPrior - oldPrior;
    return NO_ERROR;
}

}  // namespace qv
