// Starting trees from the user tree: copied, re-rooted at the outgroup,
// pruned of the deleted taxa, checked against the constraints, optionally
// perturbed by nearest-neighbour interchanges, with usable branch lengths.
#pragma once

#include "include/tree.h"

namespace qv {

// Branch length of every branch of an unrooted user tree given without
// lengths, and of a branch the user gave no length: 0.1 in single precision.
inline constexpr QvlFlt USER_BRLEN = static_cast<QvlFlt>(0.1f);

// The user tree as a source of starting trees.
struct UserStartTree {
    Tree* tree;     // tips numbered among all taxa; null when none is defined
    int brlensDef;  // 1 when the user gave branch lengths
};

// The user tree of the usertree command, or none.
UserStartTree DefinedUserTree();

// Makes the starting tree of a run record (counts and constraint fields
// set) from the user tree, with nPerts perturbations drawn from seed.
// NO_ERROR, or ERROR with a message; the scratch copy is freed either way.
int BuildUserStartTree(Tree* tree, const UserStartTree& user, int nPerts, int* seed);

// Gives a branch without a length (0.0) the length USER_BRLEN and raises
// every other branch below MIN_BRLEN to it. The branches are those of every
// node with an ancestor, in a rooted tree without the top node's.
void CompleteUserBrlens(Tree* tree);

// nPerts nearest-neighbour interchanges, each around the branch of an
// unlocked interior node whose ancestor has an ancestor, drawn from seed
// out of the interior nodes as they stood before the first; the five
// branches around it get new lengths from a Dirichlet draw. The down
// passes are rebuilt at the end. ERROR (with a message) when no node can
// be perturbed.
int PerturbUserTree(Tree* tree, int nPerts, int* seed);

}  // namespace qv
