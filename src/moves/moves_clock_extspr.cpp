// The extending SPR on clock trees: a subtree p is pruned together with its
// attachment node a, the attachment point walks along the rest of the tree
// (each step with the extension probability) and a is put back on the branch
// where the walk stops, at a uniform height.
//
// The walk runs on branches (v, w), w the ancestor of v. Upward it enters a
// child of v; downward it either turns into the sibling branch of v or steps
// down to w's own branch. A locked node marks the clade of a constraint: the
// walk never changes the clade of a locked node it does not carry along, and
// a lock whose clade moves to another node moves with it. A dated node keeps
// its depth and its clade: the walk never steps down past one (it turns
// there, as at the crown) and never enters one (dated interior nodes are
// locked).
#include "numerics/random.h"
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

// The subtree p may go: its attachment node a is neither the root node nor
// the crown, and not dated.
bool CanPrune(const TreeNode* p) {
    const TreeNode* a = p->anc;
    return a != nullptr && a->anc != nullptr && a->anc->anc != nullptr && a->isDated == 0;
}

// The walk cannot go up from the branch of v: v is a tip, carries a lock,
// or lies no higher than p, so that no branch above it has room for a.
bool UpBlocked(const TreeNode* v, const TreeNode* p) {
    return v->left == nullptr || v->isLocked == 1 || p->nodeDepth >= v->nodeDepth;
}

// The walk turns at w instead of stepping down past it.
bool TurnsAt(const TreeNode* w) { return w->anc->anc == nullptr || w->isDated == 1; }

// The walk of the attachment point along branches (v, w), w the ancestor of
// v, and the blocks of its start and end (the direction not taken from the
// start, and the one the walk would have gone on in at its end).
struct AttachmentWalk {
    TreeNode* v;
    TreeNode* w;
    bool up;
    bool startBlocked = false;
    bool endBlocked = false;
    bool changed = false;
};

// The subtree: every node but the root node equally likely, drawn again
// until it can go; null (no proposal) in a tree in which none can go.
TreeNode* ChooseSubtree(Tree* t, int* seed) {
    bool any = false;
    for (int i = 0; i < t->nNodes - 1 && !any; i++) any = CanPrune(t->allDownPass[i]);
    if (!any) return nullptr;
    TreeNode* p;
    do {
        p = t->allDownPass[RandomIndex(t->nNodes - 1, seed)];
    } while (!CanPrune(p));
    return p;
}

// Prunes p with its attachment node a: p's sibling takes a's place and a's
// length. Returns the room a had, the part of the sibling's branch above
// both the sibling and p.
QvlFlt PruneWithAttachment(TreeNode* p) {
    TreeNode* a = p->anc;
    TreeNode* s = SiblingOf(p);
    TreeNode* g = Prune(a, s);
    s->length += a->length;
    s->upDateTi = 1;
    return g->nodeDepth - std::max(s->nodeDepth, p->nodeDepth);
}

// The walk from the sibling's branch, in a drawn direction.
AttachmentWalk Walk(TreeNode* p, QvlFlt extensionProb, int* seed) {
    TreeNode* a = p->anc;
    TreeNode* s = SiblingOf(p);
    AttachmentWalk walk{s, s->anc, RandomNumber(seed) < 0.5};
    TreeNode*& v = walk.v;
    TreeNode*& w = walk.w;
    walk.startBlocked = walk.up ? a->isLocked == 1 : UpBlocked(v, p);
    while (RandomNumber(seed) < extensionProb) {
        if (walk.up) {
            if (UpBlocked(v, p)) break;
            TreeNode* child = RandomNumber(seed) < 0.5 ? v->left : v->right;
            // v now holds the clade a held.
            HandLockUp(a, v);
            w = v;
            v = child;
        } else {
            if (a->isLocked == 1) break;
            if (RandomNumber(seed) < 0.5 || TurnsAt(w)) {
                v = v == w->left ? w->right : w->left;
                walk.up = true;
            } else {
                // a now holds the clade w held.
                TakeLockDown(a, w);
                v = w;
                w = w->anc;
            }
        }
        walk.changed = true;
    }
    walk.endBlocked = walk.up ? UpBlocked(v, p) : a->isLocked == 1;
    return walk;
}

// Regrafts a on (v, w), p keeping its side of a, at a uniform height
// between max(v, p) and w. Returns the room a has there.
QvlFlt RegraftUniform(Tree* t, TreeNode* p, const AttachmentWalk& walk, int* seed) {
    TreeNode* a = p->anc;
    TreeNode* v = walk.v;
    TreeNode* w = walk.w;
    Regraft(a, v, p, a->left != p);
    const QvlFlt newRoom = v->nodeDepth > p->nodeDepth ? v->length : w->nodeDepth - p->nodeDepth;
    const QvlFlt x = RandomNumber(seed) * newRoom;
    v->length -= x;
    a->length = x;
    a->nodeDepth = v->nodeDepth + v->length;
    p->length = a->nodeDepth - p->nodeDepth;
    v->upDateTi = 1;
    a->upDateTi = 1;
    p->upDateTi = 1;
    MarkPathBelow(a);
    if (walk.changed) GetDownPass(t);
    return newRoom;
}

}  // namespace

int Move_ExtSPRClock(Param* param, int chain, int* seed, QvlFlt* lnPriorRatio, QvlFlt* lnProposalRatio, QvlFlt* mvp) {
    const QvlFlt extensionProb = mvp[0];
    *lnPriorRatio = 0.0;
    *lnProposalRatio = 0.0;
    const Param* brlens = param->subParams[0];
    Tree* t = CurrentTree(param, chain);
    QvlFlt oldPrior = 0.0;
    if (LnCurrentClockTreePrior(brlens, chain, t, &oldPrior) == ERROR) return ERROR;

    TreeNode* p = ChooseSubtree(t, seed);
    if (p == nullptr) {
        abortMove = 1;
        return NO_ERROR;
    }
    TreeNode* a = p->anc;
    TreeNode* s = SiblingOf(p);
    const QvlFlt oldRoom = PruneWithAttachment(p);
    const AttachmentWalk walk = Walk(p, extensionProb, seed);
    const QvlFlt newRoom = RegraftUniform(t, p, walk, seed);
    if (OutsideClockRange(walk.v) || OutsideClockRange(s) || OutsideClockRange(a) || OutsideClockRange(p)) {
        abortMove = 1;
        return NO_ERROR;
    }

    if (walk.changed) {
        const QvlFlt lnStop = std::log(1.0 - extensionProb);
        *lnProposalRatio = std::log(newRoom) - std::log(oldRoom);
        if (!walk.startBlocked && walk.endBlocked) *lnProposalRatio += lnStop;
        if (walk.startBlocked && !walk.endBlocked) *lnProposalRatio -= lnStop;
    }

    QvlFlt newPrior = 0.0;
    if (LnCurrentClockTreePrior(brlens, chain, t, &newPrior) == ERROR) return ERROR;
    *lnPriorRatio = newPrior - oldPrior;
    return NO_ERROR;
}

}  // namespace qv
