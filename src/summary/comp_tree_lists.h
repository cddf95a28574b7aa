// The trees of the two files that comparetree compares: for every kept tree
// of a file, in reading order, its split ids, their branch lengths and their
// number, and the distances between two such trees.
#pragma once

#include "include/qv_types.h"

#include <vector>

namespace qv {

// The kept trees of one file. Tree t holds count[t] entries at
// t x slotSize in ids and lengths.
struct CompTreeList {
    std::vector<int> ids;
    std::vector<double> lengths;
    std::vector<int> count;
    int slotSize = 0;   // 2 x numTaxa
    int found = 0;      // trees stored (numFullCompTreesFound)
    int allocated = 0;  // capacity in trees (numFullCompTreesAllocated)
    int rooted = 0;     // rooted trees among those stored

    const int* IdsOf(int t) const { return ids.data() + static_cast<std::size_t>(t) * slotSize; }
    const double* LengthsOf(int t) const { return lengths.data() + static_cast<std::size_t>(t) * slotSize; }
};

// The lists of file 1 (index 0) and file 2 (index 1).
extern CompTreeList compTreeLists[2];

// Creates both lists with room for 1000 trees of n taxa each, and releases
// them. Called by AllocBits and FreeBits when comparing files.
int AllocCompTreeLists(int n);
void FreeCompTreeLists();

// Appends the current tree (treePartNums, treePartLengths, numTreeParts) to
// the list of file 0 or 1, counting it when it is rooted (isSumtTreeRooted).
// ERROR after a message.
int AddTreeToList(int file);
// Grows the list of a file by another 100 trees (the caller has raised its
// capacity by 500). ERROR after a message, with the split bookkeeping freed.
int RealloateFullCompTrees(int file);

// The distances between tree A (nA split ids and lengths) and tree B (nB).
// rf counts the splits in one tree and not in the other; with lengths (1)
// bl sums the length differences of all splits, a split missing from a tree
// counting with length 0, and scaledBl does the same with each length
// divided by its tree's total length.
void CalculateTreeToTreeDistance(const int* idsA, const int* idsB, const double* lengthsA, const double* lengthsB,
                                 int nA, int nB, int hasLengths, QvlFlt* rf, QvlFlt* bl, QvlFlt* scaledBl);

}  // namespace qv
