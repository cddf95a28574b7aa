// The settings records of the summary commands and their reset defaults.
#include "summary/summary_params.h"

namespace qv {

// Fills the settings records that the summary commands read, first with fixed defaults and later,
// through SetSummaryFileNames, with names derived from an analysis. The second function touches
// file names only, so burn-in, run counts and switches keep their values.
void SetSummaryDefaults() {
    sumtParams.fileName = "temp.t";
    sumtParams.burnin = 0;
    sumtParams.conType = "Halfcompat";
    sumtParams.calcTrprobs = 1;
    sumtParams.showTreeProbs = 0;
    sumtParams.displayGeq = 0.05;
    sumtParams.printBrlens = 0;
    sumtParams.brlensGeq = 0.2;
    sumtParams.numRuns = 2;
    sumtParams.numTrees = 1;
    sumtParams.orderTaxa = 1;

    sumpParams.fileName = "temp.p";
    sumpParams.burnin = 0;
    sumpParams.plot = 1;
    sumpParams.table = 1;
    sumpParams.margLike = 1;
    sumpParams.printToFile = 0;
    // Follows the same rule as SetSummaryFileNames, the input name plus ".stat".
    sumpParams.outputName = "temp.p.stat";
    sumpParams.numRuns = 2;

    comptreeParams.fileName1 = "temp.t";
    comptreeParams.fileName2 = "temp.t";
    comptreeParams.outputName = "temp.comp";
    comptreeParams.burnin = 0;

    plotParams.fileName = "temp.p";
    plotParams.parameter = "lnL";
    plotParams.match = "Perfect";
    plotParams.burnin = 0;
}

void SetSummaryFileNames(const std::string& stem, int nRuns) {
    const bool severalRuns = nRuns > 1;
    // sumt and sump keep the bare stem because they take a base name and a run count; sump adds
    // the run number and suffix when it opens its files.
    sumtParams.fileName = stem;
    sumpParams.fileName = stem;
    sumpParams.outputName = stem + ".stat";
    // These commands need a complete file name, so run 1 stands for the analysis: stem "a" gives
    // "a.run1.t" with 2 runs and "a.t" with 1.
    comptreeParams.fileName1 = stem + (severalRuns ? ".run1.t" : ".t");
    comptreeParams.fileName2 = comptreeParams.fileName1;
    plotParams.fileName = stem + (severalRuns ? ".run1.p" : ".p");
}

}  // namespace qv
