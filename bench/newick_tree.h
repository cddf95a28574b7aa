// Newick trees with branch lengths for qv-bench: reading a Newick file with
// the program's reader (tree/newick_text.h), and hanging the tree read in a
// tree record of a run.
#pragma once

#include "include/tree.h"
#include "tree/newick_builder.h"

#include <string>

namespace bench {

// Reads text up to its ";" into tree: node 0 is the top, groups may have any
// number of members, tips keep their labels. Labels may be quoted with ';
// comments in square brackets are skipped. Returns false with a message in
// *error.
bool ParseNewick(const std::string& text, qv::NewickBuilder* tree, std::string* error);

// Hangs the tree in the unrooted run tree `out` (nNodes 2n - 2, n =
// numTaxa): the tip whose taxon is rootTaxon becomes the root tip, tips take
// the taxon numbers that taxonOf gives their labels (-1: unknown), interior
// nodes the numbers from n. A bifurcation at the top of the text is joined
// into one branch. Returns false with a message when the tree is not a
// binary unrooted tree of exactly the numTaxa taxa.
bool HangUnrooted(const qv::NewickBuilder& tree, int numTaxa, int rootTaxon, int (*taxonOf)(const std::string& label),
                  qv::Tree* out, std::string* error);

}  // namespace bench
