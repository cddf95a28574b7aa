// Removing the deleted taxa from a tree of all taxa.
#pragma once

#include "include/tree.h"

namespace qv {

// Prunes the deleted taxa (TaxonInfo.isDeleted) from tree, which must hold
// every one of the numTaxa taxa of the matrix once, numbered among all taxa.
// What remains is the tree the deleted taxa induce on the others: every
// node left with one child is spliced out and its branch added to that
// child's, so each path length between remaining taxa is kept. The
// remaining nodes move to the front of the node array; tips (and the root
// tip of an unrooted tree) are numbered among the non-deleted taxa and the
// other nodes from the new tip count upwards in node-array order.
// NO_ERROR, or ERROR with a message (a tree without every taxon, a deleted
// root tip, fewer than three taxa left).
int PruneTree(Tree* tree);

}  // namespace qv
