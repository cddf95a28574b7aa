// The parts of the comparetree command: its output files, the report of the
// splits of both files and the distances between their trees.
#pragma once

#include "include/qv_types.h"
#include "summary/state.h"

#include <cstdio>
#include <vector>

namespace qv {

// Creates the output name followed by ".parts" and ".dists", each with its
// ID line. ERROR when a file cannot be created.
int OpenComptFiles();
void CloseComptFiles();

// The explanation, the list of taxa and the split list of both files (on
// the screen and in ".parts"). ERROR after a message.
int PrintComptreeSplits();
// The 40 x 80 plot of the split frequencies of file 1 against file 2.
void PrintBivariatePlot();

// The distances between the i-th kept trees of the two files.
struct TreeDistances {
    std::vector<QvlFlt> rf, bl, scaledBl;
};
// Compares the first m kept trees of both files, writing ".dists".
void CompareTreePairs(int m, bool withLengths, TreeDistances* d);
// The rough plots of the distances against x = burnin + i.
void PrintDistancePlots(const TreeDistances& d, bool withLengths, int burnin);
// The plot of one series of distances, with the y range from its smallest
// to its largest value.
void PrintDistancePlot(const std::vector<QvlFlt>& y, int burnin);
// The mean distances over 1000 random pairs of the first m trees of each
// file, drawn with the seed given.
void PrintMeanDistances(int m, bool withLengths, int seed);

}  // namespace qv
