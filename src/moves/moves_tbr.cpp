// The extending TBR proposal on unrooted trees: an interior branch is cut,
// three branch lengths are multiplied, and both cut ends slide away from
// their old places by random walks before they are joined again. The walks
// never pass a node whose descendant set they would change while it carries a
// topology constraint (a lock); a lock whose clade moves to another node
// moves with it.
#include "moves/proposals.h"

#include "tree/tree_utils.h"
#include "moves/proposal_utils.h"
#include "numerics/random.h"

#include <cmath>
#include <utility>

namespace qv {

namespace {

// The root-side end q sits on the branch between cur and prev; the walk
// moves it up (toward the tips) or down (toward the root tip).
struct RootWalk {
    TreeNode* cur;
    TreeNode* prev;
    bool up;
    int steps;
};

// The crown-side end p sits on the branch between cur and prev.
struct CrownWalk {
    TreeNode* cur;
    TreeNode* prev;
    int steps;
};

inline bool HasChildren(const TreeNode* n) { return n->left != nullptr; }

// A root-side branch (upper node u, lower node l) from which the walk of q
// could go on: u can be passed upward and l downward, and the lock of q
// (which stops a downward walk) is absent. Going up q hands its lock on and
// going down it takes one over, so a stop factor is decided by q's lock at
// the moment the walk stands on the branch.
bool RootSideOpen(const TreeNode* u, const TreeNode* l, const TreeNode* q) {
    return HasChildren(u) && u->isLocked == 0 && l->anc != nullptr && q->isLocked == 0;
}

// A crown-side branch from which the walk of p could go on in either sense.
bool CrownSideOpen(const TreeNode* cur, const TreeNode* prev) {
    return HasChildren(cur) && cur->isLocked == 0 && HasChildren(prev) && prev->isLocked == 0;
}

// The walk of q on the root side. Returns true when it stopped by the draw.
bool WalkRootSide(RootWalk& w, TreeNode* q, QvlFlt extensionProb, int* seed) {
    for (;;) {
        if (RandomNumber(seed) >= extensionProb) return true;
        TreeNode* next;
        if (w.up) {
            if (!HasChildren(w.cur) || w.cur->isLocked == 1) return false;
            next = RandomNumber(seed) < 0.5 ? w.cur->left : w.cur->right;
            // The node passed takes over q's old descendant set.
            if (q->isLocked == 1) MoveLock(q, w.cur);
        } else {
            if (w.cur->anc == nullptr || q->isLocked == 1) return false;
            if (RandomNumber(seed) < 0.5) {
                next = w.cur->left == w.prev ? w.cur->right : w.cur->left;
                w.up = true;
            } else {
                next = w.cur->anc;
                w.cur->upDateCl = 1;
                // q takes over the descendant set of the node passed.
                if (w.cur->isLocked == 1) MoveLock(w.cur, q);
            }
        }
        w.steps++;
        w.prev = w.cur;
        w.cur = next;
    }
}

// The walk of p on the crown side, rerooting the crown as it goes. Returns
// true when it stopped by the draw.
bool WalkCrownSide(CrownWalk& w, QvlFlt extensionProb, int* seed) {
    for (;;) {
        if (RandomNumber(seed) >= extensionProb) return true;
        TreeNode* cur = w.cur;
        if (!HasChildren(cur) || cur->isLocked == 1) return false;
        TreeNode* target;
        if (RandomNumber(seed) < 0.5) {
            target = cur->left;
            cur->anc = cur->left;
            cur->left = cur->right;
            cur->right = w.prev;
        } else {
            target = cur->right;
            cur->anc = cur->right;
            cur->right = cur->left;
            cur->left = w.prev;
        }
        cur->length = target->length;
        cur->upDateCl = 1;
        cur->upDateTi = 1;
        w.steps++;
        w.prev = cur;
        w.cur = target;
    }
}

// Puts q back on the branch where its walk ended.
void CloseRootSide(const RootWalk& w, TreeNode* p, TreeNode* q) {
    TreeNode* upper = w.up ? w.cur : w.prev;
    TreeNode* lower = w.up ? w.prev : w.cur;
    q->anc = lower;
    ReplaceChild(q, q->left == p ? q->right : q->left, upper);
    upper->anc = q;
    ReplaceChild(lower, upper, q);
    if (w.up && w.steps == 0) {
        // Back to the starting shape: c keeps the multiplied length.
        std::swap(q->length, w.cur->length);
        w.cur->upDateTi = 1;
        q->upDateTi = 0;
    } else if (!w.up && w.steps > 0) {
        std::swap(q->length, w.prev->length);
        w.prev->upDateTi = 1;
    }
}

}  // namespace

int Move_ExtTBR(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    const QvlFlt extensionProb = mvp[0];
    const QvlFlt lambda = mvp[1];
    const QvlFlt lnStop = std::log(1.0 - extensionProb);
    const BrlensPrior prior = TopologyBrlensPrior(param->subParams[0], FirstDivisionModel(param));
    Tree* t = CurrentTree(param, chain);
    *lnProposalRatio = 0.0;
    if (prior.exponential) *lnPriorRatio = 0.0;

    // The cut branch (p, q) and the crown side opened between a and b.
    TreeNode* p = t->intDownPass[PickInteriorBranch(t, seed)];
    TreeNode* q = p->anc;
    const bool aIsLeft = RandomNumber(seed) < 0.5;
    TreeNode* a = aIsLeft ? p->left : p->right;
    TreeNode* b = aIsLeft ? p->right : p->left;
    a->anc = b;
    b->anc = a;
    const QvlFlt aLength = MultiplyBranch(a->length, lambda, prior, seed, lnPriorRatio, lnProposalRatio);
    p->length = MultiplyBranch(p->length, lambda, prior, seed, lnPriorRatio, lnProposalRatio);
    p->upDateTi = 1;

    // The root side opened: q lifted out between c and d.
    TreeNode* c = q->left == p ? q->right : q->left;
    TreeNode* d = q->anc;
    c->anc = d;
    ReplaceChild(d, q, c);
    RootWalk root{d, c, false, 0};
    if (RandomNumber(seed) < 0.5) {
        std::swap(c->length, q->length);
        c->upDateTi = 1;
        root = {c, d, true, 0};
    }
    q->length = MultiplyBranch(q->length, lambda, prior, seed, lnPriorRatio, lnProposalRatio);
    q->upDateTi = 1;

    if (RootSideOpen(c, d, q)) *lnProposalRatio += lnStop;
    if (CrownSideOpen(a, b)) *lnProposalRatio += lnStop;

    if (WalkRootSide(root, q, extensionProb, seed)) {
        const TreeNode* u = root.up ? root.cur : root.prev;
        const TreeNode* l = root.up ? root.prev : root.cur;
        if (RootSideOpen(u, l, q)) *lnProposalRatio -= lnStop;
    }
    CrownWalk crown{a, b, 0};
    if (WalkCrownSide(crown, extensionProb, seed) && CrownSideOpen(crown.cur, crown.prev))
        *lnProposalRatio -= lnStop;

    // The crown side closed: p joins the branch where its walk ended.
    crown.cur->anc = p;
    crown.prev->anc = p;
    p->left = aIsLeft ? crown.cur : crown.prev;
    p->right = aIsLeft ? crown.prev : crown.cur;
    TreeNode* carrier = crown.steps == 0 ? crown.cur : crown.prev;
    carrier->length = aLength;
    carrier->upDateTi = 1;

    CloseRootSide(root, p, q);
    MarkPathBelow(p);
    if (root.steps > 0 || crown.steps > 0) GetDownPass(t);
    return NO_ERROR;
}

}  // namespace qv
