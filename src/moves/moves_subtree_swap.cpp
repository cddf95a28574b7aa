// The extending subtree swapper: from a random node p a walk goes into p's
// subtree (rerooting it), up into the subtree of q's other child, or down
// toward the root tip; where it ends, two subtrees exchange places or the
// walked path is turned round, and every branch passed is multiplied.
#include "include/tree.h"
#include "numerics/random.h"
#include "tree/tree_utils.h"
#include "moves/move_list.h"
#include "moves/proposal_utils.h"
#include "moves/proposals.h"
#include "moves/tbr_lengths.h"
#include "moves/tbr_walk.h"

#include <cmath>

namespace qv {

namespace {

enum class Direction { None, Left, Right, Down, Up };

struct SwapWalk {
    TreeNode* p;
    TreeNode* q;
    TreeNode* c;  // q's other child; null when q is the root tip
    int steps = 0;
};

bool OpenChild(const TreeNode* n) { return n != nullptr && n->isLocked == 0; }

// The directions a walk from p could take, in their order: p's left child,
// its right child, down from q, and up into q's other child.
int OpenDirections(const TreeNode* p, Direction open[4]) {
    const TreeNode* q = p->anc;
    const TreeNode* c = nullptr;
    if (q->anc != nullptr) c = q->left == p ? q->right : q->left;
    int n = 0;
    if (OpenChild(p->left)) open[n++] = Direction::Left;
    if (OpenChild(p->right)) open[n++] = Direction::Right;
    if (q->anc != nullptr && q->isLocked == 0) open[n++] = Direction::Down;
    if (OpenChild(c)) open[n++] = Direction::Up;
    return n;
}

// Into p's subtree through its child x: p's subtree is rerooted along the
// walk and re-enters q's slot at the last node passed, from which the reverse
// walk starts. Returns that node (p when the walk took no step).
TreeNode* WalkSubtree(SwapWalk& s, TreeNode* x, bool xIsLeft, QvlFlt extensionProb, const LengthChanges& lc) {
    TreeNode* p = s.p;
    const QvlFlt pLength = p->length;
    TreeNode* prev = p;
    TreeNode* cur = x;
    for (;;) {
        if (RandomNumber(lc.seed) >= extensionProb || !HasChildren(cur) || cur->isLocked == 1) break;
        prev->anc = cur;
        prev->length = cur->length;
        prev->upDateTi = 1;
        prev->upDateCl = 1;
        HandLockUp(prev, cur);
        lc.Multiply(prev);
        TreeNode* next = TurnToward(cur, RandomNumber(lc.seed) < 0.5, prev);
        s.steps++;
        prev = cur;
        cur = next;
    }
    if (s.steps == 0) return p;
    prev->anc = s.q;
    prev->length = pLength;
    ReplaceChild(s.q, p, prev);
    cur->anc = p;
    if (xIsLeft)
        p->left = cur;
    else
        p->right = cur;
    lc.Multiply(cur);
    lc.Multiply(prev);
    return prev;
}

// The end of a root-side walk that went up: p and the node reached exchange
// places, each with its own branch length.
void ExchangeSubtrees(SwapWalk& s, TreeNode* cur, TreeNode* prev, const LengthChanges& lc) {
    TreeNode* p = s.p;
    TreeNode* q = s.q;
    ReplaceChild(prev, cur, p);
    p->anc = prev;
    ReplaceChild(q, p, cur);
    cur->anc = q;
    lc.Multiply(p);
    lc.Multiply(cur);
}

// The end of a root-side walk that went only down: the marked path from prev
// to q is turned round, q joins the branch between prev and cur, and p hangs
// from prev. p keeps its own length.
bool ReversePath(SwapWalk& s, TreeNode* cur, TreeNode* prev, const LengthChanges& lc) {
    TreeNode* p = s.p;
    TreeNode* q = s.q;
    // prev's descendant set changes; the walk checked every other node turned.
    if (prev->isLocked == 1) {
        abortMove = 1;
        return false;
    }
    const QvlFlt prevLength = prev->length;
    TreeNode* from = cur;
    TreeNode* n = prev;
    TreeNode* nextToQ = nullptr;
    while (n != q) {
        TreeNode* up = TurnToward(n, n->left != nullptr && n->left->marked == 1, from);
        n->length = up->length;
        n->upDateTi = 1;
        if (up == q) nextToQ = n;
        from = n;
        n = up;
    }
    ReplaceChild(q, p, nextToQ);
    q->length = prevLength;
    ReplaceChild(cur, prev, q);
    q->anc = cur;
    p->anc = prev;
    ReplaceChild(prev, cur, p);
    lc.Multiply(p);
    lc.Multiply(q);
    return true;
}

// Walks from q into c's subtree or down toward the root tip. Returns false
// when the move aborted.
bool WalkFromQ(SwapWalk& s, bool down, QvlFlt extensionProb, const LengthChanges& lc) {
    TreeNode* prev = s.q;
    TreeNode* cur = down ? s.q->anc : s.c;
    bool up = !down;
    for (;;) {
        if (RandomNumber(lc.seed) >= extensionProb) break;
        TreeNode* next;
        if (up) {
            if (!HasChildren(cur) || cur->isLocked == 1) break;
            next = RandomNumber(lc.seed) < 0.5 ? cur->left : cur->right;
            lc.Multiply(cur);
        } else {
            if (cur->anc == nullptr || prev->isLocked == 1) break;
            prev->marked = 1;
            lc.Multiply(prev);
            if (RandomNumber(lc.seed) < 0.5) {
                next = cur->left == prev ? cur->right : cur->left;
                up = true;
            } else {
                next = cur->anc;
            }
        }
        s.steps++;
        prev = cur;
        cur = next;
    }
    if (s.steps == 0) return true;
    if (up) {
        ExchangeSubtrees(s, cur, prev, lc);
        return true;
    }
    return ReversePath(s, cur, prev, lc);
}

}  // namespace

int Move_ExtSS(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    const QvlFlt extensionProb = mvp[0];
    Tree* t = CurrentTree(param, chain);
    const LengthChanges lc{TopologyBrlensPrior(param->subParams[0], FirstDivisionModel(param)), mvp[1], seed,
                           lnPriorRatio, lnProposalRatio};
    ClearMarks(t);

    TreeNode* p;
    do {
        int i = static_cast<int>(RandomNumber(seed) * t->nNodes);
        if (i >= t->nNodes) i = t->nNodes - 1;
        p = t->allDownPass[i];
    } while (p->anc == nullptr);
    SwapWalk s{p, p->anc, nullptr};
    TreeNode* q = s.q;
    if (q->anc != nullptr) s.c = q->left == p ? q->right : q->left;

    Direction open[4];
    const int n = OpenDirections(p, open);
    Direction dir = Direction::None;
    if (n > 0) {
        int k = static_cast<int>(n * RandomNumber(seed));
        if (k >= n) k = n - 1;
        dir = open[k];
    }

    // The node the reverse move starts from: the last node passed in p's
    // subtree, else p.
    TreeNode* reverseStart = p;
    if (dir == Direction::Left || dir == Direction::Right) {
        const bool left = dir == Direction::Left;
        reverseStart = WalkSubtree(s, left ? p->left : p->right, left, extensionProb, lc);
    } else if (dir == Direction::Down || dir == Direction::Up) {
        if (!WalkFromQ(s, dir == Direction::Down, extensionProb, lc)) return NO_ERROR;
    }
    if (s.steps > 0) {
        // The reverse move picks its direction among those open at its start
        // in the new tree; locks can make their number differ from n.
        Direction reverseOpen[4];
        *lnProposalRatio += std::log(static_cast<QvlFlt>(n) / OpenDirections(reverseStart, reverseOpen));
    }

    if (s.steps == 0) {
        // No step: p's branch and one neighbouring branch are rescaled.
        TreeNode* second;
        if (RandomNumber(seed) >= 0.5)
            second = RandomNumber(seed) < 0.5 ? p->left : p->right;
        else
            second = RandomNumber(seed) < 0.5 ? q : s.c;
        lc.Multiply(p);
        if (second != nullptr && second->anc != nullptr) lc.Multiply(second);
    }
    MarkPathBelow(p);
    if (s.steps > 0) {
        MarkPathBelow(q);
        GetDownPass(t);
    }
    return NO_ERROR;
}

}  // namespace qv
