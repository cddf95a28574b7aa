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
#include "moves/clock_topology.h"

#include "base/print.h"
#include "base/settings.h"
#include "tree/show_tree.h"
#include "tree/tree_utils.h"
#include "tree/run_trees.h"
#include "moves/clock_prior.h"
#include "moves/move_list.h"
#include "moves/proposal_utils.h"
#include "numerics/random.h"
#include "numerics/special_functions.h"
#include "run/random_index.h"
#include "run/run_state.h"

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

int Move_SPRClock(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio,
                  QvlFlt* mvp) {
    const QvlFlt alpha = mvp[0];
    const QvlFlt lambda = mvp[1];
    *lnPriorRatio = 0.0;
    *lnProposalRatio = 0.0;
    const Param* brlens = param->subParams[0];
    Tree* t = CurrentTree(param, chain);
    TreeNode* root = t->root;
    SprClockState q;
    auto fail = [&]() {
        ShowSprClockState(GetTreeFromIndex(param->treeIndex, chain, 1 - state[chain])->root, t, q);
        return ERROR;
    };

    QvlFlt oldPrior = 0.0;
    if (LnCurrentClockTreePrior(brlens, chain, t, &oldPrior) == ERROR) return fail();
    const QvlFlt oldHeight = TreeHeight(t);

    // The subtree: any node but the root node and the crown.
    do {
        q.nodeToMove = t->allDownPass[RandomIndex(t->nNodes, seed)];
    } while (q.nodeToMove == root || q.nodeToMove->anc == root);
    TreeNode* move = q.nodeToMove;
    TreeNode* detach = q.nodeToDetach = move->anc;
    TreeNode* oldAttach = q.oldAttachmentNode = SiblingOf(move);

    // Sides: 1 below nodeToDetach (side A), 2 the moving subtree, 0 the rest.
    for (int i = t->nNodes - 1; i >= 0; i--) {
        TreeNode* n = t->allDownPass[i];
        if (n == move || (n->anc != nullptr && n->anc->marked == 2))
            n->marked = 2;
        else if (n == detach || (n->anc != nullptr && n->anc->marked == 1))
            n->marked = 1;
        else
            n->marked = 0;
    }
    for (int i = 0; i < t->nNodes; i++) {
        const TreeNode* n = t->allDownPass[i];
        if (n->left != nullptr) continue;
        if (n->marked == 1) q.nTipsOnSideA++;
        if (n->marked == 0) q.nTipsOnSideB++;
    }
    q.nTipsOnSideB++;  // the root node as a path end

    // The path ends.
    const int rankA = RandomIndex(q.nTipsOnSideA, seed);
    const int rankB = RandomIndex(q.nTipsOnSideB, seed);
    if (rankB == 0) q.pathEndB = root;
    for (int i = 0, seenA = 0, seenB = 0; i < t->nNodes; i++) {
        TreeNode* n = t->allDownPass[i];
        if (n->left != nullptr) continue;
        if (n->marked == 1 && seenA++ == rankA) q.pathEndA = n;
        if (n->marked == 0 && ++seenB == rankB) q.pathEndB = n;
    }
    if (q.pathEndA == nullptr || q.pathEndB == nullptr) {
        QuorvelPrint("%s   Problem getting path ends in SPRClock\n", spacer);
        return fail();
    }
    if (q.pathEndA == root) {
        QuorvelPrint("%s   Path end A should not be the root\n", spacer);
        return fail();
    }
    TreeNode* endA = q.pathEndA;
    TreeNode* endB = q.pathEndB;
    const bool rootEnd = endB == root;

    // The path between the ends; the node where its two halves meet.
    const TreeNode* base = nullptr;
    for (int i = 0; i < t->nNodes; i++) t->allDownPass[i]->marked = 0;
    endA->marked = 1;
    endB->marked = 1;
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode* n = t->allDownPass[i];
        if (n->left == nullptr || n->right == nullptr) continue;
        const int marks = (n->left->marked == 1 ? 1 : 0) + (n->right->marked == 1 ? 1 : 0);
        if (marks == 1) n->marked = 1;
        if (marks == 2) base = n;
    }
    q.sideBUnbounded = rootEnd;
    q.baseOfPath = base != nullptr ? base->nodeDepth : 0.0;
    q.pathLength = 2.0 * q.baseOfPath;
    q.pathLengthA = q.oldAttachmentDepth = detach->nodeDepth;
    q.pathLengthB = q.pathLength - q.pathLengthA;

    // Dirichlet step: the older child (the shorter branch) takes a new share
    // of the room between that child and nodeToDetach.
    q.oldCeiling = move->nodeDepth;
    QvlFlt childDepth = 0.0, oldRoom = 0.0, oldShare = 0.0, newShare = 0.0;
    if (move->left != nullptr) {
        const QvlFlt m = std::min(move->left->length, move->right->length);
        oldRoom = m + move->length;
        oldShare = m / oldRoom;
        childDepth = q.oldCeiling - m;
        QvlFlt shape[2] = {alpha * oldShare, alpha * (1.0 - oldShare)};
        QvlFlt y[2];
        DirichletRandomVariable(shape, y, 2, seed);
        newShare = y[0] / (y[0] + y[1]);
        move->nodeDepth = q.oldCeiling + oldRoom * newShare - m;
        SetLengthFromDepths(move->left);
        SetLengthFromDepths(move->right);
        // A share this small leaves no room worth a move; its reverse draw
        // is refused alike.
        if (!(std::min(newShare, 1.0 - newShare) >= MIN_SHARE)) {
            abortMove = 1;
            return NO_ERROR;
        }
    }
    q.newCeiling = move->nodeDepth;

    // Distance and direction.
    q.towardsA = RandomNumber(seed) < 0.5;
    const QvlFlt floorA = std::max(q.newCeiling, endA->nodeDepth);
    const bool truncated = q.towardsA || !rootEnd;
    QvlFlt room = 0.0;
    QvlFlt position;
    if (q.towardsA) {
        room = q.pathLengthA - floorA;
        int redraws = 0;
        do {
            q.distance = TruncatedExponential(RandomNumber(seed), lambda, room);
            q.distanceDrawn = true;
            if (q.distance > room) {
                QuorvelPrint("%s   Problem with new attachment point (%lf %lf)\n", spacer, room, q.distance);
                return fail();
            }
            position = q.pathLengthA - q.distance;
        } while (position <= floorA && ++redraws < MAX_REDRAWS);
    } else {
        if (rootEnd) {
            q.distance = -std::log(1.0 - RandomNumber(seed)) / lambda;
        } else {
            room = q.pathLengthB - std::max(q.newCeiling, endB->nodeDepth);
            q.distance = TruncatedExponential(RandomNumber(seed), lambda, room);
        }
        q.distanceDrawn = true;
        if (truncated && q.distance > room) {
            QuorvelPrint("%s   Problem with new attachment point\n", spacer);
            return fail();
        }
        position = q.pathLengthA + q.distance;
    }
    const bool onSideB = !q.towardsA && !rootEnd && position > q.baseOfPath;
    const QvlFlt newDepth = q.newAttachmentDepth = onSideB ? q.pathLength - position : position;
    if (newDepth <= q.newCeiling) {
        QuorvelPrint("%s   Problem with new attachment point 1 (dist = %1.10lf len = %lf\n", spacer, q.distance,
                     room);
        return fail();
    }

    // The branch of the path that spans the new depth.
    TreeNode* at = onSideB ? endB : endA;
    while (at->anc != root && at->anc->nodeDepth < newDepth) at = at->anc;
    q.newAttachmentNode = at;
    if (at->nodeDepth >= newDepth) {
        QuorvelPrint("%s   Problem with new attachment point 1 (dist = %1.10lf len = %lf\n", spacer, q.distance,
                     room);
        return fail();
    }

    const int nTips = t->nNodes - t->nIntNodes - 1;
    int tipsA = q.nTipsOnSideA;
    int tipsB = q.nTipsOnSideB;
    const bool changed = at != oldAttach && at != detach;
    if (changed) {
        TreeNode* g = detach->anc;
        ReplaceChild(g, detach, oldAttach);
        oldAttach->anc = g;
        TreeNode* h = at->anc;
        const bool onLeft = h->left == at;
        ReplaceChild(h, at, detach);
        detach->anc = h;
        detach->left = onLeft ? at : move;
        detach->right = onLeft ? move : at;
        at->anc = detach;
    }
    detach->nodeDepth = newDepth;
    for (TreeNode* n : {oldAttach, detach, move, at}) SetLengthFromDepths(n);
    if (changed) {
        GetDownPass(t);
        tipsA = CountTips(at);
        tipsB = nTips - tipsA - CountTips(move) + 1;
    }

    // Path ends and distance, both ways.
    *lnProposalRatio = std::log(static_cast<QvlFlt>(q.nTipsOnSideA) * q.nTipsOnSideB) -
                       std::log(static_cast<QvlFlt>(tipsA) * tipsB);
    if (truncated) *lnProposalRatio += LnTruncatedMass(lambda, room);
    if (q.towardsA) {
        if (!rootEnd)
            *lnProposalRatio -=
                LnTruncatedMass(lambda, q.pathLength - newDepth - std::max(q.oldCeiling, endB->nodeDepth));
    } else if (!onSideB) {
        *lnProposalRatio -= LnTruncatedMass(lambda, newDepth - std::max(q.oldCeiling, endA->nodeDepth));
    } else {
        *lnProposalRatio -=
            LnTruncatedMass(lambda, q.pathLength - newDepth - std::max(q.oldCeiling, endA->nodeDepth));
    }
    // The Dirichlet step, both ways, with the Jacobian of the depths.
    bool refused = false;
    if (move->left != nullptr) {
        const QvlFlt newRoom = newDepth - childDepth;
        const QvlFlt backShare = (q.oldCeiling - childDepth) / newRoom;
        const QvlFlt currentShare = (q.newCeiling - childDepth) / newRoom;
        *lnProposalRatio += LnBetaDensity(backShare, alpha * currentShare, alpha * (1.0 - currentShare)) -
                            LnBetaDensity(newShare, alpha * oldShare, alpha * (1.0 - oldShare)) +
                            std::log(oldRoom) - std::log(newRoom);
        refused = !(std::min(backShare, 1.0 - backShare) >= MIN_SHARE);
    }

    oldAttach->upDateTi = 1;
    detach->upDateTi = 1;
    move->upDateTi = 1;
    at->upDateTi = 1;
    if (move->left != nullptr) {
        move->left->upDateTi = 1;
        move->right->upDateTi = 1;
    }
    MarkPathBelow(oldAttach->anc);
    MarkPathBelow(move->left != nullptr ? move : detach);

    // Every branch the move changed must be positive, and no shorter than
    // the smallest room between a node and its neighbours.
    for (const TreeNode* n : {oldAttach, detach, move, at, move->left, move->right}) {
        if (n == nullptr || n->anc == root) continue;
        if (n->length < 0.0) {
            QuorvelPrint("%s   Negative branch length in SPR clock\n", spacer);
            return fail();
        }
        if (n->length < CLOCK_EPSILON) refused = true;
    }
    if (refused) {
        abortMove = 1;
        return NO_ERROR;
    }

    QvlFlt newPrior = 0.0;
    if (LnCurrentClockTreePrior(brlens, chain, t, &newPrior) == ERROR) return fail();
    *lnPriorRatio = newPrior - oldPrior + HeightPriorTerm(brlens, oldHeight, TreeHeight(t));
    *lnProposalRatio += RelativeDepthsTerm(brlens, t, oldHeight, TreeHeight(t));
    return NO_ERROR;
}

}  // namespace qv
