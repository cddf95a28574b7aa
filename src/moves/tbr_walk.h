// What the extending TBR and its variants share: the cut of an
// interior branch, the two extending walks with their stop terms, and the
// closing of both sides. Node roles: p is the upper end of the cut branch and
// q = p's ancestor its lower end; a and b are p's children (a on the side a
// draw chose), c is q's other child and d q's ancestor. The crown side is p's
// part of the tree, the root side q's.
#pragma once

#include "include/qv_types.h"
#include "include/tree.h"
#include "moves/tree_surgery.h"

namespace qv {

// q sits, in thought, on the branch between cur and prev and moves up (toward
// the tips) or down (toward the root tip).
struct RootWalk {
    TreeNode* cur;
    TreeNode* prev;
    bool up;
    int steps;
};

// p sits, in thought, on the branch between cur and prev.
struct CrownWalk {
    TreeNode* cur;
    TreeNode* prev;
    int steps;
};

struct TbrCut {
    TreeNode* p = nullptr;
    TreeNode* q = nullptr;
    TreeNode* a = nullptr;
    TreeNode* b = nullptr;
    TreeNode* c = nullptr;
    TreeNode* d = nullptr;
    bool aIsLeft = true;
    bool startUp = false;
    RootWalk root{nullptr, nullptr, false, 0};
    CrownWalk crown{nullptr, nullptr, 0};

    bool TopologyChanged() const { return root.steps > 0 || crown.steps > 0; }
};

inline bool HasChildren(const TreeNode* n) { return n->left != nullptr; }

// A root-side branch (upper node u, lower node l) from which the walk of q
// could go on: u can be passed upward and l downward, and q carries no lock.
bool RootSideOpen(const TreeNode* u, const TreeNode* l, const TreeNode* q);
// A crown-side branch from which the walk of p could go on in either sense.
bool CrownSideOpen(const TreeNode* cur, const TreeNode* prev);

// Draws the cut branch (p, q) and the side of a, and joins a and b into one
// branch with p lifted out (p keeps its child pointers until the closing).
void OpenCrownSide(Tree* t, int* seed, TbrCut& cut);
// Lifts q out between c and d and places the root walk on its start branch:
// in the given direction; going up the lengths of c and q are exchanged.
void PlaceRootStart(TbrCut& cut, bool up);
// Lifts q out and draws the starting direction (U < 0.5 up).
void OpenRootSide(TbrCut& cut, int* seed);
// The crown walk starts at a, with b behind it.
void PlaceCrownStart(TbrCut& cut);

// The stop terms of the start branches in log(1 - pExt).
QvlFlt RootStartTerm(const TbrCut& cut, QvlFlt lnStop);
QvlFlt CrownStartTerm(const TbrCut& cut, QvlFlt lnStop);
// The stop term of the branch the root walk (crown walk) stands on now.
QvlFlt RootEndTerm(const TbrCut& cut, QvlFlt lnStop);
QvlFlt CrownEndTerm(const TbrCut& cut, QvlFlt lnStop);

// One step of a walk: the root walk moves onto the branch of next; the
// crown walk re-roots p's side at the current node, toward its left
// (viaLeft) or right child, whose branch length the node takes over.
void StepRootWalk(RootWalk& w, TreeNode* next);
void StepCrownWalk(CrownWalk& w, bool viaLeft);

// The extending walks; each returns true when it stopped by the draw.
bool WalkRootSide(RootWalk& w, TreeNode* q, QvlFlt extensionProb, int* seed);
bool WalkCrownSide(CrownWalk& w, QvlFlt extensionProb, int* seed);

// p joins the branch where the crown walk ended. After a step the new
// segment toward the previous node gets aLength; with no step a gets it when
// aChanged (it was multiplied), and otherwise keeps its own.
void CloseCrownSide(TbrCut& cut, QvlFlt aLength, bool aChanged);
// q joins the branch where the root walk ended. cMultiplied: after an up
// start without a step, c carries a multiplied length (and so keeps its flag).
void CloseRootSide(TbrCut& cut, bool cMultiplied);

}  // namespace qv
