// The parts of the sumt command: reading the tree files of every run of a
// tree number, the split table with its ".parts" file, the branch-length
// file, and the output files of a tree number.
#pragma once

#include "summary/state.h"

#include <cstdio>
#include <string>
#include <vector>

namespace qv {

// What sumt learns while it reads the files of a tree number.
struct SumtRead {
    int treeNo = 0;            // tree number, from 0
    std::string stem;          // the file name, with ".tree%d" for several trees
    FILE* treeFile = nullptr;  // the tree file being read
    int lineTerm = 0;          // line termination of the very first file
    int firstBrlensDef = 0;    // branch lengths in the first file of the tree number
    int firstTreeCount = 0;    // trees in the last block of that file
    int perFileSampled = 0;    // trees kept after burn-in in each file
    int totalSampled = 0;      // trees kept after burn-in in all files
    // The pruned and absent taxa of the first file of the first tree number,
    // which every later file must match (several runs only).
    std::vector<int> firstPruned;
    std::vector<int> firstAbsent;
};

// The last trees block of a tree file, as the first pass finds it.
struct TreeBlock {
    int start = 0;      // line (from 0) that opens the block
    int end = 0;        // line that ends it
    int numBlocks = 0;  // trees blocks in the file
    int numTrees = 0;   // trees in the last block
    bool unterminatedBlock = false;
    bool unterminatedComment = false;
    bool formatError = false;
    bool lastTreeBrlens = false;  // the last tree line has a ":" before its first ","
};

// The base name of the files of tree number treeNo (from 0).
std::string SumtStem(int treeNo);
// The tree file of run (from 0) of a stem.
std::string SumtTreeFileName(const std::string& stem, int run);

// Reads the files of every run of the tree number s.treeNo into the split
// bookkeeping. ERROR after a message.
int ReadSumtTreeFiles(SumtRead& s);
// Opens the tree file of a run (binary first, for its line termination,
// which report prints or which must equal s.lineTerm) and leaves it open
// in s.treeFile. ERROR after a message.
int OpenSumtTreeFile(SumtRead& s, int run, bool report);
// The first pass over a tree file: finds its last trees block and sets
// sumtBrlensDef and numTreesInLastBlock.
void FindLastTreeBlock(FILE* fp, TreeBlock* block);
// The checks of a scanned block that every tree file must pass, in their
// order (burnin: the trees the command skips). ERROR after a message.
int CheckTreeBlock(const TreeBlock& block, const std::string& name, int burnin);
// "Found one tree block ..." or "Found %d tree blocks ..." for a file.
void ReportTreeBlocks(const TreeBlock& block, const std::string& name);
// The lists of the taxa absent from the trees and of those pruned from them.
int PrintAbsentAndPruned();
// Rewinds the file and replays the lines of the block through the parser
// with the translate table cleared. ERROR when a line fails.
int ReplayTreeBlock(FILE* fp, const TreeBlock& block, int run);
// The progress scale of a reading pass, and the end of its line.
void PrintProgressScale();
void FinishProgressLine();

// The explanation and the list of included taxa (first tree number only),
// the split table on the screen and the ".parts" file.
int PrintSumtExplanation();
int PrintSplitTable(const SumtRead& s);
// "   %4d -- name" for each taxon the summary includes, numbered from 1.
int PrintSummaryTaxa();

// Creates ".parts", ".con" and (with Calctrprobs) ".trprobs" with their
// first lines.
int OpenSumtFiles(int treeNo);
// Creates ".brlens" with its ID line and header.
int OpenBrlensFile(int treeNo);
// Rereads the tree files of the tree number and writes one line of branch
// lengths per sampled tree.
int BrlensVals(int treeNo, SumtRead& s);

// The ID line of a summary file.
void PrintIdLine(FILE* fp);
// Closes the output files.
void CloseSumtFiles();

}  // namespace qv
