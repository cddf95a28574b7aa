// The tree surgery shared by the topology moves.
#include "moves/tree_surgery.h"

namespace qv {

void ReplaceChild(TreeNode* parent, TreeNode* oldChild, TreeNode* newChild) {
    if (parent->left == oldChild)
        parent->left = newChild;
    else
        parent->right = newChild;
}

// The lock number is copied before the giver is reset to -1. The two nodes must differ, since with
// from equal to to the last two lines would wipe the lock.
void MoveLock(TreeNode* from, TreeNode* to) {
    to->isLocked = 1;
    to->lockID = from->lockID;
    from->isLocked = 0;
    from->lockID = -1;
}

void HandLockUp(TreeNode* carrier, TreeNode* passed) {
    if (carrier->isLocked == 1) MoveLock(carrier, passed);
}

void TakeLockDown(TreeNode* carrier, TreeNode* passed) {
    passed->upDateCl = 1;
    if (passed->isLocked == 1) MoveLock(passed, carrier);
}

void MarkPathBelow(TreeNode* p) {
    for (; p != nullptr && p->anc != nullptr; p = p->anc) p->upDateCl = 1;
}

void ClearMarks(Tree* t) {
    for (int i = 0; i < t->nNodes; i++) t->allDownPass[i]->marked = 0;
}

void MarkSubtree(TreeNode* p, int value) {
    p->marked = value;
    if (p->left != nullptr) MarkSubtree(p->left, value);
    if (p->right != nullptr) MarkSubtree(p->right, value);
}

void MarkCutSides(Tree* t, TreeNode* moving, TreeNode* attachment) {
    ClearMarks(t);
    MarkSubtree(attachment, 1);
    // This must come after the pass over the attachment's subtree, which contains moving: the 2
    // overwrites the 1 there.
    MarkSubtree(moving, 2);
}

void MarkPathToCut(Tree* t, TreeNode* p, TreeNode* r, bool inside) {
    ClearMarks(t);
    if (inside) {
        // p must be r or an ancestor of r, or the climb would run past the root into a null
        // pointer.
        for (TreeNode* n = r; n != p; n = n->anc) n->marked = 1;
        p->marked = 1;
        return;
    }
    for (TreeNode* n = r; n != nullptr; n = n->anc) n->marked = 1;
    TreeNode* n = p;
    // The whole path from r to the root is marked by now, so the climb from p stops at the first
    // node shared with it. If p is itself on that path, nothing is added.
    while (n->marked == 0) {
        n->marked = 1;
        n = n->anc;
    }
    // The first loop marked too much, so the marks below the meeting node are taken back. With
    // root A, its child B, and p and r children of B, r, B and A are marked first, then p, and
    // clearing A leaves r, B and p.
    for (TreeNode* below = n->anc; below != nullptr; below = below->anc) below->marked = 0;
}

TreeNode* MarkPathBetween(Tree* t, TreeNode* endA, TreeNode* endB) {
    TreeNode* base = nullptr;
    ClearMarks(t);
    endA->marked = 1;
    endB->marked = 1;
    // The marks spread downward in one pass, which needs allDownPass to list children before their
    // ancestor. The meeting node stays unmarked, so nothing below it picks up a mark.
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode* n = t->allDownPass[i];
        if (n->left == nullptr || n->right == nullptr) continue;
        const int marks = (n->left->marked == 1 ? 1 : 0) + (n->right->marked == 1 ? 1 : 0);
        if (marks == 1) n->marked = 1;
        if (marks == 2) base = n;
    }
    return base;
}

TreeNode* Prune(TreeNode* node, TreeNode* keep) {
    TreeNode* below = node->anc;
    ReplaceChild(below, node, keep);
    keep->anc = below;
    return below;
}

void Regraft(TreeNode* node, TreeNode* at, TreeNode* other, bool atLeft) {
    // The ancestor is read first because at->anc is overwritten below. It must not be null.
    TreeNode* below = at->anc;
    ReplaceChild(below, at, node);
    node->anc = below;
    node->left = atLeft ? at : other;
    node->right = atLeft ? other : at;
    at->anc = node;
    other->anc = node;
}

void SwapSubtrees(TreeNode* x, TreeNode* y) {
    // Both ancestors are saved before any pointer changes, as y->anc is already new when y's old
    // slot is filled.
    TreeNode* xAnc = x->anc;
    TreeNode* yAnc = y->anc;
    ReplaceChild(xAnc, x, y);
    y->anc = xAnc;
    ReplaceChild(yAnc, y, x);
    x->anc = yAnc;
}

// With children L and R, going left gives anc = L, left = R, right = from; going right gives anc =
// R, right = L, left = from. The anc pointers of from and of the target are not written here.
TreeNode* TurnToward(TreeNode* cur, bool viaLeft, TreeNode* from) {
    TreeNode* target;
    if (viaLeft) {
        target = cur->left;
        cur->anc = cur->left;
        cur->left = cur->right;
        cur->right = from;
    } else {
        target = cur->right;
        cur->anc = cur->right;
        cur->right = cur->left;
        cur->left = from;
    }
    return target;
}

}  // namespace qv
