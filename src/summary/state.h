// Summary state: the mutable globals of the layer, declared here (or, where a
// module header defines their type or size, beside it) and defined in
// state.cpp with their initial values; ResetSummaryState() puts them all back.
#pragma once

#include "include/mem_allocs.h"
#include "include/qv_types.h"
#include "tree/newick_builder.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace qv {

// comparetree
// The ".parts" and ".dists" files of comparetree.
extern FILE* fpCompParts;
extern FILE* fpCompDists;

// consensus
// The outgroup alone, all included taxa but the outgroup, and all included
// taxa, as bit sets of taxonLongsNeeded words.
extern int* outgroupPartition;
extern int* ingroupPartition;
extern int* allTaxaPartition;

// sample_files
// The sample matrix. With R runs, N rows per run and C columns, the value of
// run r, row i, column j is parameterValues[(r * N + i) * C + j].
extern QvlFlt* parameterValues;
extern int numRows;     // N: sample rows per run after burn-in
extern int numColumns;  // C: values in every row
// Column names as a name list (each followed by "|"), built by GetHeaders.
extern char* headerNames;
// The names of headerNames, fetched once after GetHeaders (name j is the
// name of column j).
extern std::vector<std::string> headerNameList;

// splits
extern int isSumtTreeRooted;
extern int taxonLongsNeeded;
extern int* taxonMask;  // bits 0 .. numTaxa - 1
// The current tree: the bit set of every node (at index x taxonLongsNeeded)
// and its split ids with their branch lengths, sorted by id, largest first.
extern int* treeBits;
extern int* treePartNums;
extern double* treePartLengths;
extern int numTreeParts;
// The split table, parallel arrays indexed by split id.
extern int* treePartsFound;        // numPartsAllocated bit sets
extern int* numFoundOfThisPart;    // trees that contain the split
extern int* numFoundOfThisPart1;   // trees of the first file with it (comparing files)
extern int* numFoundOfThisPart2;   // trees of the second file with it (comparing files)
extern int** numFoundInRunOfPart;  // per run (sumt Nruns above 1)
extern int numRunsCounted;         // runs of numFoundInRunOfPart (0 when none)
extern double* aBrlens;            // running mean of the branch length
extern double* sBrlens;            // running sum of squared deviations
extern double* aWithinBrlens;      // running mean within the run being read
extern double* sWithinBrlens;      // within-run squared deviations, pooled
extern double* sumB;               // sum over runs of the run means
extern double* sumsqB;             // sum over runs of the squared run means
extern int* partOrigOrder;         // after SortParts: first-seen id -> sorted id
extern int numTreePartsFound;
extern int numPartsAllocated;
// The topology table: for topology t its split ids (first-seen numbering) at
// t x 2 x numTaxa, their number and the trees that have the topology.
extern int* fullTreePartIds;
extern int* numPartsOfFullTree;
extern int* numOfThisFullTree;
extern int numFullTreesFound;
extern int numFullTreesAllocated;
// Taxon bookkeeping: taxa that occur in the summarised trees, taxa pruned
// from them (deleted ones) and taxa absent from them.
extern int* sumTaxaFound;
extern int* prunedTaxa;
extern int* absentTaxa;
extern int numIncludedTaxa;
// Settings of a summary that the counting reads: the run of the file being
// read, whether the files carry branch lengths, and the branch-length pass
// (printingBrlens) with the values of its listed splits (brlens, numBrlens).
extern int runIndex;
// Comparing two tree files: set during comparetree, with fileNum 0 while the
// first file is read and 1 for the second.
extern int comparingFiles;
extern int fileNum;
extern int sumtBrlensDef;
extern int printingBrlens;
extern double* brlens;
extern int numBrlens;

// sumt
// The output files of the tree number being summarised.
extern FILE* fpParts;
extern FILE* fpCon;
extern FILE* fpTrees;

// tree_file_reader
// Replay state, set by the caller before the lines are fed.
extern int numTreesInLastBlock;  // trees in the block, for the progress line
// Translate table: completed pairs, what is due next (0 a label, 1 a
// taxon name); the labels are in transTo and the names in transFrom.
extern int numTranslates;
extern int whichTranslate;
// Tree builder state: the nodes of the description being read (placed in
// sumtNodes, at the same positions, when the tree is complete), its taxa,
// and whether the next number is a branch length.
extern NewickBuilder sumtBuilder;
extern int numSumtTaxa;
extern int foundSumtColon;
// Counters of the file being read (reset by the caller per file) and the
// progress characters printed so far.
extern int numSumtTrees;
extern int numSumTreesSampled;
// Comparing files: trees seen and kept per file (reset by the caller).
extern int numCompTrees[2];
extern int numCompTreesSampled[2];
extern int numAsterices;
// The branch-length file of the branch-length pass.
extern FILE* fpBrlens;

// Every global above back at its initial value.
void ResetSummaryState();

}  // namespace qv
