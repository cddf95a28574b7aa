// The progress line and the end-of-run reports of the chain loop.
#include "mcmc/chain_report.h"

#include "base/print.h"
#include "base/settings.h"
#include "run/chain_params.h"
#include "run/chain_state.h"
#include "run/run_state.h"
#include "moves/move_list.h"
#include "mcmc/diagnostics.h"
#include "mcmc/swaps.h"

#include <cmath>
#include <cstdio>

namespace qv {

namespace {

// The separator "* " between the chains of two runs on a progress line.
bool EndsRun(int c) {
    const int n = chainParams.nChains;
    // Integer division of a chain id by the chains per run gives its run: with 4 chains, ids 3 and
    // 4 belong to runs 0 and 1, so a separator goes between them. The bound on c comes first
    // because it guards the read of chainId[c + 1].
    return c + 1 < numLocalChains && chainId[c] / n != chainId[c + 1] / n;
}

void PrintChainEntries() {
    const ChainParams& cp = chainParams;
    if (numLocalChains == 1) {
        QuorvelPrint("%1.3lf ", curLnL[0]);
        return;
    }
    // Counts printed entries, not chains: a heated chain passed over without printAll leaves it
    // unchanged. Once it equals printMax, the next chain prints the dots and moves it one further,
    // so the remaining chains print nothing.
    int k = 0;
    for (int c = 0; c < numLocalChains; c++) {
        if (k < cp.printMax) {
            if (cp.nChains == 1) {
                QuorvelPrint("%1.3lf ", curLnL[c]);
                k++;
            } else if (chainId[c] % cp.nChains == 0) {
                // An id with remainder 0 marks the cold chain at whatever position c it sits.
                // Without printAll the second bracket gives that position within the run: with 4
                // chains, id 4 held at c = 6 prints [3].
                if (cp.printAll == 1)
                    QuorvelPrint("[%1.3lf] ", curLnL[c]);
                else
                    QuorvelPrint("[%1.3lf][%d] .. ", curLnL[c], c % cp.nChains + 1);
                k++;
            } else if (cp.printAll == 1) {
                QuorvelPrint("(%1.3lf) ", curLnL[c]);
                k++;
            }
            if (EndsRun(c) && k < cp.printMax - 1) QuorvelPrint("* ");
        } else if (k == cp.printMax) {
            QuorvelPrint(".. ");
            k++;
        }
    }
}

void PrintTiming(const RunTimes& times) {
    // Wall time. The chain loop moves startingT forward by the time spent on the extension
    // question, so waiting for an answer is not included.
    const double e = std::difftime(times.endingT, times.startingT);
    if (e >= 2.0)
        QuorvelPrint("%s   Analysis completed in %.0f seconds\n", spacer, e);
    else if (e >= 1.0)
        QuorvelPrint("%s   Analysis completed in 1 second\n", spacer);
    else
        QuorvelPrint("%s   Analysis completed in less than 1 second\n", spacer);
    QuorvelPrint("%s   Analysis used %1.2f seconds of CPU time\n", spacer, times.cpuSeconds);
}

// Reads maxLnL0, which ProposeMove raises only for the chain holding the cold id of a run; a
// better state seen by a heated chain does not show here.
void PrintBestLikelihoods() {
    const ChainParams& cp = chainParams;
    if (cp.nRuns == 1) {
        if (cp.nChains == 1)
            QuorvelPrint("%s   Likelihood of best state was %1.2lf\n", spacer, maxLnL0[0]);
        else
            QuorvelPrint("%s   Likelihood of best state for \"cold\" chain was %1.2lf\n", spacer, maxLnL0[0]);
        return;
    }
    for (int r = 0; r < cp.nRuns; r++) {
        if (cp.nChains == 1)
            QuorvelPrint("%s   Likelihood of best state for run %d was %1.2lf\n", spacer, r + 1, maxLnL0[r]);
        else
            QuorvelPrint("%s   Likelihood of best state for \"cold\" chain of run %d was %1.2lf\n", spacer, r + 1,
                         maxLnL0[r]);
    }
}

// The header of the acceptance table of counter index i; false when the
// index gets no table (a heated chain without allChains).
bool PrintAcceptanceHeader(int i) {
    const ChainParams& cp = chainParams;
    // The counter index runs through the heats of run 0, then those of run 1, and so on: with 4
    // chains, index 6 is run 1, heat 2, printed as chain 3 of run 2. With a single chain per run
    // heat is 0 for each index, so that case must be tested before the cold one.
    const int run = i / cp.nChains;
    const int heat = i % cp.nChains;
    if (cp.nChains == 1) {
        if (cp.nRuns == 1)
            QuorvelPrint("%s   Acceptance rates for the moves:\n", spacer);
        else
            QuorvelPrint("%s   Acceptance rates for the moves in run %d:\n", spacer, i + 1);
    } else if (heat == 0) {
        if (cp.nRuns == 1)
            QuorvelPrint("%s   Acceptance rates for the moves in the \"cold\" chain:\n", spacer);
        else
            QuorvelPrint("%s   Acceptance rates for the moves in the \"cold\" chain of run %d:\n", spacer, run + 1);
    } else if (cp.allChains == 1) {
        if (cp.nRuns == 1)
            QuorvelPrint("%s   Acceptance rates for the moves in chain %d (heated):\n", spacer, i + 1);
        else
            QuorvelPrint("%s   Acceptance rates for the moves in chain %d of run %d (heated):\n", spacer, heat + 1,
                         run + 1);
    } else {
        return false;
    }
    return true;
}

// The counters are indexed by chain id, as ProposeMove fills them, so a table describes one heat
// of one run and not one chain slot, whose id may change through swaps.
void PrintAcceptanceRates() {
    const int n = chainParams.nRuns * chainParams.nChains;
    for (int i = 0; i < n; i++) {
        if (!PrintAcceptanceHeader(i)) continue;
        QuorvelPrint("%s      With prob.  Chain accepted changes to\n", spacer);
        for (int m = 0; m < numMoves; m++) {
            const Move& mv = moves[m];
            // A move that was not drawn at this heat has no rate, and the test keeps the division
            // below from a zero count. Aborted proposals count as tried, so they lower the rate:
            // 25 accepted of 200 tried prints 12.50 %.
            if (mv.nTried[i] == 0)
                QuorvelPrint("%s      not tried   param. %d %s\n", spacer, mv.parm->index + 1, mv.name);
            else
                QuorvelPrint("%s       %6.2f %%   param. %d %s\n", spacer,
                             100.0 * mv.nAccepted[i] / static_cast<QvlFlt>(mv.nTried[i]), mv.parm->index + 1, mv.name);
        }
    }
}

void PrintConvergenceWarning(QvlFlt m) {
    QuorvelPrint("\n");
    QuorvelPrint("%s   ************************* WARNING!! ************************************  \n", spacer);
    QuorvelPrint("%s   Quorvel suspects that your runs have not converged because the tree       \n", spacer);
    QuorvelPrint("%s   samples are very different (average standard deviation of split frequen-  \n", spacer);
    QuorvelPrint("%s   cies larger than 0.10 (%s)). Quorvel suggests that you run the ana-   \n", spacer,
                 SplitStatText(m, "%1.2lf").c_str());
    QuorvelPrint("%s   lysis longer or try to improve the MCMC sampling efficiency by fine-      \n", spacer);
    QuorvelPrint("%s   tuning MCMC proposal or heating parameters.                               \n", spacer);
}

}  // namespace

void PrintToScreen(int curGen, std::time_t endingT, std::time_t startingT) {
    if (curGen == 1) {
        QuorvelPrint("\n");
        QuorvelPrint("%s   Chain results:\n\n", spacer);
    }
    QuorvelPrint("%s   %5d -- ", spacer, curGen);
    PrintChainEntries();
    if (curGen > 1) {
        const double elapsed = std::difftime(endingT, startingT);
        // Mean time per generation so far, times the generations left: 50 seconds at generation
        // 1000 of 10000 gives 450 seconds, printed as 0:07:30. The division is done in double, so
        // short times per generation are not lost; the cast then drops the fraction of a second.
        const int s = static_cast<int>(elapsed / curGen * (chainParams.ngen - curGen));
        QuorvelPrint("-- %d:%.2d:%.2d", s / 3600, (s % 3600) / 60, s % 60);
    }
    QuorvelPrint("\n");
    std::fflush(stdout);
}

// Must run before FreeChainMemory, which releases the likelihoods and move counters read here. A
// failing swap report ends the summary before the convergence warning.
int PrintRunSummary(const RunTimes& times, QvlFlt maxStdDev) {
    PrintTiming(times);
    PrintBestLikelihoods();
    PrintAcceptanceRates();
    if (PrintSwapInfo() == ERROR) {
        QuorvelPrint("%s   PrintSwapInfo failed\n", spacer);
        return ERROR;
    }
    // NaN compares false with 0.10, so it needs its own test; the warning then shows N/A in place
    // of a number.
    if (std::isnan(maxStdDev) || maxStdDev > 0.10) PrintConvergenceWarning(maxStdDev);
    return NO_ERROR;
}

}  // namespace qv
