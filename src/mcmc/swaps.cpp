// Exchanging heats between the chains of a run, and the swap report.
#include "mcmc/swaps.h"

#include "include/model_settings.h"
#include "base/print.h"
#include "base/settings.h"
#include "numerics/random.h"
#include "interpreter/data.h"
#include "run/chain_params.h"
#include "run/chain_state.h"
#include "run/model_info.h"
#include "run/run_state.h"
#include "likelihood/loglike.h"
#include "likelihood/pars_like.h"
#include "mcmc/triangle_table.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace qv {

namespace {

// Reweighted characters are used when the two percents exceed this.
constexpr QvlFlt kReweightThreshold = 1.0e-5;

bool IsReweighting() { return chainParams.reweight[0] + chainParams.reweight[1] > kReweightThreshold; }

// The chain of run `run` that holds heat index h.
int ChainWithHeat(int run, int h) {
    const int n = chainParams.nChains;
    for (int c = run * n; c < (run + 1) * n; c++)
        if (chainId[c] % n == h) return c;
    return run * n + h;
}

// The log likelihood of chain c's current state under the character
// weights of heat index h, from the stored conditional likelihoods; each
// division's share goes to perDivision.
QvlFlt ReweightedLnL(int c, int h, std::vector<QvlFlt>& perDivision) {
    QvlFlt sum = 0.0;
    perDivision.assign(static_cast<std::size_t>(numCurrentDivisions), 0.0);
    for (int d = 0; d < numCurrentDivisions; d++) {
        const ModelSettings& m = modelSettings[d];
        Tree* t = DivisionTree(d, c);
        if (m.Likelihood == nullptr || t == nullptr) continue;
        QvlFlt lnL = 0.0;
        // The autocorrelated gamma model counts every character once,
        // whatever the weights: its divisions keep their values. The
        // parsimony model keeps its length by differences under the chain's
        // own weights, so its slot cannot score other weights: the kept sets
        // are scored in full instead.
        if (m.correlation != nullptr)
            lnL = m.lnLike[2 * c + state[c]];
        else if (m.parsModelId == 1)
            lnL = ParsLnLOfKeptSets(d, c, h, false);
        else
            m.Likelihood(t->root->left, d, c, &lnL, h);
        perDivision[static_cast<std::size_t>(d)] = lnL;
        sum += lnL;
    }
    return sum;
}

// After a reweighted swap the divisions' cached log likelihoods of chain c
// take the weights of its new heat, so that the divisions a later proposal
// does not touch add up to the same total as curLnL; so do the lengths a
// parsimony division keeps, which its next evaluation adjusts.
void StoreDivisionLnL(int c, const std::vector<QvlFlt>& perDivision) {
    const int copy = 2 * c + state[c];
    for (int d = 0; d < numCurrentDivisions; d++) {
        ModelSettings& m = modelSettings[d];
        m.lnLike[copy] = perDivision[static_cast<std::size_t>(d)];
        if (m.parsModelId == 1 && m.Likelihood != nullptr && DivisionTree(d, c) != nullptr)
            ParsLnLOfKeptSets(d, c, chainId[c] % chainParams.nChains, true);
    }
}

void PrintSwapTable(int run) {
    const int n = chainParams.nChains;
    int** info = swapInfo[run];
    int maxAttempts = 0;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < i; j++) maxAttempts = std::max(maxAttempts, info[i][j]);
    const int w = std::max(4, Digits(maxAttempts));

    if (chainParams.nRuns == 1)
        QuorvelPrint("\n%s   Chain swap information:\n\n", spacer);
    else
        QuorvelPrint("\n%s   Chain swap information for run %d:\n\n", spacer, run + 1);
    PrintTableColumns(n, w);
    for (int i = 0; i < n; i++) {
        PrintTableRowStart(i);
        for (int j = 0; j < n; j++) {
            if (j > i)
                PrintTableCell(w, info[j][i] <= 0
                                      ? std::string(" N/A")
                                      : FormatString("%1.2lf", static_cast<QvlFlt>(info[i][j]) / info[j][i]));
            else if (j == i)
                PrintTableCell(w, "");
            else
                PrintTableCell(w, FormatString("%d", info[i][j]));
        }
        QuorvelPrint("\n");
    }
}

void PrintChainHeats() {
    const bool reweight = IsReweighting();
    QuorvelPrint("\n%s   Chain information:\n\n", spacer);
    QuorvelPrint("%s     ID -- Heat ", spacer);
    QuorvelPrint(reweight ? "%% Dn %% Up\n" : "\n");
    QuorvelPrint("%s    -----------", spacer);
    QuorvelPrint(reweight ? "----------\n" : "\n");
    for (int h = 0; h < chainParams.nChains; h++) {
        QuorvelPrint("%s   %4d -- %1.2lf ", spacer, h + 1, Temperature(h));
        if (reweight) {
            if (h == 0) {
                QuorvelPrint("  0%%   0%% (cold chain)\n");
            } else {
                const int dn = static_cast<int>(chainParams.reweight[0]);
                const int up = static_cast<int>(chainParams.reweight[1]);
                QuorvelPrint("%*c%d%% ", 3 - Digits(dn), ' ', dn);
                QuorvelPrint("%*c%d%% \n", 3 - Digits(up), ' ', up);
            }
        } else {
            QuorvelPrint(h == 0 ? " (cold chain)\n" : "\n");
        }
    }
    if (chainParams.userDefinedTemps == 0) {
        QuorvelPrint("\n%s   Heat = 1 / (1 + T * (ID - 1))\n", spacer);
        QuorvelPrint("%s      (where T = %1.2lf is the temperature and ID is the chain number)\n", spacer,
                     chainParams.temp);
    }
    if (reweight) QuorvelPrint("%s   Reweighting increment = %1.2lf\n", spacer, chainParams.reweight[2]);
}

}  // namespace

void GetChainIds() {
    for (int c = 0; c < numLocalChains; c++) chainId[c] = c;
}

int Flip01(int x) { return x == 0 ? 1 : 0; }

void GetSwappers(int* a, int* b, int run) {
    const int n = chainParams.nChains;
    if (chainParams.swapAdjacent == 1) {
        const int h = static_cast<int>((n - 1) * RandomNumber(&swapSeed));
        *a = ChainWithHeat(run, h);
        *b = ChainWithHeat(run, h + 1);
        return;
    }
    const int i = static_cast<int>(n * RandomNumber(&swapSeed));
    int j = i;
    while (j == i) j = static_cast<int>(n * RandomNumber(&swapSeed));
    *a = run * n + i;
    *b = run * n + j;
}

int AttemptSwap(int a, int b, int* seed) {
    const int n = chainParams.nChains;
    const bool reweight = IsReweighting();
    QvlFlt lnLa = 0.0;
    QvlFlt lnLb = 0.0;
    std::vector<QvlFlt> divA;
    std::vector<QvlFlt> divB;
    if (reweight) {
        lnLa = ReweightedLnL(a, chainId[b] % n, divA);
        lnLb = ReweightedLnL(b, chainId[a] % n, divB);
    }
    const QvlFlt ba = Temperature(chainId[a]);
    const QvlFlt bb = Temperature(chainId[b]);
    const QvlFlt pa = curLnL[a] + curLnPr[a];
    const QvlFlt pb = curLnL[b] + curLnPr[b];
    const QvlFlt lnR = reweight ? ((lnLa + curLnPr[a]) * bb + (lnLb + curLnPr[b]) * ba) - (ba * pa + bb * pb)
                                : (bb * pa + ba * pb) - (ba * pa + bb * pb);
    const bool success = RandomNumber(seed) < AcceptanceProbability(lnR);
    if (success) {
        std::swap(chainId[a], chainId[b]);
        if (reweight) {
            curLnL[a] = lnLa;
            curLnL[b] = lnLb;
            StoreDivisionLnL(a, divA);
            StoreDivisionLnL(b, divB);
        }
    }
    const int lo = std::min(a, b);
    const int hi = std::max(a, b);
    int** info = swapInfo[lo / n];
    info[hi % n][lo % n]++;
    if (success) info[lo % n][hi % n]++;
    return NO_ERROR;
}

void SwapCycle(int* seed) {
    const int n = chainParams.nChains;
    for (int r = 0; r < chainParams.nRuns; r++) {
        if (chainParams.swapDescendAll == 1) {
            for (int j = 0; j < n - 1; j++) {
                const int a = r * n + n - 1 - j;
                AttemptSwap(a, a - 1, seed);
            }
            continue;
        }
        for (int k = 0; k < chainParams.nSwaps; k++) {
            int a = 0;
            int b = 0;
            GetSwappers(&a, &b, r);
            AttemptSwap(a, b, seed);
        }
    }
}

int PrintSwapInfo() {
    if (chainParams.nChains == 1) return NO_ERROR;
    for (int r = 0; r < chainParams.nRuns; r++) PrintSwapTable(r);
    QuorvelPrint("\n%s   Upper diagonal: Proportion of successful state exchanges between chains\n", spacer);
    QuorvelPrint("%s   Lower diagonal: Number of attempted state exchanges between chains\n", spacer);
    PrintChainHeats();
    return NO_ERROR;
}

}  // namespace qv
