// The settings records of the summary commands sumt, sump, comparetree and plot.
#pragma once

#include <string>

namespace qv {

struct SumtParams {
    std::string fileName;  // base name of the tree files
    int burnin;            // trees skipped at the start of each file
    std::string conType;   // "Halfcompat" (majority rule) or "Allcompat"
    int calcTrprobs;       // 1: compute tree probabilities and write ".trprobs"
    int showTreeProbs;     // 1: draw every distinct topology
    double displayGeq;     // smallest split frequency listed
    int printBrlens;       // 1: write the ".brlens" file
    double brlensGeq;      // smallest split frequency in the ".brlens" file
    int numRuns;           // runs (files) per tree number
    int numTrees;          // tree numbers per run
    int orderTaxa;         // 1: order the consensus tree's subtrees
};

struct SumpParams {
    std::string fileName;    // base name of the parameter files
    int burnin;              // sample lines skipped at the start of each last block
    int plot;                // print the plots
    int table;               // print the parameter tables
    int margLike;            // print the marginal likelihood estimates
    int printToFile;         // copy the report to outputName
    std::string outputName;  // report file
    int numRuns;             // number of runs, hence of files
    int allRuns;             // also per-run plots and tables (kept across resets)
};

struct ComptreeParams {
    std::string fileName1;   // first tree file
    std::string fileName2;   // second tree file
    std::string outputName;  // base name of the output files
    int burnin;              // trees skipped at the start of each last block
};

struct PlotParams {
    std::string fileName;   // the parameter file, with its suffix
    std::string parameter;  // the column name to match
    std::string match;      // "Perfect", "Consistentwith" or "All"
    int burnin;             // sample lines skipped at the start of the last block
};

extern SumtParams sumtParams;
extern SumpParams sumpParams;
extern ComptreeParams comptreeParams;
extern PlotParams plotParams;

// Gives the four records their reset defaults. sumpParams.allRuns keeps its
// value (0 at program start).
void SetSummaryDefaults();

// The default input files of sumt, sump, comparetree and plot: the files of
// the analysis named stem with nRuns runs.
void SetSummaryFileNames(const std::string& stem, int nRuns);

}  // namespace qv
