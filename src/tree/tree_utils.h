// Allocation and release of single trees, the down passes, copying between
// trees and the small node utilities of the MCMC engine.
//
// Storage rule: the node array of a tree holds as many nodes as there are
// entries of allDownPass before intDownPass (TreeNodeCapacity), and
// intDownPass has room for at least half that many entries less one (the
// interior nodes of a rooted tree that fills the array). AllocateTree and
// the storage of the trees of a run keep this rule; the functions that grow,
// copy or rebuild a tree rely on it.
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

// Number of nodes the tree's storage holds (see the storage rule above).
int TreeNodeCapacity(const Tree* tree);

// Rebuilds both down passes from the tree's root (nothing when it is null):
// post-order, left before right, the root last in allDownPass. Entries past
// the nodes found (nNodes and nIntNodes count more nodes than a user tree of
// fewer taxa holds) become null.
void GetDownPass(Tree* tree);
// Appends the subtree of node to the down passes: the left subtree, the right
// subtree, then the node by its shape (an interior node to intDownPass and
// allDownPass; a tip, root node or root tip to allDownPass only; any other
// shape nowhere). The counters belong to the caller.
void GetNodeDownPass(Tree* tree, TreeNode* node, int* nInt, int* nAll);

// Resets a node's data (not its links or memoryIndex): counters, flags and
// parsimony lengths 0, reals 0.0, age -1.0, lockID -1, pointers null, label "".
void InitTreeNode(TreeNode* node);
// Copies every field of one node except its links and clears the update
// flags of both nodes.
void CopyTreeNodes(TreeNode* to, TreeNode* from);
// Copies topology and node data of from into to (links mapped through
// memoryIndex); counts, flags and constraint fields of to are kept. Returns
// 0, or 1 when to cannot hold the nodes of from.
int CopyToTreeFromTree(Tree* to, Tree* from);
// Extracts the marked nodes of tree into the small tree sub, with a root node
// above the top of the marked region, and puts them back. Return 0, or 1 when
// the trees are too small for what they must hold.
int CopyTreeToSubtree(Tree* tree, Tree* sub);
int CopySubtreeToTree(Tree* sub, Tree* tree);

// Marks for recalculation the conditional likelihoods of every ancestor of
// node that itself has an ancestor.
void MarkClsBelow(TreeNode* node);
// upDateCl = upDateTi = 1 on every node of the tree.
void TouchAllTreeNodes(Tree* tree);
// Path length from node to every node of the tree, in their distance fields
// (uses x as scratch).
void NodeToNodeDistances(Tree* tree, TreeNode* node);

// The larger and the smaller of two values; a tie returns b.
QvlFlt MaximumValue(QvlFlt a, QvlFlt b);
QvlFlt MinimumValue(QvlFlt a, QvlFlt b);

}  // namespace qv
