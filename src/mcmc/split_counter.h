// The split counter of the convergence diagnostic: per tree parameter, a
// binary search tree of the splits (bit sets over the local taxa) sampled by
// the cold chains, with one count per run.
//
// Order of splits: the words are compared from word 0; at the first word that
// differs, a split whose word is greater (as a signed 32-bit integer) than the
// stored one lies in the left subtree, a smaller one in the right subtree.
// Every walk is iterative: the tree is not rebalanced and can grow deep.
#pragma once

#include "include/tree.h"
#include "base/settings.h"
#include "mcmc/diagnostics.h"
#include "mcmc/state.h"

namespace qv {

struct PartFreqNode {
    PartFreqNode* left;   // splits ordered after this one
    PartFreqNode* right;  // splits ordered before this one
    int* count;           // nRuns counts of samples that contained the split
    unsigned* partition;  // nLongsNeeded words
};

// -1, 0 or 1 as split a orders before, equal to or after split b.
int CompareSplits(const unsigned* a, const unsigned* b);

// One node with zeroed counts (nRuns) and split (nLongsNeeded words); null
// when memory is out.
PartFreqNode* Talloc();
// Frees the subtree at node.
void Tfree(PartFreqNode* node);
// 1 when every run's count is at most 0.
int IsPFNodeEmpty(const PartFreqNode* node);
// Adds one sample of split for run; returns the root of the subtree, or null
// after releasing the whole subtree when a node cannot be allocated.
PartFreqNode* AddPartition(PartFreqNode* node, const unsigned* split, int run);
// Removes one sample of split for run. ERROR when the split is absent or its
// count for run is already 0.
int RemovePartition(PartFreqNode* node, const unsigned* split, int run);
// Removes the empty nodes of the subtree; returns its new root.
PartFreqNode* CompactTree(PartFreqNode* node);
// The first non-empty node of the in-order search that starts at node and
// visits right, node, left (Smallest) or left, node, right (Largest); null
// when there is none. *depth is its depth, node itself being at level + 1.
PartFreqNode* SmallestNonemptyPFNode(PartFreqNode* node, int* depth, int level);
PartFreqNode* LargestNonemptyPFNode(PartFreqNode* node, int* depth, int level);

// The split rows of tree: partition[i] for every interior node but the last
// of intDownPass as the union of its children. Calls visit(row, node index)
// for each such split in intDownPass order; stops at the first ERROR.
template <typename Visit>
int ForEachTreeSplit(const Tree* tree, Visit visit) {
    for (int i = 0; i < tree->nIntNodes - 1; i++) {
        const TreeNode* p = tree->intDownPass[i];
        unsigned* row = partition[p->index];
        const unsigned* l = partition[p->left->index];
        const unsigned* r = partition[p->right->index];
        for (int k = 0; k < nLongsNeeded; k++) row[k] = l[k] | r[k];
        if (visit(row, p->index) == ERROR) return ERROR;
    }
    return NO_ERROR;
}

// Removes all splits of tree for run from the counter of tree parameter
// treeIndex (the reverse of AddTreeToPartitionCounters).
int RemoveTreeFromPartitionCounters(Tree* tree, int treeIndex, int run);

}  // namespace qv
