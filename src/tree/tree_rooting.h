// Operations that change the shape of a whole tree: rooting, derooting,
// moving the calculation root of an unrooted tree, and rebuilding a topology
// from the Newick text of a tree file.
#pragma once

#include "include/tree.h"

namespace qv {

// Roots an unrooted tree midway on the branch of its root tip: two new nodes
// (an interior node and the root node) at the end of the node array. The
// storage grows when it has no room for them. NO_ERROR or ERROR.
int RootTree(Tree* tree);
// Removes the root of a rooted tree and makes the tip with index outgroup
// the root tip. NO_ERROR or ERROR (unchanged tree).
int DerootTree(Tree* tree, int outgroup);
// Makes the tip with index outgroup the root tip of an unrooted tree.
// NO_ERROR or ERROR (unchanged tree).
int MoveCalculationRoot(Tree* tree, int outgroup);
// Rebuilds the topology of tree (nNodes and isRooted set) from Newick text
// with taxon numbers from 1 as labels, from its first "(" up to the closing
// ";" (not included). Branch lengths are read over, not kept. Text that is
// not a bifurcating tree of exactly the tree's taxa fails with a message;
// the record then holds no usable topology (root null).
int RecreateTree(Tree* tree, const char* text);

}  // namespace qv
