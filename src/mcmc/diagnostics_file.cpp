// The diagnostics file of a run (".mcmc"): a legend and a column line at
// generation 1, then one line per diagnosis with the acceptance rates of the
// moves, the swap rates and the split-frequency statistics.
#include "base/print.h"
#include "run/chain_params.h"
#include "run/chain_state.h"
#include "run/run_state.h"
#include "tree/run_trees.h"
#include "moves/move_list.h"
#include "mcmc/diagnostics.h"
#include "mcmc/output_files.h"

#include <cmath>
#include <string>

namespace qv {

namespace {

// The tree label of a StdDev column: "s" or "s_<t>".
std::string TreeTag(int t) { return numTrees == 1 ? std::string("s") : FormatString("s_%d", t + 1); }

// Each field brings its own leading tab, so callers append it straight to the line. A zero
// denominator still yields a field, which keeps later columns in place. The cast avoids integer
// division: 3 of 12 gives 0.250000, not 0.
std::string Rate(int numerator, int denominator) {
    return denominator == 0 ? std::string("\tN/A")
                            : FormatString("\t%.6f", static_cast<QvlFlt>(numerator) / denominator);
}

// The swap and StdDev entries appear under the same conditions as their columns in PrintColumns; a
// new kind of column needs a change in both. The numbers in the entries are examples, not the
// settings of the run.
void PrintLegend(FILE* fp) {
    const ChainParams& cp = chainParams;
    QuorvelPrintf(fp, "[LEGEND:\n");
    QuorvelPrintf(fp, "   Gen               --  Generation\n");
    if (cp.allChains == 1)
        QuorvelPrintf(
            fp, "   <name>(1){2.3}    --  Acceptance rate of move <name> changing parameter 1 in run 2, chain 3\n");
    else
        QuorvelPrintf(fp, "   <name>(1){2}      --  Acceptance rate of move <name> changing parameter 1 in run 2\n");
    if (cp.nChains > 1) {
        if (cp.nRuns > 1)
            QuorvelPrintf(fp, "   Swap(1-2){3}      --  Acceptance rate of swaps between chains 1 and 2 in run 3\n");
        else
            QuorvelPrintf(fp, "   Swap(1-2)         --  Acceptance rate of swaps between chains 1 and 2\n");
    }
    if (cp.nRuns > 1) {
        if (numTrees == 1)
            QuorvelPrintf(fp, "   StdDev(s)         --  Average standard deviation of split frequencies\n");
        else
            QuorvelPrintf(fp, "   StdDev(s_1)       --  Average standard deviation of split frequencies for tree 1\n");
    }
    QuorvelPrintf(fp, "]\n\n");
}

// The loops must nest in the same order and under the same conditions as those of PrintValues, or
// the headings stand over the wrong numbers. For 2 runs of 4 chains, 10 moves, one tree and
// neither allChains nor allComps, each run takes 10 move and 6 swap columns, which makes 34 with
// Gen and StdDev.
void PrintColumns(FILE* fp) {
    const ChainParams& cp = chainParams;
    std::string line = "Gen";
    for (int r = 1; r <= cp.nRuns; r++) {
        if (cp.allChains == 1) {
            for (int h = 1; h <= cp.nChains; h++)
                for (int i = 0; i < numMoves; i++)
                    line += FormatString("\t%s(%d){%d.%d}", moves[i].shortName, moves[i].parm->index + 1, r, h);
        } else {
            for (int i = 0; i < numMoves; i++)
                line += cp.nRuns == 1 ? FormatString("\t%s(%d)", moves[i].shortName, moves[i].parm->index + 1)
                                      : FormatString("\t%s(%d){%d}", moves[i].shortName, moves[i].parm->index + 1, r);
        }
        if (cp.nChains > 1)
            for (int j = 1; j <= cp.nChains; j++)
                for (int k = j + 1; k <= cp.nChains; k++)
                    line += cp.nRuns == 1 ? FormatString("\tSwap(%d-%d)", j, k)
                                          : FormatString("\tSwap(%d-%d){%d}", j, k, r);
    }
    if (cp.nRuns > 1) {
        for (int t = 0; t < numTrees; t++) {
            line += FormatString("\tStdDev(%s)", TreeTag(t).c_str());
            if (cp.allComps == 1)
                for (int j = 1; j <= cp.nRuns; j++)
                    for (int k = j + 1; k <= cp.nRuns; k++)
                        line += FormatString("\tStdDev(%s)[%d-%d]", TreeTag(t).c_str(), j, k);
        }
    }
    // The line goes through a %s format, so a percent sign in a move name is not read as a
    // conversion.
    QuorvelPrintf(fp, "%s\n", line.c_str());
}

void PrintValues(FILE* fp, int curGen) {
    const ChainParams& cp = chainParams;
    std::string line = FormatString("%d", curGen);
    for (int r = 0; r < cp.nRuns; r++) {
        // Without allChains only heat 0, the cold chain, is written. The id below is the index
        // ProposeMove counts under: with 4 chains, the cold chain of the second run has id 4.
        const int heats = cp.allChains == 1 ? cp.nChains : 1;
        for (int h = 0; h < heats; h++) {
            const int id = r * cp.nChains + h;
            for (int i = 0; i < numMoves; i++) line += Rate(moves[i].nAccepted[id], moves[i].nTried[id]);
        }
        // One square table per run holds both counts of a pair: the entry above the diagonal is
        // the numerator of the rate and its mirror image below is the denominator.
        if (cp.nChains > 1)
            for (int j = 0; j < cp.nChains; j++)
                for (int k = j + 1; k < cp.nChains; k++) line += Rate(swapInfo[r][j][k], swapInfo[r][k][j]);
    }
    if (cp.nRuns > 1) {
        // With an absolute burn-in no sample enters the split counters before it has passed, so
        // the statistics mean nothing until then. The columns are still filled, with N/A, to keep
        // the count of fields equal to that of the column line.
        const bool counted = cp.relBurnin == 1 || PastAbsoluteBurnin(curGen);
        for (int t = 0; t < numTrees; t++) {
            const PartFreqStats* s = cp.stat != nullptr ? &cp.stat[t] : nullptr;
            // Tested before s is read, since cp.stat may be null. The pair table has its own null
            // test below, and a NaN average also comes out as N/A through SplitStatText.
            const bool has = counted && s != nullptr;
            line += "\t" + (has ? SplitStatText(s->avgStdDev, "%.6f") : std::string("N/A"));
            if (cp.allComps == 1)
                for (int j = 0; j < cp.nRuns; j++)
                    for (int k = j + 1; k < cp.nRuns; k++)
                        line += "\t" + (has && s->pair != nullptr ? SplitStatText(PairAverage(*s, j, k), "%.6f")
                                                                  : std::string("N/A"));
        }
    }
    QuorvelPrintf(fp, "%s\n", line.c_str());
}

}  // namespace

int PrintMCMCDiagnosticsToFile(int curGen) {
    // Having no diagnostics file open is not an error. Generation 1 writes only the legend and the
    // column line, so its rates are not recorded, and it has to be the first call for a new file.
    if (fpMcmc == nullptr) return NO_ERROR;
    if (curGen == 1) {
        PrintLegend(fpMcmc);
        PrintColumns(fpMcmc);
    } else {
        PrintValues(fpMcmc, curGen);
    }
    // Pushes each line out at once, so the file can be followed during a run and keeps its lines
    // if the program ends abruptly.
    std::fflush(fpMcmc);
    return NO_ERROR;
}

}  // namespace qv
