// Allocation and release of single trees and the small tree utilities of the
// MCMC engine.
#pragma once

#include "include/tree.h"

namespace qv {

// One zero-filled Tree for numTips tips with its node array (nNodes nodes) and
// one pointer block of nNodes + nIntNodes entries: allDownPass is the start of
// the block and intDownPass follows after nNodes entries. Rooted: 2n nodes and
// n-1 interior nodes; unrooted: 2n-2 and n-2. Every node's memoryIndex is its
// position; all other fields are zero. Returns nullptr, without a message,
// when an allocation fails or numTips gives no valid tree (fewer than one tip
// rooted, fewer than two unrooted, or counts that do not fit an int).
Tree* AllocateTree(int numTips, int isRooted);

// Frees the node array, the pointer block and the record of a tree made by
// AllocateTree. A null tree is ignored.
void FreeTree(Tree* tree);

}  // namespace qv
