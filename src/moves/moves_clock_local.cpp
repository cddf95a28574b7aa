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
#include "numerics/random.h"
#include "numerics/special_functions.h"
#include "run/random_index.h"
#include "tree/tree_utils.h"
#include "moves/clock_prior.h"
#include "moves/clock_topology.h"
#include "moves/move_list.h"
#include "moves/proposal_utils.h"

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

// The neighbourhood of the move: u, its ancestor v, u's children a and b,
// u's sibling c, the reference node r and the distances below r.
struct LocalClockMove {
    TreeNode* u;
    TreeNode* v;
    TreeNode* a;
    TreeNode* b;
    TreeNode* c;
    bool crown;
    TreeNode* r;
    QvlFlt dv = 0.0, du = 0.0, ha = 0.0, hb = 0.0, hc = 0.0, hMin = 0.0, hMid = 0.0, hAB = 0.0;
    bool uDated = false, vDated = false, uLocked = false;
    QvlFlt xv = 0.0, xu = 0.0;  // the new distances of v and u
    QvlFlt lnLockedTerm = 0.0;
};

// u: any interior node but the crown.
LocalClockMove ChooseNeighbourhood(Tree* t, int* seed) {
    TreeNode* u;
    do {
        u = t->intDownPass[RandomIndex(t->nIntNodes, seed)];
    } while (u->anc->anc == nullptr);
    TreeNode* v = u->anc;
    const bool crown = v->anc->anc == nullptr;
    LocalClockMove m{u, v, u->left, u->right, SiblingOf(u), crown, crown ? v : v->anc};
    m.dv = crown ? 0.0 : v->length;
    m.du = m.dv + u->length;
    m.ha = m.du + m.a->length;
    m.hb = m.du + m.b->length;
    m.hc = m.dv + m.c->length;
    m.hMin = std::min({m.ha, m.hb, m.hc});
    m.hMid = std::max(std::min(m.ha, m.hb), std::min(std::max(m.ha, m.hb), m.hc));
    m.hAB = std::min(m.ha, m.hb);
    m.uDated = u->isDated == 1;
    m.vDated = v->isDated == 1;
    m.uLocked = u->isLocked == 1;
    return m;
}

// The new distances of v and u below r.
void DrawDistances(LocalClockMove& m, int* seed) {
    if (m.uDated && m.vDated) {
        m.xv = m.dv;
        m.xu = m.du;
    } else if (m.uDated) {
        m.xu = m.du;
        m.xv = m.crown ? 0.0 : RandomNumber(seed) * std::min(m.hMin, m.du);
    } else if (m.vDated) {
        m.xv = m.dv;
        m.xu = m.dv + RandomNumber(seed) * ((m.uLocked ? m.hAB : m.hMid) - m.dv);
    } else if (m.uLocked) {
        m.xv = m.crown ? 0.0 : RandomNumber(seed) * m.hMin;
        m.xu = m.xv + RandomNumber(seed) * (m.hAB - m.xv);
        // u is drawn in the room that v's new distance leaves, and the
        // reverse move draws it in the room that v's old distance leaves.
        if (!m.crown) m.lnLockedTerm = std::log(m.hAB - m.xv) - std::log(m.hAB - m.dv);
    } else if (m.crown) {
        m.xv = 0.0;
        m.xu = RandomNumber(seed) * m.hMid;
    } else {
        const QvlFlt d1 = RandomNumber(seed) * m.hMid;
        const QvlFlt d2 = RandomNumber(seed) * m.hMin;
        m.xv = std::min(d1, d2);
        m.xu = std::max(d1, d2);
    }
}

// Sets the new depths and exchanges c with the subtree that now hangs from v
// beside u; returns whether the topology changed.
bool Rearrange(const LocalClockMove& m, TreeNode* outside) {
    // A dated node keeps its depth to the last bit.
    if (!m.crown) {
        m.v->length = m.xv;
        if (!m.vDated) m.v->nodeDepth = m.r->nodeDepth - m.xv;
    }
    m.u->length = m.xu - m.xv;
    if (!m.uDated) m.u->nodeDepth = m.v->nodeDepth - m.u->length;
    const bool changed = outside != m.c;
    if (changed) SwapSubtrees(m.c, outside);
    for (TreeNode* n : {m.a, m.b, m.c}) n->length = n->anc->nodeDepth - n->nodeDepth;
    return changed;
}

bool RefusedLengths(const LocalClockMove& m) {
    return OutsideClockRange(m.a) || OutsideClockRange(m.b) || OutsideClockRange(m.c) || OutsideClockRange(m.u) ||
           (!m.crown && OutsideClockRange(m.v));
}

// The log proposal ratio of a move that crosses H_min, from the old lengths
// of u and c.
QvlFlt ProposalRatio(const LocalClockMove& m, QvlFlt oldULength, QvlFlt oldCLength) {
    QvlFlt ratio = 0.0;
    if (!m.uLocked) {
        const bool single = m.vDated || m.crown;
        if (oldULength > oldCLength && m.xu < m.hMin) ratio += std::log(single ? 3.0 : 1.5);
        if (oldCLength > oldULength && m.xu > m.hMin) ratio += std::log(single ? 1.0 / 3.0 : 2.0 / 3.0);
    }
    return ratio + m.lnLockedTerm;
}

}  // namespace

int Move_LocalClock(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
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

    LocalClockMove m = ChooseNeighbourhood(t, seed);
    TreeNode* oldest = OldestSubtree(m.a, m.b, m.c, m.ha, m.hb, m.hc, seed);
    DrawDistances(m, seed);
    // The subtree that hangs from v beside u.
    TreeNode* outside;
    if (m.uLocked)
        outside = m.c;
    else if (m.xv < m.hMin && m.xu < m.hMin)
        outside = OneOfThree(m.a, m.b, m.c, seed);
    else
        outside = oldest;

    const QvlFlt oldULength = m.u->length;
    const QvlFlt oldCLength = m.c->length;
    const bool changed = Rearrange(m, outside);
    if (RefusedLengths(m)) {
        abortMove = 1;
        return NO_ERROR;
    }
    *lnProposalRatio += ProposalRatio(m, oldULength, oldCLength);

    for (TreeNode* n : {m.u, m.a, m.b, m.c}) n->upDateTi = 1;
    if (!m.crown) m.v->upDateTi = 1;
    MarkPathBelow(m.u);
    if (changed) GetDownPass(t);

    QvlFlt newPrior = 0.0;
    if (LnCurrentClockTreePrior(brlens, chain, t, &newPrior) == ERROR) return ERROR;
    *lnPriorRatio = newPrior - oldPrior;
    return NO_ERROR;
}

}  // namespace qv
