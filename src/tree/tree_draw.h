// ASCII drawing of a tree.
#pragma once

#include "include/tree.h"

namespace qv {

// Draws the nodes of a post-order list (children before their parent, the
// root last) as ASCII art through QuorvelPrint. The user tree and the trees
// of a run are drawn by this one layout. Uses x (row) and y (level) of the
// nodes as scratch. Returns NO_ERROR.
int DrawTreeFromDownPass(TreeNode** list, int nNodes, int isRooted);

// Draws a tree of a run from its allDownPass (a debugging aid). Returns 0.
int ShowMCMCTree(Tree* tree);

}  // namespace qv
