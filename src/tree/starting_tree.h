// Starting trees of the chains of a run.
#pragma once

#include "include/tree.h"

namespace qv {

// Smallest branch length held by a tree: 0.000001 in single precision.
inline constexpr QvlFlt MIN_BRLEN = static_cast<QvlFlt>(0.000001f);
// Branch length of every branch of an unrooted random or constraint tree.
inline constexpr QvlFlt START_BRLEN = 0.1;

// Builds the starting tree of one record of the run's trees (its counts and
// constraint fields set; its nodes are overwritten) over the numLocalTaxa
// local taxa, with every draw from seed: a random resolution of the
// constraint tree when the tree must obey constraints and the starting tree
// is random, otherwise a random tree or the user tree (Startingtree=User);
// then checks its constraint locks. NO_ERROR or ERROR with a message.
int BuildStartTree(Tree* tree, int* seed);

// The random tree by random addition, with its taxa drawn at random (the
// outgroup as root tip of an unrooted tree) and its first branch lengths.
int BuildRandomTree(Tree* tree, int* seed);
// The random resolution of the constraint tree, with its first branch lengths.
int BuildRandomConstraintTree(Tree* tree, int* seed);

}  // namespace qv
