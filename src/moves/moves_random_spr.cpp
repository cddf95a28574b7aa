// The random SPR variants: one side of a cut interior branch is regrafted
// onto a target branch drawn at random, reached by following the path to it
// instead of by a random walk; then the lengths change as in the first
// extending TBR variant. A target that can only be reached by breaking a
// locked clade makes the move abort (the proposal is rejected); with no
// eligible target the move keeps the topology and only rescales branches.
#include "include/tree.h"
#include "numerics/random.h"
#include "moves/move_list.h"
#include "moves/proposal_utils.h"
#include "moves/proposals.h"
#include "moves/tbr_lengths.h"

#include <cmath>
#include <vector>

namespace qv {

namespace {

// marked = 1 on p and every node above it, 0 elsewhere.
void MarkCutSubtree(Tree* t, TreeNode* p) {
    ClearMarks(t);
    MarkSubtree(p, 1);
}

// The nodes never eligible as targets of the first two variants: the root
// tip, p, p's children, q and q's other child.
bool Excluded(const TreeNode* r, const TreeNode* p) {
    const TreeNode* q = p->anc;
    return r == p || r->anc == p || r == q || r->anc == q || r->anc == nullptr;
}

// Draws a target as the first variant does, among the nodes `eligible`
// accepts; null when none qualifies.
template <typename Eligible>
TreeNode* DrawTarget(Tree* t, TreeNode* p, int* seed, Eligible eligible) {
    bool any = false;
    for (int i = 0; i < t->nNodes && !any; i++) {
        const TreeNode* r = t->allDownPass[i];
        any = !Excluded(r, p) && eligible(r);
    }
    if (!any) return nullptr;
    TreeNode* r;
    do {
        int i = static_cast<int>((t->nNodes - 1) * RandomNumber(seed));
        if (i > t->nNodes - 2) i = t->nNodes - 2;
        r = t->allDownPass[i];
    } while (Excluded(r, p) || !eligible(r));
    return r;
}

// x = the distance of each node's branch from the cut branch, counted in
// branches (the cut branch 0, its four neighbours 1). A node's branch is the
// one to its ancestor; from q down that is the branch toward the root tip,
// so q and its ancestors count their depth below p (q 1, q's ancestor 2, ...)
// and their other children share their value. The root tip has no branch of its own (its
// neighbour's branch is the one above it) and gets -1.
void SetCutDistances(Tree* t, TreeNode* p) {
    for (int i = 0; i < t->nNodes; i++) {
        t->allDownPass[i]->x = -1;
        t->allDownPass[i]->y = 0;
    }
    p->x = 0;
    int k = 1;
    for (TreeNode* n = p->anc; n != nullptr; n = n->anc) {
        n->x = k++;
        n->y = 1;
    }
    for (int i = t->nNodes - 2; i >= 0; i--) {
        TreeNode* n = t->allDownPass[i];
        if (n->x == -1) n->x = n->anc->x + (n->anc->y == 1 ? 0 : 1);
    }
    t->root->x = -1;
}

bool IsCandidate(const TreeNode* n) { return n->x >= 2 && n->x <= 5; }

// The candidates of the third and fourth variants, in down-pass order;
// side: 0 both sides, 1 inside p's subtree, 2 outside (marks of p's subtree).
std::vector<TreeNode*> DistanceCandidates(Tree* t, int side) {
    std::vector<TreeNode*> list;
    list.reserve(static_cast<std::size_t>(t->nNodes));
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode* n = t->allDownPass[i];
        if (!IsCandidate(n)) continue;
        if (side == 1 && n->marked == 0) continue;
        if (side == 2 && n->marked == 1) continue;
        list.push_back(n);
    }
    return list;
}

// Whether reaching the target would change the descendant set of a locked
// node other than by handing its lock on to the node that takes the set over.
bool PathBreaksLock(const TbrCut& cut, TreeNode* r, bool inside) {
    if (inside) {
        // The crown is rerooted at r: every node between r and p changes.
        for (const TreeNode* n = r->anc; n != cut.p; n = n->anc)
            if (n->isLocked == 1) return true;
        return false;
    }
    // The tree is still whole: below, d's child on our side is q itself.
    RootWalk w = cut.root;
    if (!w.up) w.prev = cut.q;
    bool qLocked = cut.q->isLocked == 1;
    if (w.cur->marked == 0) return false;
    for (;;) {
        TreeNode* next;
        if (w.up) {
            if (!HasChildren(w.cur)) return false;
            next = w.cur->left->marked == 1 ? w.cur->left : (w.cur->right->marked == 1 ? w.cur->right : nullptr);
            if (next == nullptr) return false;
            // The node passed upward gains p's taxa; q's lock goes to it.
            if (w.cur->isLocked == 1) return true;
            qLocked = false;
        } else {
            if (w.cur->anc == nullptr) return false;
            // Every move downward or across changes q's descendant set.
            if (qLocked) return true;
            TreeNode* other = w.cur->left == w.prev ? w.cur->right : w.cur->left;
            if (w.cur->anc->marked == 1) {
                next = w.cur->anc;
                qLocked = w.cur->isLocked == 1;
            } else if (other->marked == 1) {
                next = other;
                w.up = true;
            } else {
                return false;  // the last move, onto r's branch: q takes r's lock
            }
        }
        w.prev = w.cur;
        w.cur = next;
    }
}

// The crown walk to an inside target, along the path without draws.
void FollowCrownPath(CrownWalk& w) {
    while (HasChildren(w.cur)) {
        if (w.cur->left->marked == 1)
            StepCrownWalk(w, true);
        else if (w.cur->right->marked == 1)
            StepCrownWalk(w, false);
        else
            return;
    }
}

// The root walk to an outside target, along the path without draws. The
// last move onto the branch below r, when r lies below q, counts as a step:
// q's segments then take their lengths as after any walk that ends going
// down, and the down passes are rebuilt.
void FollowRootPath(RootWalk& w, TreeNode* q) {
    if (w.cur->marked == 0) return;
    for (;;) {
        TreeNode* next;
        if (w.up) {
            if (!HasChildren(w.cur)) return;
            next = w.cur->left->marked == 1 ? w.cur->left : (w.cur->right->marked == 1 ? w.cur->right : nullptr);
            if (next == nullptr) return;
            HandLockUp(q, w.cur);
        } else {
            if (w.cur->anc == nullptr || q->isLocked == 1) return;
            TreeNode* other = w.cur->left == w.prev ? w.cur->right : w.cur->left;
            if (w.cur->anc->marked == 1 || other->marked == 0) {
                // Down along the path, or, at r, the last move onto r's branch.
                const bool last = w.cur->anc->marked == 0;
                TakeLockDown(q, w.cur);
                StepRootWalk(w, w.cur->anc);
                if (last) return;
                continue;
            }
            next = other;
            w.up = true;
        }
        StepRootWalk(w, next);
    }
}

// The common rearrangement toward target r (r = p's left child keeps the
// topology) and the three multipliers. Returns false, with abortMove set,
// when the target cannot be reached without breaking a lock.
bool RegraftToTarget(Param* param, Tree* t, TreeNode* p, TreeNode* r, int* seed, QvlFlt* lnPriorRatio,
                     QvlFlt* lnProposalRatio, QvlFlt lambda, TbrCut& cut) {
    MarkCutSubtree(t, p);
    const bool inside = r->marked == 1;
    MarkPathToCut(t, p, r, inside);
    cut.p = p;
    cut.q = p->anc;
    cut.aIsLeft = p->left->marked == 1;
    cut.a = cut.aIsLeft ? p->left : p->right;
    cut.b = cut.aIsLeft ? p->right : p->left;
    // Where the root walk would start, for the lock test before any change.
    TreeNode* c = cut.q->left == p ? cut.q->right : cut.q->left;
    TreeNode* d = cut.q->anc;
    cut.c = c;
    cut.d = d;
    cut.root = d->marked == 1 ? RootWalk{d, c, false, 0} : RootWalk{c, d, true, 0};
    if (PathBreaksLock(cut, r, inside)) {
        abortMove = 1;
        return false;
    }
    const QvlFlt aLength = cut.a->length;
    cut.a->anc = cut.b;
    cut.b->anc = cut.a;
    PlaceRootStart(cut, d->marked == 0);
    PlaceCrownStart(cut);
    if (inside)
        FollowCrownPath(cut.crown);
    else
        FollowRootPath(cut.root, cut.q);
    CloseCrownSide(cut, aLength, false);
    CloseRootSide(cut, false);
    const LengthChanges lc{TopologyBrlensPrior(param->subParams[0], FirstDivisionModel(param)), lambda, seed,
                           lnPriorRatio, lnProposalRatio};
    lc.Multiply(cut.p);
    lc.Multiply(CrownNodeOfFirstVariant(cut, seed));
    lc.Multiply(RootNodeOfFirstVariant(cut, seed));
    FinishRearrangement(t, cut);
    return true;
}

enum class Choice { Any, Sides, Distance, DistanceSides };

int RandomSpr(Choice choice, Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio,
              const QvlFlt* mvp) {
    const QvlFlt moveProb = mvp[0];
    Tree* t = CurrentTree(param, chain);
    TreeNode* p = t->intDownPass[PickInteriorBranch(t, seed)];
    TreeNode* r = nullptr;
    int side = 0;
    std::size_t oldCount = 0;
    if (choice == Choice::Any) {
        if (RandomNumber(seed) <= moveProb) r = DrawTarget(t, p, seed, [](const TreeNode*) { return true; });
    } else if (choice == Choice::Sides) {
        // Tip counts; the side is outside when p's subtree holds fewer than
        // three tips, inside when at most two lie outside, else drawn.
        for (int i = 0; i < t->nNodes; i++) {
            TreeNode* n = t->allDownPass[i];
            n->x = n->left == nullptr ? 1 : n->left->x + (n->right != nullptr ? n->right->x : 0);
        }
        MarkCutSubtree(t, p);
        const int tips = t->nNodes - t->nIntNodes;
        bool outside;
        if (p->x < 3)
            outside = true;
        else if (tips - p->x > 2)
            outside = RandomNumber(seed) >= 0.5;
        else
            outside = false;
        if (RandomNumber(seed) <= moveProb) {
            const int wanted = outside ? 0 : 1;
            r = DrawTarget(t, p, seed, [wanted](const TreeNode* n) { return n->marked == wanted; });
        }
    } else {
        SetCutDistances(t, p);
        if (choice == Choice::DistanceSides) {
            MarkCutSubtree(t, p);
            const std::size_t in = DistanceCandidates(t, 1).size();
            const std::size_t out = DistanceCandidates(t, 2).size();
            if (in == 0)
                side = 2;
            else if (out == 0)
                side = 1;
            else
                side = RandomNumber(seed) < 0.5 ? 2 : 1;
        }
        const std::vector<TreeNode*> list = DistanceCandidates(t, side);
        oldCount = list.size();
        if (RandomNumber(seed) <= moveProb && !list.empty()) {
            std::size_t i = static_cast<std::size_t>(static_cast<QvlFlt>(list.size()) * RandomNumber(seed));
            if (i >= list.size()) i = list.size() - 1;
            r = list[i];
        }
    }
    if (r == nullptr) r = p->left;

    TbrCut cut;
    if (!RegraftToTarget(param, t, p, r, seed, lnPriorRatio, lnProposalRatio, mvp[1], cut)) return NO_ERROR;
    if ((choice == Choice::Distance || choice == Choice::DistanceSides) && cut.TopologyChanged()) {
        // The reverse move draws among the candidates of the new tree.
        SetCutDistances(t, p);
        if (side != 0) MarkCutSubtree(t, p);
        const std::size_t newCount = DistanceCandidates(t, side).size();
        *lnProposalRatio += std::log(static_cast<QvlFlt>(oldCount) / static_cast<QvlFlt>(newCount));
    }
    return NO_ERROR;
}

}  // namespace

int Move_RanSPR1(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    return RandomSpr(Choice::Any, param, chain, seed, lnPriorRatio, lnProposalRatio, mvp);
}

int Move_RanSPR2(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    return RandomSpr(Choice::Sides, param, chain, seed, lnPriorRatio, lnProposalRatio, mvp);
}

int Move_RanSPR3(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    return RandomSpr(Choice::Distance, param, chain, seed, lnPriorRatio, lnProposalRatio, mvp);
}

int Move_RanSPR4(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    return RandomSpr(Choice::DistanceSides, param, chain, seed, lnPriorRatio, lnProposalRatio, mvp);
}

}  // namespace qv
