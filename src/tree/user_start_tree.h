// Starting trees from the user tree: copied, re-rooted at the outgroup,
// pruned of the deleted taxa, checked against the constraints, optionally
// perturbed by nearest-neighbour interchanges, with usable branch lengths.
#pragma once

#include "include/tree.h"

namespace qv {

// The user tree as a source of starting trees.
struct UserStartTree {
    Tree* tree;     // tips numbered among all taxa; null when none is defined
    int brlensDef;  // 1 when the user gave branch lengths (userBrlensDef)
};

// The user tree of the usertree command, or none.
UserStartTree DefinedUserTree();

// Makes the starting tree of a run record (counts and constraint fields
// set) from the user tree, with nPerts perturbations drawn from seed.
// NO_ERROR, or ERROR with a message; the scratch copy is freed either way.
int BuildUserStartTree(Tree* tree, const UserStartTree& user, int nPerts, int* seed);

// Raises every branch length below MIN_BRLEN (a typed 0 too) to it, so
// that the moves can change it: the branches of every node with an
// ancestor, in a rooted tree without the top node's. (The user tree gives a
// branch the text left without a length 0.1 when others have lengths.)
void RaiseShortUserBrlens(Tree* tree);

// nPerts nearest-neighbour interchanges, each around the branch of an
// unlocked interior node whose ancestor has an ancestor, drawn from seed
// out of the interior nodes as they stood before the first; the five
// branches around it get new lengths from a Dirichlet draw. The down
// passes are rebuilt at the end. ERROR (with a message) when no node can
// be perturbed.
int PerturbUserTree(Tree* tree, int nPerts, int* seed);

}  // namespace qv
