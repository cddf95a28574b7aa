// Printing the user tree and the nodes of any tree: the ASCII drawing of
// showtree and a node-by-node listing for debugging the tree moves.
#pragma once

#include "include/tree.h"

namespace qv {

// Appends the subtree of node to list in post-order (left subtree, right
// subtree, node), nodes of every shape included; *count is the caller's
// counter. Nodes beyond room entries are not stored, but still counted.
void GetUserDownPass(TreeNode* node, TreeNode** list, int* count, int room);

// Draws the tree below root with the layout of the drawing of a run's tree,
// over the nodes that GetUserDownPass collects (so a user tree of fewer taxa
// draws only its own nodes). numTaxa sets the room of the list: 2 x numTaxa
// nodes. NO_ERROR, or ERROR when the list cannot be allocated.
int ShowTree(TreeNode* root, int isRooted, int numTaxa);

// Prints the subtree of node in pre-order, one line per node with its
// number, its links, its length or depth and its label; children are
// indented by 2 more.
void ShowNodes(TreeNode* node, int indent, int isRooted);

// The node's number, or -1 for a null node.
int Dex(const TreeNode* node);

}  // namespace qv
