// The tree surgery every topology move is built from: the marks of the sides
// of a cut and of a path, pruning a node out of its branch and regrafting it
// onto another, the step that re-roots a subtree along a walk, and the rule
// by which a constraint lock follows the clade it marks. Each operation
// changes only the pointers, marks and locks it names; branch lengths and
// update flags stay with the move, which knows what they must become.
#pragma once

#include "include/tree.h"

namespace qv {

// The sibling of a node that has an ancestor with two children.
inline TreeNode* SiblingOf(const TreeNode* p) { return p->anc->left == p ? p->anc->right : p->anc->left; }

// Puts newChild into the child slot of parent that holds oldChild (the
// right slot when the left one does not).
void ReplaceChild(TreeNode* parent, TreeNode* oldChild, TreeNode* newChild);
// Hands the lock of one node to another; the giver keeps no lock.
void MoveLock(TreeNode* from, TreeNode* to);
// The locks of a walk that carries `carrier` along the tree. Passing a node
// upward, that node takes over the carrier's old clade (and its lock);
// passing one downward, the carrier takes over the clade of the node passed,
// which is also flagged for a new conditional likelihood.
void HandLockUp(TreeNode* carrier, TreeNode* passed);
void TakeLockDown(TreeNode* carrier, TreeNode* passed);
// upDateCl = 1 on p and every node below it that has an ancestor (the root
// node or root tip excluded).
void MarkPathBelow(TreeNode* p);

// marked = 0 on every node of t.
void ClearMarks(Tree* t);
// marked = value on p and every node above it.
void MarkSubtree(TreeNode* p, int value);
// The sides of a cut below `moving`, whose ancestor is `attachment`:
// marked = 2 in the moving subtree, 1 in the rest of the attachment node's
// subtree, 0 elsewhere.
void MarkCutSides(Tree* t, TreeNode* moving, TreeNode* attachment);
// marked = 1 on the path from r to p (and 0 elsewhere): with r inside p's
// subtree the nodes from r up to p; else the nodes from r down to the node
// where the paths from r and from p meet, and from there up to p.
void MarkPathToCut(Tree* t, TreeNode* p, TreeNode* r, bool inside);
// marked = 1 on the path between two tips (or a tip and the root node),
// without the node where its halves meet; returns that node, or null when
// one end lies below the other.
TreeNode* MarkPathBetween(Tree* t, TreeNode* endA, TreeNode* endB);

// Lifts node out of its branch: keep, one of its children, takes node's
// place under node's ancestor. node keeps its child pointers. Returns the
// ancestor.
TreeNode* Prune(TreeNode* node, TreeNode* keep);
// Puts node on the branch of `at`: node takes at's place under at's
// ancestor, and at and `other` become node's children, at on the left when
// atLeft.
void Regraft(TreeNode* node, TreeNode* at, TreeNode* other, bool atLeft);
// x and y, children of different nodes, trade places.
void SwapSubtrees(TreeNode* x, TreeNode* y);
// One step of re-rooting a subtree along a walk: cur, entered from `from`,
// hangs from its left (viaLeft) or right child instead, its other child
// shifts into the slot left free and `from` fills the other one. Returns the
// new ancestor of cur.
TreeNode* TurnToward(TreeNode* cur, bool viaLeft, TreeNode* from);

}  // namespace qv
