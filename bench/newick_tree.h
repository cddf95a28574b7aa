// Newick trees with branch lengths for qv-bench: parsing, and hanging a
// parsed tree in a tree record of a run.
#pragma once

#include "include/tree.h"

#include <string>
#include <vector>

namespace bench {

// One node of a parsed tree: its label (tips), the length of the branch to
// its parent and its children.
struct NewickNode {
    std::string label;
    double length = 0.0;
    std::vector<int> children;
};

struct NewickTree {
    std::vector<NewickNode> nodes;  // nodes[0] is the root
};

// Parses text up to its ";". Labels may be quoted with '; comments in square
// brackets are skipped. Returns false with a message in *error.
bool ParseNewick(const std::string& text, NewickTree* tree, std::string* error);

// Hangs the tree in the unrooted run tree `out` (nNodes 2n - 2, n =
// numTaxa): the tip whose taxon is rootTaxon becomes the root tip, tips take
// the taxon numbers that taxonOf gives their labels (-1: unknown), interior
// nodes the numbers from n. A bifurcation at the top of the text is joined
// into one branch. Returns false with a message when the tree is not a
// binary unrooted tree of exactly the numTaxa taxa.
bool HangUnrooted(const NewickTree& tree, int numTaxa, int rootTaxon, int (*taxonOf)(const std::string& label),
                  qv::Tree* out, std::string* error);

}  // namespace bench
