// Tree probabilities: the distinct topologies of the sampled trees ranked
// by their number of samples, written to the ".trprobs" file with their
// posterior and cumulative probabilities, and the sizes of the credible
// sets of trees.
#pragma once

#include "summary/consensus.h"

#include <cstdio>

namespace qv {

// Ranks the topologies and writes the rest of the open ".trprobs" file.
// NO_ERROR (also when Calctrprobs is off) or ERROR after a message.
int TreeProb();
// Writes the subtree of p as a Newick topology, tips as their rank + 1,
// without lengths and without the closing ";".
void WriteTree(const ConNode* p, FILE* fp);
// Quicksort of values[left..right], descending when descending is 1;
// companion entries (when companion is not null) move with their values.
void SortInts2(int* values, int* companion, int left, int right, int descending);
void SortInts(int* values, int* companion, int n, int descending);

}  // namespace qv
