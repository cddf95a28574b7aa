// The split bookkeeping of the tree summaries: the nodes of a tree read from
// a tree file, the bit sets of its splits, the table of distinct splits with
// their counts (overall and per run) and branch-length statistics, and the
// table of distinct topologies.
//
// Bit sets have taxonLongsNeeded words (numTaxa / 32 + 1); element i is bit
// i mod 32 of word i / 32. Bit i stands for taxon i (matrix order) until
// ReorderParts renumbers the stored splits onto the included taxa.
#pragma once

#include "include/mem_allocs.h"
#include "summary/state.h"

#include <cstdio>

namespace qv {

// Slots of memAllocs held by the split bookkeeping and the tree summaries.

inline constexpr int SUMT_LABEL_LENGTH = 100;

// One node of a tree read from a tree file.
struct SumtNode {
    SumtNode* left;                 // first child, or none
    SumtNode* right;                // second child, or none
    SumtNode* anc;                  // parent; none at the root
    int memoryIndex;                // fixed slot of the node in the pool
    int index;                      // tip: taxon number from 0; inner node: numTaxa upward in post order
    int isExtraRoot;                // basal node of an unrooted description; path mark of the re-rooting
    int isTip;                      // 1 once the node was made a tip
    char label[SUMT_LABEL_LENGTH];  // a tip's taxon name
    double length;                  // branch below the node; 0 when none was given
};

// The node pool (2 x numTaxa records) and the tree being read.
extern SumtNode* sumtNodes;
extern SumtNode* sumtRoot;

// Nodes in the pool, and ids in a topology slot: 2 x the taxa AllocBits was
// given (numTaxa).
int SumtPoolSize();

// Allocates and clears everything above for a summary of trees of n taxa.
// Reads sumtParams.numRuns, comparingFiles and sumtBrlensDef; when comparing
// files it also creates the per-file tree lists (comp_tree_lists.h). ERROR after a message (and
// FreeBits).
int AllocBits(int n);
// Frees every block whose flag is set. Returns 0.
int FreeBits();
// Grow the split table (to numPartsAllocated + 100) and the topology table
// (to numFullTreesAllocated + 100), zeroing the new entries.
int RealloateBits();
int RealloateFullTrees();

// Appends the subtree of p to list in post order (left subtree, right
// subtree, node). A node is appended when it has two children and a parent,
// no child and a parent (a tip), or a left child only and no parent (the
// single-child root).
void GetSumtDownPass(SumtNode* p, SumtNode** list, int* count);

// The down pass of the current tree, in a list that owns its storage.
struct SumtDownPass {
    SumtNode** nodes = nullptr;
    int count = 0;
    SumtDownPass() = default;
    SumtDownPass(const SumtDownPass&) = delete;
    SumtDownPass& operator=(const SumtDownPass&) = delete;
    ~SumtDownPass();
};
// Fills list with the down pass of the tree at sumtRoot: the root's left and
// right subtrees, then the root by the same rule. ERROR after "Could not
// allocate downPass".
int TakeSumtDownPass(SumtDownPass* list);

// Fills treeBits for the current tree.
int GetPartitions();
// Counts every split of the current tree and fills treePartNums,
// treePartLengths and numTreeParts.
int FindParts();
// Finds or adds one split; id receives its id.
int PartFinder(int* bits, double length, int* id);
// Counts the topology of the current tree.
int FindTree();

// partOrigOrder as the identity over the splits found (its memAllocs slot
// set); notFree is the message when it is still held. FreePartOrigOrder
// releases it.
int AllocPartOrigOrder(const char* notFree);
void FreePartOrigOrder();

// Sorts the split table by counts (descending), carrying every parallel
// array, and inverts partOrigOrder.
int SortParts(int* counts, int n);
void SortParts2(int* counts, int left, int right);
// Quicksort of split ids with their lengths (lengths may be null).
void SortIndParts(int* ids, double* lengths, int n, int descending);
void SortIndParts2(int* ids, double* lengths, int left, int right, int descending);

// Renumbers every stored split onto the included taxa and counts them.
int ReorderParts();
// out = bits with bit k for the k-th included taxon (sumTaxaFound order).
void CompactToIncludedTaxa(const int* bits, int* out);

// Small bit-set operations over taxonLongsNeeded words.
void AssignTipPart(int taxon, int* bits);
void AssignIntPart(const int* a, const int* b, int* out);
int FirstTaxonInPartition(const int* bits, int nLongs);
int NumBitsOn(const int* bits, int nLongs);

// The split as n characters, "*" inside and "." outside (swapped for
// unrooted trees when bit 0 is set): to the screen, or to a file.
void ShowParts(const int* bits, int n);
void PrintParts(FILE* fp, const int* bits, int n);
// Debugging aids.
void ShowBits(const int* bits, int n);
int SumtDex(const SumtNode* p);

}  // namespace qv
