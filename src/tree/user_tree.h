// The user tree: one tree of the taxa of the matrix, typed with the usertree
// command in Newick form. It serves as a starting tree of a run; showtree,
// root and deroot act on it, and an unrooted user tree is always held with
// the outgroup as its root tip.
#pragma once

#include "include/tree.h"
#include "tree/state.h"

namespace qv {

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
