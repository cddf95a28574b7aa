// Reading the trees of a tree file. The summary commands replay the lines of
// the last trees block through the command parser, which calls the handlers
// of the translate and tree commands (interpreter/handlers.h); each finished
// tree is rooted or unrooted at the outgroup, pruned of deleted taxa and
// counted by the split bookkeeping, or, in the branch-length pass, written
// as one line of the branch-length file.
#pragma once

#include "tree/newick_builder.h"
#include "summary/splits.h"
#include "summary/state.h"

#include <cstdio>

namespace qv {

// Clears the translate state (numTranslates, whichTranslate, isTranslateDef)
// and fills both translate lists with blanks and a closing zero byte.
void ResetTranslateTable();

// Numbers the inner nodes of the subtree of p from *next in post order,
// clearing the path marks; tips, and with isRooted 0 a single-child root,
// keep their numbers.
void FinishSumtTree(SumtNode* p, int* next, int isRooted);
// First sampled tree of a file: every tip must be a taxon of the matrix;
// marks the taxa found and the absent ones.
int CheckSumtSpecies();
// Removes the deleted taxa from the current tree.
int PruneSumt();
// Roots an unrooted tree (root tip with one child) at the outgroup, and
// unroots a rooted one at it. nTaxa is the number of tips in the tree.
int RootSumtTree(SumtNode* root, int nTaxa, int outgroup);
int DerootSumtTree(SumtNode* root, int nTaxa, int outgroup);
// Writes the current brlens values as one line of the branch-length file.
void PrintBrlensToFile();
// Debugging dump of the subtree of p.
void ShowSumtNodes(const SumtNode* p, int indent, int isRooted);

}  // namespace qv
