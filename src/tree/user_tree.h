// The user tree: one tree of the taxa of the matrix, typed with the usertree
// command in Newick form. It serves as a starting tree of a run; showtree,
// root and deroot act on it, and an unrooted user tree is always held with
// the outgroup as its root tip.
#pragma once

#include "include/tree.h"

namespace qv {

// The user tree, allocated by AllocateTree(numTaxa, 1) when the tree text
// starts (registered under ALLOC_USERTREE), so its node counts are those of a
// tree of all taxa even when the text names fewer. Tips carry their taxon
// number among all taxa; interior nodes are numbered from numTaxa in
// post-order, the root node of a rooted tree last. isUserTreeDefined
// (interpreter/data.h) is 1 once a usertree command has finished.
extern Tree* userTree;
// 1 when the text of the user tree gave at least one branch length. A branch
// the text left without a length then holds 0.1 in single precision, the
// length of every branch of a tree without lengths; lengths as typed are kept
// as they are (also below the smallest branch length of a run).
extern int userBrlensDef;

// The length given to a branch of the user tree that the text left without
// one, when other branches have lengths: 0.1 in single precision.
inline constexpr QvlFlt USER_TREE_DEFAULT_BRLEN = static_cast<QvlFlt>(0.1f);

// Numbers the nodes of the subtree of node in post-order from *next (see
// user_tree.cpp) and clears their marks.
void FinishTree(TreeNode* node, int* next, int isRooted);

// Releases the user tree when it is held: clears ALLOC_USERTREE,
// isUserTreeDefined and userBrlensDef.
void FreeUserTree();

// Makes the outgroup the root tip of an unrooted user tree that holds it;
// a rooted user tree, or one without the outgroup, stays as it is.
void MoveUserTreeRootToOutgroup();

}  // namespace qv
