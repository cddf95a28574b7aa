// Text drawings of a tree of ConNode records: a cladogram with the support
// of its clades, cut into pieces when it is too deep for the width, and a
// phylogram whose columns follow the branch lengths, with a scale bar. Every
// line starts with spacer and three blanks.
#pragma once

#include "summary/consensus.h"

#include <cstdio>

namespace qv {

// nNodes is the number of nodes in the tree, width the number of columns;
// showSupport 1 prints the supports of the inner nodes. ERROR only when the
// working storage cannot be had.
int ShowConTree(FILE* fp, int nNodes, ConNode* root, int width, int showSupport);
// A tree whose tips all lie at depth 0 is not drawn.
int ShowConPhylogram(FILE* fp, int nNodes, ConNode* root, int width);

}  // namespace qv
