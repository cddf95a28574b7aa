// Reset defaults of the settings of sumt, sump, comparetree and plot.
#include "summary/summary_params.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(SummaryDefaults, SumtSettings) {
    // The values set here differ from the defaults expected below, so a field that the reset skips
    // keeps its old value and fails its check.
    sumtParams = SumtParams{"x", 9, "Allcompat", 0, 1, 0.9, 1, 0.9, 9, 9, 0};
    SetSummaryDefaults();
    EXPECT_EQ(sumtParams.fileName, "temp.t");
    EXPECT_EQ(sumtParams.burnin, 0);
    EXPECT_EQ(sumtParams.conType, "Halfcompat");
    EXPECT_EQ(sumtParams.calcTrprobs, 1);
    EXPECT_EQ(sumtParams.showTreeProbs, 0);
    EXPECT_DOUBLE_EQ(sumtParams.displayGeq, 0.05);
    EXPECT_EQ(sumtParams.printBrlens, 0);
    EXPECT_DOUBLE_EQ(sumtParams.brlensGeq, 0.2);
    EXPECT_EQ(sumtParams.numRuns, 2);
    EXPECT_EQ(sumtParams.numTrees, 1);
    EXPECT_EQ(sumtParams.orderTaxa, 1);
}

TEST(SummaryDefaults, SumpSettings) {
    // The three section switches start at 0 and printing to file at 1, the opposite of their
    // defaults. The last value is allRuns, which is not checked here because the reset leaves it
    // alone.
    sumpParams = SumpParams{"x", 9, 0, 0, 0, 1, "y", 9, 0};
    SetSummaryDefaults();
    EXPECT_EQ(sumpParams.fileName, "temp.p");
    EXPECT_EQ(sumpParams.burnin, 0);
    EXPECT_EQ(sumpParams.plot, 1);
    EXPECT_EQ(sumpParams.table, 1);
    EXPECT_EQ(sumpParams.margLike, 1);
    EXPECT_EQ(sumpParams.printToFile, 0);
    EXPECT_EQ(sumpParams.outputName, "temp.p.stat");
    EXPECT_EQ(sumpParams.numRuns, 2);
}

// Both values are tried, since one alone could not tell a kept setting from a default that happens
// to equal it. Ending on 0 also leaves the switch off for later tests.
TEST(SummaryDefaults, SumpAllrunsSurvivesTheReset) {
    sumpParams.allRuns = 1;
    SetSummaryDefaults();
    EXPECT_EQ(sumpParams.allRuns, 1);
    sumpParams.allRuns = 0;
    SetSummaryDefaults();
    EXPECT_EQ(sumpParams.allRuns, 0);
}

TEST(SummaryDefaults, ComparetreeAndPlotSettings) {
    // Both tree file names are filled in with different text, so the test shows that each of them
    // returns to the same default.
    comptreeParams = ComptreeParams{"a", "b", "c", 9};
    plotParams = PlotParams{"a", "b", "All", 9};
    SetSummaryDefaults();
    EXPECT_EQ(comptreeParams.fileName1, "temp.t");
    EXPECT_EQ(comptreeParams.fileName2, "temp.t");
    EXPECT_EQ(comptreeParams.outputName, "temp.comp");
    EXPECT_EQ(comptreeParams.burnin, 0);
    EXPECT_EQ(plotParams.fileName, "temp.p");
    EXPECT_EQ(plotParams.parameter, "lnL");
    EXPECT_EQ(plotParams.match, "Perfect");
    EXPECT_EQ(plotParams.burnin, 0);
}

}  // namespace
}  // namespace qv
