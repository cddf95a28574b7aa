// The cut, the extending walks and the closing of the extending TBR. The
// walks never pass a node whose descendant set they would change while it
// carries a topology constraint (a lock); a lock whose clade moves to another
// node moves with it.
#include "moves/tbr_walk.h"

#include "numerics/random.h"
#include "moves/proposal_utils.h"

#include <utility>

namespace qv {

bool RootSideOpen(const TreeNode* u, const TreeNode* l, const TreeNode* q) {
    // Going up q hands its lock on and going down it takes one over, so a
    // stop factor is decided by q's lock at the moment the walk stands on the
    // branch.
    return HasChildren(u) && u->isLocked == 0 && l->anc != nullptr && q->isLocked == 0;
}

// Both ends are tested because the reverse move may have to walk either way from this branch,
// while WalkCrownSide itself looks only at cur.
bool CrownSideOpen(const TreeNode* cur, const TreeNode* prev) {
    return HasChildren(cur) && cur->isLocked == 0 && HasChildren(prev) && prev->isLocked == 0;
}

// Until CloseCrownSide runs, a and b are each other's ancestor, so the tree must not be traversed
// in between. A caller must save a's length first, because the first crown step overwrites it.
void OpenCrownSide(Tree* t, int* seed, TbrCut& cut) {
    cut.p = t->intDownPass[PickInteriorBranch(t, seed)];
    cut.q = cut.p->anc;
    cut.aIsLeft = RandomNumber(seed) < 0.5;
    cut.a = cut.aIsLeft ? cut.p->left : cut.p->right;
    cut.b = cut.aIsLeft ? cut.p->right : cut.p->left;
    cut.a->anc = cut.b;
    cut.b->anc = cut.a;
}

// Going up, c takes the length of q's old branch and q carries c's old length to the place where
// it is inserted.
void PlaceRootStart(TbrCut& cut, bool up) {
    TreeNode* q = cut.q;
    cut.c = q->left == cut.p ? q->right : q->left;
    cut.d = q->anc;
    cut.c->anc = cut.d;
    ReplaceChild(cut.d, q, cut.c);
    cut.startUp = up;
    if (up) {
        std::swap(cut.c->length, q->length);
        cut.c->upDateTi = 1;
        q->upDateTi = 1;
        cut.root = {cut.c, cut.d, true, 0};
    } else {
        cut.root = {cut.d, cut.c, false, 0};
    }
}

void OpenRootSide(TbrCut& cut, int* seed) { PlaceRootStart(cut, RandomNumber(seed) < 0.5); }

void PlaceCrownStart(TbrCut& cut) { cut.crown = {cut.a, cut.b, 0}; }

QvlFlt RootStartTerm(const TbrCut& cut, QvlFlt lnStop) { return RootSideOpen(cut.c, cut.d, cut.q) ? lnStop : 0.0; }

QvlFlt CrownStartTerm(const TbrCut& cut, QvlFlt lnStop) { return CrownSideOpen(cut.a, cut.b) ? lnStop : 0.0; }

// The walk's direction decides which of cur and prev is the upper node, so the two are sorted
// before the test.
QvlFlt RootEndTerm(const TbrCut& cut, QvlFlt lnStop) {
    const RootWalk& w = cut.root;
    const TreeNode* u = w.up ? w.cur : w.prev;
    const TreeNode* l = w.up ? w.prev : w.cur;
    return RootSideOpen(u, l, cut.q) ? lnStop : 0.0;
}

QvlFlt CrownEndTerm(const TbrCut& cut, QvlFlt lnStop) {
    return CrownSideOpen(cut.crown.cur, cut.crown.prev) ? lnStop : 0.0;
}

void StepRootWalk(RootWalk& w, TreeNode* next) {
    w.steps++;
    w.prev = w.cur;
    w.cur = next;
}

// Re-rooting turns the branch above target into the one above cur, so its length moves along. With
// lengths a = 0.1, x = 0.2, y = 0.3, two steps from a through x to y leave a = 0.2 and x = 0.3;
// CloseCrownSide then gives x the saved 0.1, and the sum stays 0.6.
void StepCrownWalk(CrownWalk& w, bool viaLeft) {
    TreeNode* cur = w.cur;
    TreeNode* target = TurnToward(cur, viaLeft, w.prev);
    cur->length = target->length;
    cur->upDateCl = 1;
    cur->upDateTi = 1;
    w.steps++;
    w.prev = cur;
    w.cur = target;
}

// A walk that starts down may turn up once and then never goes down again, so it cannot return to
// a branch it has left. With extensionProb 0.8 a draw of 0.85 stops it and 0.3 goes on; false
// means that a tip, the root tip or a lock blocked it, and RearrangeExtending then subtracts no
// end term.
bool WalkRootSide(RootWalk& w, TreeNode* q, QvlFlt extensionProb, int* seed) {
    for (;;) {
        if (RandomNumber(seed) >= extensionProb) return true;
        TreeNode* next;
        if (w.up) {
            if (!HasChildren(w.cur) || w.cur->isLocked == 1) return false;
            next = RandomNumber(seed) < 0.5 ? w.cur->left : w.cur->right;
            HandLockUp(q, w.cur);
        } else {
            if (w.cur->anc == nullptr || q->isLocked == 1) return false;
            // Turning into the sibling leaves the descendants of cur unchanged, so its lock is
            // neither tested nor moved. Passing below cur takes p's subtree out of its clade, so q
            // takes the lock over.
            if (RandomNumber(seed) < 0.5) {
                next = w.cur->left == w.prev ? w.cur->right : w.cur->left;
                w.up = true;
            } else {
                next = w.cur->anc;
                TakeLockDown(q, w.cur);
            }
        }
        StepRootWalk(w, next);
    }
}

bool WalkCrownSide(CrownWalk& w, QvlFlt extensionProb, int* seed) {
    for (;;) {
        if (RandomNumber(seed) >= extensionProb) return true;
        if (!HasChildren(w.cur) || w.cur->isLocked == 1) return false;
        StepCrownWalk(w, RandomNumber(seed) < 0.5);
    }
}

void CloseCrownSide(TbrCut& cut, QvlFlt aLength, bool aChanged) {
    TreeNode* p = cut.p;
    CrownWalk& w = cut.crown;
    w.cur->anc = p;
    w.prev->anc = p;
    // The walk's current node goes to the side a had, so a walk without steps restores p's
    // children exactly.
    p->left = cut.aIsLeft ? w.cur : w.prev;
    p->right = cut.aIsLeft ? w.prev : w.cur;
    if (w.steps > 0 || aChanged) {
        TreeNode* carrier = w.steps == 0 ? w.cur : w.prev;
        carrier->length = aLength;
        carrier->upDateTi = 1;
    }
}

void CloseRootSide(TbrCut& cut, bool cMultiplied) {
    TreeNode* p = cut.p;
    TreeNode* q = cut.q;
    RootWalk& w = cut.root;
    TreeNode* upper = w.up ? w.cur : w.prev;
    TreeNode* lower = w.up ? w.prev : w.cur;
    // q is hung between the two ends of the final branch. Its child slot opposite p still holds an
    // old child, which upper replaces.
    q->anc = lower;
    ReplaceChild(q, q->left == p ? q->right : q->left, upper);
    upper->anc = q;
    ReplaceChild(lower, upper, q);
    // PlaceRootStart exchanged the lengths of c and q for the up start, so without a step the
    // exchange is undone and the flags are cleared, except for a multiplied c.
    if (w.up && w.steps == 0) {
        // Back to the starting shape.
        std::swap(q->length, w.cur->length);
        w.cur->upDateTi = cMultiplied ? 1 : 0;
        q->upDateTi = 0;
    } else if (!w.up && w.steps > 0) {
        // After a walk that ended downward, q is the lower segment and must keep the target
        // branch's length, which prev holds; prev gets the length q carried. After an upward end
        // the lengths are already in place.
        std::swap(q->length, w.prev->length);
        w.prev->upDateTi = 1;
        q->upDateTi = 1;
    }
}

}  // namespace qv
