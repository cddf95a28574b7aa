// The clock SPR: a subtree (nodeToMove) and its attachment node
// (nodeToDetach) move along the path between two drawn path ends, a tip on
// the side of the subtree's sibling (side A) and a tip outside the
// attachment node's subtree or the root node (side B), by an exponential
// distance; before that the depth of nodeToMove is redistributed between its
// older child and nodeToDetach by a Dirichlet draw.
//
// Proposal ratio. The move draws nodeToMove, the path ends (1/nA, 1/nB), a
// direction (1/2), the share y of the Dirichlet step and the distance d from
// the exponential with rate lambda truncated to its room R (untruncated
// towards a root path end). Each draw has a reverse draw that leads back:
// the same nodeToMove, the same distance, and path ends and direction paired
// as follows. A move towards A is undone towards B with the same ends; a
// move towards B that stays on side A is undone towards A; one that crosses
// to side B is undone towards B with the two ends exchanged. The reverse
// counts the tips of both sides after the move and measures its room from
// the new attachment point with the old depth of nodeToMove as ceiling.
// With c the depth of nodeToMove's older child, T = depth(nodeToDetach) - c
// before and T' after the move, the Dirichlet draw has the share r of T and
// the reverse the share y' = (old ceiling - c) / T' of T', and the map from
// (ceiling, attachment depth, y, d) to the new state has Jacobian T / T'.
// So the log proposal ratio is
//   ln(nA nB) - ln(nA' nB') + ln(1 - e^-lambda R) - ln(1 - e^-lambda R')
//   + ln Beta(y' | alpha r', alpha (1 - r')) - ln Beta(y | alpha r, alpha (1 - r))
//   + ln T - ln T',
// the truncation terms only where a draw is truncated. A share below 0.01 on
// either side, forward or reverse, is refused, and so is a branch shorter
// than the smallest room; both directions refuse the same pairs of states.
//
// Prior. The uniform and birth-death tree priors are densities of the tree
// height and of the depths relative to it; as a density of the depths
// themselves they carry the factor h^-(nIntNodes - 1). Like the node
// slider's crown term, that factor goes into the proposal ratio, which the
// chain loop does not heat: the prior ratio is the change of the chain's log
// prior alone, which swaps between heated chains compare.
#include "base/print.h"
#include "base/settings.h"
#include "numerics/random.h"
#include "numerics/special_functions.h"
#include "run/random_index.h"
#include "run/run_state.h"
#include "tree/run_trees.h"
#include "tree/show_tree.h"
#include "tree/tree_utils.h"
#include "moves/clock_prior.h"
#include "moves/clock_topology.h"
#include "moves/move_list.h"
#include "moves/proposal_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qv {

namespace {

// The smallest Dirichlet share either branch may take.
constexpr QvlFlt MIN_SHARE = 0.01;
// Redraws of a distance that rounding put below the ceiling.
constexpr int MAX_REDRAWS = 100;

int CountTips(const TreeNode* p) {
    if (p->left == nullptr) return 1;
    return CountTips(p->left) + CountTips(p->right);
}

// ln of the Beta(a, b) density at x.
QvlFlt LnBetaDensity(QvlFlt x, QvlFlt a, QvlFlt b) {
    return LnGamma(a + b) - LnGamma(a) - LnGamma(b) + (a - 1.0) * std::log(x) + (b - 1.0) * std::log(1.0 - x);
}

// ln(1 - e^-(lambda room)), the normaliser of the truncated exponential.
QvlFlt LnTruncatedMass(QvlFlt lambda, QvlFlt room) { return std::log(-std::expm1(-lambda * room)); }

// A draw from the exponential with rate lambda truncated to [0, room].
QvlFlt TruncatedExponential(QvlFlt u, QvlFlt lambda, QvlFlt room) {
    return -std::log1p(u * std::expm1(-lambda * room)) / lambda;
}

void SetLengthFromDepths(TreeNode* n) {
    n->length = n->anc == nullptr || n->anc->anc == nullptr ? 0.0 : n->anc->nodeDepth - n->nodeDepth;
}

// The tree-height prior term of a change of height under the relative-depth
// priors, and the factor of the depths relative to the height.
QvlFlt HeightPriorTerm(const Param* brlens, QvlFlt h, QvlFlt hNew) {
    if (!HasTreeHeightTerm(brlens->paramId) || h == hNew) return 0.0;
    return TreeHeightPriorRatio(FirstDivisionModel(brlens), h, hNew);
}
QvlFlt RelativeDepthsTerm(const Param* brlens, const Tree* t, QvlFlt h, QvlFlt hNew) {
    if (!HasTreeHeightTerm(brlens->paramId) || h == hNew) return 0.0;
    return (t->nIntNodes - 1) * (std::log(h) - std::log(hNew));
}

void PrintNodeLine(const char* name, const TreeNode* n) {
    if (n != nullptr) std::printf("%-18s= %d\n", name, n->index);
}

}  // namespace

void ShowSprClockState(TreeNode* rootBefore, const Tree* current, const SprClockState& q) {
    std::printf("Before:\n");
    std::fflush(stdout);
    ShowNodes(rootBefore, 2, 1);
    std::fflush(stdout);
    PrintNodeLine("nodeToMove", q.nodeToMove);
    PrintNodeLine("nodeToDetach", q.nodeToDetach);
    PrintNodeLine("oldAttachmentNode", q.oldAttachmentNode);
    std::printf("%-18s= %d\n", "nTipsOnSideA", q.nTipsOnSideA);
    std::printf("%-18s= %d\n", "nTipsOnSideB", q.nTipsOnSideB);
    std::printf("%-18s= %lf\n", "pathLength", q.pathLength);
    std::printf("%-18s= %lf\n", "pathLengthA", q.pathLengthA);
    std::printf("%-18s= %lf\n", "baseOfPath", q.baseOfPath);
    if (q.sideBUnbounded)
        std::printf("%-18s= infinity\n", "pathLengthB");
    else
        std::printf("%-18s= %lf\n", "pathLengthB", q.pathLengthB);
    PrintNodeLine("pathEndA", q.pathEndA);
    PrintNodeLine("pathEndB", q.pathEndB);
    for (int i = 0; i < current->nNodes; i++) {
        const TreeNode* n = current->allDownPass[i];
        if (n != nullptr) std::printf("%4d -- %d\n", n->index, n->marked);
    }
    std::printf("%-18s= %lf\n", "oldCeiling", q.oldCeiling);
    std::printf("%-18s= %lf\n", "newCeiling", q.newCeiling);
    if (q.distanceDrawn) std::printf("%-18s= %lf\n", q.towardsA ? "dist up" : "dist down", q.distance);
    std::printf("%-18s= %lf\n", "oldAttachmentDepth", q.oldAttachmentDepth);
    std::printf("%-18s= %lf\n", "newAttachmentDepth", q.newAttachmentDepth);
    PrintNodeLine("newAttachmentNode", q.newAttachmentNode);
    std::fflush(stdout);
}

namespace {

// How a step of the move ended: go on, refuse the proposal (abortMove), or
// fail the move with the diagnostic dump.
enum class Step { Go, Refuse, Fail };

// The clock SPR while it is made: the quantities of the dump and those its
// steps hand on to each other.
struct SprClockMove {
    Tree* t;
    TreeNode* root;
    QvlFlt alpha;
    QvlFlt lambda;
    int* seed;
    SprClockState q;
    bool rootEnd = false;
    // The Dirichlet step.
    QvlFlt childDepth = 0.0, oldRoom = 0.0, oldShare = 0.0, newShare = 0.0;
    // The distance.
    bool truncated = false;
    QvlFlt room = 0.0;
    bool onSideB = false;
};

// The subtree (any node but the root node and the crown), the sides of its
// cut and their tips (the root node counts as a path end of side B).
void ChooseSubtree(SprClockMove& m) {
    Tree* t = m.t;
    SprClockState& q = m.q;
    do {
        q.nodeToMove = t->allDownPass[RandomIndex(t->nNodes, m.seed)];
    } while (q.nodeToMove == m.root || q.nodeToMove->anc == m.root);
    q.nodeToDetach = q.nodeToMove->anc;
    q.oldAttachmentNode = SiblingOf(q.nodeToMove);
    MarkCutSides(t, q.nodeToMove, q.nodeToDetach);
    for (int i = 0; i < t->nNodes; i++) {
        const TreeNode* n = t->allDownPass[i];
        if (n->left != nullptr) continue;
        if (n->marked == 1) q.nTipsOnSideA++;
        if (n->marked == 0) q.nTipsOnSideB++;
    }
    q.nTipsOnSideB++;
}

// The path ends, a tip of side A and a tip of side B or the root node, and
// the path between them.
Step ChoosePath(SprClockMove& m) {
    Tree* t = m.t;
    SprClockState& q = m.q;
    const int rankA = RandomIndex(q.nTipsOnSideA, m.seed);
    const int rankB = RandomIndex(q.nTipsOnSideB, m.seed);
    if (rankB == 0) q.pathEndB = m.root;
    for (int i = 0, seenA = 0, seenB = 0; i < t->nNodes; i++) {
        TreeNode* n = t->allDownPass[i];
        if (n->left != nullptr) continue;
        if (n->marked == 1 && seenA++ == rankA) q.pathEndA = n;
        if (n->marked == 0 && ++seenB == rankB) q.pathEndB = n;
    }
    if (q.pathEndA == nullptr || q.pathEndB == nullptr) {
        QuorvelPrint("%s   Problem getting path ends in SPRClock\n", spacer);
        return Step::Fail;
    }
    if (q.pathEndA == m.root) {
        QuorvelPrint("%s   Path end A should not be the root\n", spacer);
        return Step::Fail;
    }
    m.rootEnd = q.pathEndB == m.root;
    const TreeNode* base = MarkPathBetween(t, q.pathEndA, q.pathEndB);
    q.sideBUnbounded = m.rootEnd;
    q.baseOfPath = base != nullptr ? base->nodeDepth : 0.0;
    q.pathLength = 2.0 * q.baseOfPath;
    q.pathLengthA = q.oldAttachmentDepth = q.nodeToDetach->nodeDepth;
    q.pathLengthB = q.pathLength - q.pathLengthA;
    return Step::Go;
}

// Dirichlet step: the older child (the shorter branch) takes a new share of
// the room between that child and nodeToDetach.
Step RedrawTopDepth(SprClockMove& m) {
    SprClockState& q = m.q;
    TreeNode* move = q.nodeToMove;
    q.oldCeiling = move->nodeDepth;
    if (move->left != nullptr) {
        const QvlFlt c = std::min(move->left->length, move->right->length);
        m.oldRoom = c + move->length;
        m.oldShare = c / m.oldRoom;
        m.childDepth = q.oldCeiling - c;
        QvlFlt shape[2] = {m.alpha * m.oldShare, m.alpha * (1.0 - m.oldShare)};
        QvlFlt y[2];
        DirichletRandomVariable(shape, y, 2, m.seed);
        m.newShare = y[0] / (y[0] + y[1]);
        move->nodeDepth = q.oldCeiling + m.oldRoom * m.newShare - c;
        SetLengthFromDepths(move->left);
        SetLengthFromDepths(move->right);
        // A share this small leaves no room worth a move; its reverse draw
        // is refused alike.
        if (!(std::min(m.newShare, 1.0 - m.newShare) >= MIN_SHARE)) return Step::Refuse;
    }
    q.newCeiling = move->nodeDepth;
    return Step::Go;
}

// The distance along the path and its direction; sets the new attachment
// depth.
Step DrawDistance(SprClockMove& m) {
    SprClockState& q = m.q;
    q.towardsA = RandomNumber(m.seed) < 0.5;
    const QvlFlt floorA = std::max(q.newCeiling, q.pathEndA->nodeDepth);
    m.truncated = q.towardsA || !m.rootEnd;
    QvlFlt position;
    if (q.towardsA) {
        m.room = q.pathLengthA - floorA;
        int redraws = 0;
        do {
            q.distance = TruncatedExponential(RandomNumber(m.seed), m.lambda, m.room);
            q.distanceDrawn = true;
            if (q.distance > m.room) {
                QuorvelPrint("%s   Problem with new attachment point (%lf %lf)\n", spacer, m.room, q.distance);
                return Step::Fail;
            }
            position = q.pathLengthA - q.distance;
        } while (position <= floorA && ++redraws < MAX_REDRAWS);
    } else {
        if (m.rootEnd) {
            q.distance = -std::log(1.0 - RandomNumber(m.seed)) / m.lambda;
        } else {
            m.room = q.pathLengthB - std::max(q.newCeiling, q.pathEndB->nodeDepth);
            q.distance = TruncatedExponential(RandomNumber(m.seed), m.lambda, m.room);
        }
        q.distanceDrawn = true;
        if (m.truncated && q.distance > m.room) {
            QuorvelPrint("%s   Problem with new attachment point\n", spacer);
            return Step::Fail;
        }
        position = q.pathLengthA + q.distance;
    }
    m.onSideB = !q.towardsA && !m.rootEnd && position > q.baseOfPath;
    q.newAttachmentDepth = m.onSideB ? q.pathLength - position : position;
    if (q.newAttachmentDepth <= q.newCeiling) {
        QuorvelPrint("%s   Problem with new attachment point 1 (dist = %1.10lf len = %lf\n", spacer, q.distance,
                     m.room);
        return Step::Fail;
    }
    return Step::Go;
}

// The branch of the path that spans the new depth.
Step FindAttachment(SprClockMove& m) {
    SprClockState& q = m.q;
    TreeNode* at = m.onSideB ? q.pathEndB : q.pathEndA;
    while (at->anc != m.root && at->anc->nodeDepth < q.newAttachmentDepth) at = at->anc;
    q.newAttachmentNode = at;
    if (at->nodeDepth >= q.newAttachmentDepth) {
        QuorvelPrint("%s   Problem with new attachment point 1 (dist = %1.10lf len = %lf\n", spacer, q.distance,
                     m.room);
        return Step::Fail;
    }
    return Step::Go;
}

// Prunes nodeToDetach and regrafts it on the new attachment branch at the
// new depth; returns whether the topology changed.
bool RegraftAtNewDepth(SprClockMove& m) {
    const SprClockState& q = m.q;
    TreeNode* move = q.nodeToMove;
    TreeNode* detach = q.nodeToDetach;
    TreeNode* oldAttach = q.oldAttachmentNode;
    TreeNode* at = q.newAttachmentNode;
    const bool changed = at != oldAttach && at != detach;
    if (changed) {
        Prune(detach, oldAttach);
        Regraft(detach, at, move, at->anc->left == at);
    }
    detach->nodeDepth = q.newAttachmentDepth;
    for (TreeNode* n : {oldAttach, detach, move, at}) SetLengthFromDepths(n);
    if (changed) GetDownPass(m.t);
    return changed;
}

// The log proposal ratio of the path ends, the distance and the Dirichlet
// step, both ways; refuses a reverse share below the smallest.
Step ProposalRatio(const SprClockMove& m, bool changed, QvlFlt* lnProposalRatio) {
    const SprClockState& q = m.q;
    const TreeNode* move = q.nodeToMove;
    const QvlFlt newDepth = q.newAttachmentDepth;
    int tipsA = q.nTipsOnSideA;
    int tipsB = q.nTipsOnSideB;
    if (changed) {
        const int nTips = m.t->nNodes - m.t->nIntNodes - 1;
        tipsA = CountTips(q.newAttachmentNode);
        tipsB = nTips - tipsA - CountTips(move) + 1;
    }
    *lnProposalRatio =
        std::log(static_cast<QvlFlt>(q.nTipsOnSideA) * q.nTipsOnSideB) - std::log(static_cast<QvlFlt>(tipsA) * tipsB);
    if (m.truncated) *lnProposalRatio += LnTruncatedMass(m.lambda, m.room);
    if (q.towardsA) {
        if (!m.rootEnd)
            *lnProposalRatio -=
                LnTruncatedMass(m.lambda, q.pathLength - newDepth - std::max(q.oldCeiling, q.pathEndB->nodeDepth));
    } else if (!m.onSideB) {
        *lnProposalRatio -= LnTruncatedMass(m.lambda, newDepth - std::max(q.oldCeiling, q.pathEndA->nodeDepth));
    } else {
        *lnProposalRatio -=
            LnTruncatedMass(m.lambda, q.pathLength - newDepth - std::max(q.oldCeiling, q.pathEndA->nodeDepth));
    }
    if (move->left == nullptr) return Step::Go;
    // The Dirichlet step, both ways, with the Jacobian of the depths.
    const QvlFlt a = m.alpha;
    const QvlFlt newRoom = newDepth - m.childDepth;
    const QvlFlt backShare = (q.oldCeiling - m.childDepth) / newRoom;
    const QvlFlt currentShare = (q.newCeiling - m.childDepth) / newRoom;
    *lnProposalRatio += LnBetaDensity(backShare, a * currentShare, a * (1.0 - currentShare)) -
                        LnBetaDensity(m.newShare, a * m.oldShare, a * (1.0 - m.oldShare)) + std::log(m.oldRoom) -
                        std::log(newRoom);
    return std::min(backShare, 1.0 - backShare) >= MIN_SHARE ? Step::Go : Step::Refuse;
}

// The update flags of the changed branches, and the check that every one is
// positive and no shorter than the smallest room.
Step FlagAndCheckBranches(const SprClockMove& m) {
    const SprClockState& q = m.q;
    TreeNode* move = q.nodeToMove;
    for (TreeNode* n : {q.oldAttachmentNode, q.nodeToDetach, move, q.newAttachmentNode}) n->upDateTi = 1;
    if (move->left != nullptr) {
        move->left->upDateTi = 1;
        move->right->upDateTi = 1;
    }
    MarkPathBelow(q.oldAttachmentNode->anc);
    MarkPathBelow(move->left != nullptr ? move : q.nodeToDetach);
    Step result = Step::Go;
    for (const TreeNode* n :
         {q.oldAttachmentNode, q.nodeToDetach, move, q.newAttachmentNode, move->left, move->right}) {
        if (n == nullptr || n->anc == m.root) continue;
        if (n->length < 0.0) {
            QuorvelPrint("%s   Negative branch length in SPR clock\n", spacer);
            return Step::Fail;
        }
        if (n->length < CLOCK_EPSILON) result = Step::Refuse;
    }
    return result;
}

}  // namespace

int Move_SPRClock(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    *lnPriorRatio = 0.0;
    *lnProposalRatio = 0.0;
    const Param* brlens = param->subParams[0];
    Tree* t = CurrentTree(param, chain);
    SprClockMove m{t, t->root, mvp[0], mvp[1], seed, {}};
    auto fail = [&]() {
        ShowSprClockState(GetTreeFromIndex(param->treeIndex, chain, 1 - state[chain])->root, t, m.q);
        return ERROR;
    };
    auto refuse = []() {
        abortMove = 1;
        return NO_ERROR;
    };

    QvlFlt oldPrior = 0.0;
    if (LnCurrentClockTreePrior(brlens, chain, t, &oldPrior) == ERROR) return fail();
    const QvlFlt oldHeight = TreeHeight(t);

    ChooseSubtree(m);
    if (ChoosePath(m) == Step::Fail) return fail();
    if (RedrawTopDepth(m) == Step::Refuse) return refuse();
    if (DrawDistance(m) == Step::Fail || FindAttachment(m) == Step::Fail) return fail();
    const bool changed = RegraftAtNewDepth(m);
    const Step ratio = ProposalRatio(m, changed, lnProposalRatio);
    const Step branches = FlagAndCheckBranches(m);
    if (branches == Step::Fail) return fail();
    if (ratio == Step::Refuse || branches == Step::Refuse) return refuse();

    QvlFlt newPrior = 0.0;
    if (LnCurrentClockTreePrior(brlens, chain, t, &newPrior) == ERROR) return fail();
    *lnPriorRatio = newPrior - oldPrior + HeightPriorTerm(brlens, oldHeight, TreeHeight(t));
    *lnProposalRatio += RelativeDepthsTerm(brlens, t, oldHeight, TreeHeight(t));
    return NO_ERROR;
}

}  // namespace qv
