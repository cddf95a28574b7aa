// Heats, the swap test and its bookkeeping, the choice of swap pairs and
// the swap report.
#include "include/model_settings.h"
#include "include/param.h"
#include "numerics/random.h"
#include "interpreter/data.h"
#include "run/model_info.h"
#include "tree/run_trees.h"

#include "support/chain_test_support.h"

#include <cmath>
#include <limits>

namespace chaintest {
namespace {

using qv::chainId;
using qv::chainParams;

// Checks how chains exchange heats: the heat of an id, the acceptance probability, one swap
// attempt, whole swap cycles and the printed report. A chain keeps its slot and state; a
// successful swap exchanges entries of chainId, whose remainder by the chains per run selects the
// heat. Counts gather in swapInfo, one matrix per run, with attempts below the diagonal and
// successes above it. The later tests add reweighting, where a division's likelihood depends on
// the heat index, so a swap must also renew the cached values in lnLike and their sum in curLnL.
TEST(ChainHeats, DefaultAndUserHeats) {
    qvtest::ScopedValue chain(chainParams);
    chainParams.nChains = 4;
    chainParams.temp = 0.2;
    chainParams.userDefinedTemps = 0;
    EXPECT_DOUBLE_EQ(qv::Temperature(0), 1.0);
    EXPECT_DOUBLE_EQ(qv::Temperature(1), 1.0 / 1.2);
    // The heat is 1 / (1 + temp * index), here 1 / (1 + 0.2 * 3).
    EXPECT_DOUBLE_EQ(qv::Temperature(3), 1.0 / 1.6);
    // The heat index is the id modulo nChains: run 2's chain with id 9 has heat index 1.
    EXPECT_DOUBLE_EQ(qv::Temperature(9), 1.0 / 1.2);
    chainParams.userDefinedTemps = 1;
    chainParams.userTemps[0] = 1.0;
    chainParams.userTemps[1] = 0.8;
    chainParams.userTemps[2] = 0.6;
    chainParams.userTemps[3] = 1.0;
    EXPECT_DOUBLE_EQ(qv::Temperature(2), 0.6);
    // Id 7 has heat index 3 and so reads the last user heat; these need not fall with the index.
    EXPECT_DOUBLE_EQ(qv::Temperature(7), 1.0);
}

TEST(ChainHeats, AcceptanceProbabilityBounds) {
    EXPECT_DOUBLE_EQ(qv::AcceptanceProbability(-100.0), std::exp(-100.0));
    // The cutoff lies just below -100: that value is still exponentiated, anything smaller gives
    // exactly zero.
    EXPECT_EQ(qv::AcceptanceProbability(-100.0001), 0.0);
    EXPECT_EQ(qv::AcceptanceProbability(0.0), 1.0);
    EXPECT_EQ(qv::AcceptanceProbability(3.0), 1.0);
    EXPECT_DOUBLE_EQ(qv::AcceptanceProbability(-1.5), std::exp(-1.5));
    const double p = qv::AcceptanceProbability(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(p));
    EXPECT_FALSE(0.5 < p);  // a NaN probability rejects
    EXPECT_EQ(qv::Flip01(0), 1);
    EXPECT_EQ(qv::Flip01(1), 0);
}

using Swaps = ChainStateTest;

// The cold state at -1000 and the heated one at -1010 (two chains, temp
// 0.2): lnR = -10/6, and each seed's single draw decides.
TEST_F(Swaps, EachAttemptUsesOneDrawOfTheRunSeedAgainstExpLnR) {
    MakeChains(1, 2);
    chainParams.temp = 0.2;
    chainParams.userDefinedTemps = 0;
    chainParams.reweight[0] = chainParams.reweight[1] = 0.0;
    // The heats are 1 and 1/1.2, which differ by 1/6; times the gap of 10 in log likelihood this
    // gives -10/6, so p is about 0.19.
    const double p = std::exp(-10.0 / 6.0);
    int successes = 0;
    const int n = 3000;
    for (int s = 1; s <= n; s++) {
        // A successful swap leaves the ids exchanged, so they are reset before every attempt;
        // otherwise the next one would start from the opposite ratio and be accepted.
        chainId[0] = 0;
        chainId[1] = 1;
        qv::curLnL[0] = -1000.0;
        qv::curLnL[1] = -1010.0;
        int seed = 7919 * s;
        // The copy is advanced by one draw outside the swap, which predicts both the number used
        // and the seed left behind.
        int copy = seed;
        const double u = qv::RandomNumber(&copy);
        qv::AttemptSwap(0, 1, &seed);
        ASSERT_EQ(seed, copy) << "one draw per attempt";
        const bool swapped = chainId[0] == 1;
        ASSERT_EQ(swapped, u < p) << s;
        // A swap moves the heats, not the states.
        EXPECT_EQ(qv::curLnL[0], -1000.0);
        successes += swapped ? 1 : 0;
    }
    EXPECT_EQ(Attempts(0, 0, 1), n);
    EXPECT_EQ(Successes(0, 0, 1), successes);
    // The allowance is four standard errors of a proportion, about 0.029 for p near 0.19 and 3000
    // attempts.
    EXPECT_NEAR(static_cast<double>(successes) / n, p, 4.0 * std::sqrt(p * (1 - p) / n));
}

TEST_F(Swaps, EqualPosteriorsAlwaysSwapAndDescendingCycleGoesFromTheLastPair) {
    MakeChains(2, 4);
    chainParams.swapDescendAll = 1;
    chainParams.nSwaps = 5;  // not used in the descending mode
    // Equal values make the log ratio 0 and the probability 1, so the outcome does not depend on
    // the draws.
    for (int c = 0; c < qv::numLocalChains; c++) qv::curLnL[c] = -50.0;
    int seed = 12345;
    qv::SwapCycle(&seed);
    for (int r = 0; r < 2; r++) {
        SCOPED_TRACE(r);
        EXPECT_EQ(Attempts(r, 3, 2), 1);
        EXPECT_EQ(Attempts(r, 2, 1), 1);
        EXPECT_EQ(Attempts(r, 1, 0), 1);
        EXPECT_EQ(Attempts(r, 2, 0) + Attempts(r, 3, 0) + Attempts(r, 3, 1), 0);
        EXPECT_EQ(Successes(r, 3, 2) + Successes(r, 2, 1) + Successes(r, 1, 0), 3);
        // (3,2), then (2,1), then (1,0): the ids rotate, in that order only.
        const int expected[] = {3, 0, 1, 2};
        // The pairs are slots: ids 0 1 2 3 become 0 1 3 2, then 0 3 1 2, then 3 0 1 2. Going up
        // from (1,0) would give 1 2 3 0 instead, so the final ids prove the order.
        for (int k = 0; k < 4; k++) EXPECT_EQ(chainId[r * 4 + k], r * 4 + expected[k]) << k;
    }
}

TEST_F(Swaps, RandomCyclesMakeNSwapsAttemptsPerRunWithinTheRun) {
    MakeChains(3, 4);
    chainParams.swapDescendAll = 0;
    chainParams.swapAdjacent = 0;
    chainParams.nSwaps = 5;
    qv::swapSeed = 99;
    for (int c = 0; c < qv::numLocalChains; c++) qv::curLnL[c] = -10.0 * c;
    int seed = 4321;
    const int before = qv::swapSeed;
    qv::SwapCycle(&seed);
    // The pairs are drawn from the global swapSeed, not only from the seed passed in, so it must
    // have moved on.
    EXPECT_NE(qv::swapSeed, before);
    for (int r = 0; r < 3; r++) {
        int total = 0;
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < i; j++) total += qv::swapInfo[r][i][j];
        // Only the lower triangle was summed, which holds attempts whether or not they succeeded;
        // nSwaps counts for each run separately.
        EXPECT_EQ(total, 5) << r;
        // Heats stay within their run.
        for (int c = r * 4; c < r * 4 + 4; c++) EXPECT_EQ(chainId[c] / 4, r);
    }
}

TEST_F(Swaps, SwapPairsAreTwoChainsOfTheRunAndAdjacentModePicksNeighbouringHeats) {
    MakeChains(2, 5);
    qv::swapSeed = 2024;
    chainParams.swapAdjacent = 0;
    for (int k = 0; k < 500; k++) {
        int a = -1;
        int b = -1;
        qv::GetSwappers(&a, &b, 1);
        ASSERT_NE(a, b);
        // With five chains per run, run 1 owns slots 5 to 9.
        ASSERT_GE(std::min(a, b), 5);
        ASSERT_LE(std::max(a, b), 9);
    }
    // Shuffle the heats of run 1, then ask for adjacent pairs.
    const int ids[] = {8, 5, 9, 7, 6};
    // Slots 5 to 9 now have heat indices 3, 0, 4, 2 and 1, so neighbouring heats are mostly not
    // neighbouring slots. For heats 0 and 1 the pair must be slots 6 and 9.
    for (int k = 0; k < 5; k++) chainId[5 + k] = ids[k];
    chainParams.swapAdjacent = 1;
    bool sawTop = false;
    for (int k = 0; k < 500; k++) {
        int a = -1;
        int b = -1;
        const int before = qv::swapSeed;
        qv::GetSwappers(&a, &b, 1);
        int copy = before;
        qv::RandomNumber(&copy);
        ASSERT_EQ(qv::swapSeed, copy) << "one draw per adjacent pair";
        // The order matters too: the first slot returned has the lower heat index.
        ASSERT_EQ(chainId[b] % 5, chainId[a] % 5 + 1);
        sawTop = sawTop || chainId[b] % 5 == 4;
    }
    // The pair that includes the highest heat index must be reachable; a range one too short would
    // pass the other checks.
    EXPECT_TRUE(sawTop);
}

TEST_F(Swaps, ReportWithCountsRatesAndUntriedPairs) {
    MakeChains(1, 3);
    chainParams.temp = 0.2;
    chainParams.userDefinedTemps = 0;
    chainParams.reweight[0] = chainParams.reweight[1] = 0.0;
    int** s = qv::swapInfo[0];
    // The pair of chains 1 and 2 has 5000 successes in 12345 attempts, which prints as 0.41.
    // Chains 1 and 3 were never tried and get N/A instead of a division by zero. The five-digit
    // count also makes the columns seven characters wide, against six in the report with zero
    // counts only.
    s[1][0] = 12345;
    s[0][1] = 5000;
    s[2][1] = 7;
    s[1][2] = 7;
    const std::string out = Printed([] { EXPECT_EQ(qv::PrintSwapInfo(), qv::NO_ERROR); });
    const std::string expected =
        "\n   Chain swap information:\n\n"
        "               1      2      3 \n"
        "        -----------------------\n"
        "      1 |          0.41    N/A \n"
        "      2 |  12345          1.00 \n"
        "      3 |      0      7        \n"
        "\n   Upper diagonal: Proportion of successful state exchanges between chains\n"
        "   Lower diagonal: Number of attempted state exchanges between chains\n"
        "\n   Chain information:\n\n"
        "     ID -- Heat \n"
        "    -----------\n"
        "      1 -- 1.00  (cold chain)\n"
        "      2 -- 0.83 \n"
        "      3 -- 0.71 \n"
        "\n   Heat = 1 / (1 + T * (ID - 1))\n"
        "      (where T = 0.20 is the temperature and ID is the chain number)\n";
    EXPECT_EQ(out, expected);
}

TEST_F(Swaps, ReportOfSeveralRunsWithReweightingAndUserHeats) {
    MakeChains(2, 2);
    chainParams.userDefinedTemps = 1;
    chainParams.userTemps[0] = 1.0;
    chainParams.userTemps[1] = 0.5;
    // The first two entries are the percentages shown under Dn and Up, the third is the increment.
    // The cold chain shows 0% for both.
    chainParams.reweight[0] = 10.0;
    chainParams.reweight[1] = 5.0;
    chainParams.reweight[2] = 0.5;
    const std::string out = Printed([] { EXPECT_EQ(qv::PrintSwapInfo(), qv::NO_ERROR); });
    const std::string table =
        "              1     2 \n"
        "        --------------\n"
        "      1 |         N/A \n"
        "      2 |     0       \n";
    EXPECT_NE(out.find("\n   Chain swap information for run 1:\n\n" + table), std::string::npos) << out;
    EXPECT_NE(out.find("\n   Chain swap information for run 2:\n\n" + table), std::string::npos) << out;
    const std::string heats =
        "     ID -- Heat % Dn % Up\n"
        "    ---------------------\n"
        "      1 -- 1.00   0%   0% (cold chain)\n"
        "      2 -- 0.50  10%   5% \n"
        "   Reweighting increment = 0.50\n";
    EXPECT_NE(out.find(heats), std::string::npos) << out;
    // The formula does not describe user heats, so it must be left out.
    EXPECT_EQ(out.find("Heat = 1 /"), std::string::npos);
}

// The log likelihood of division d of chain c under the weights of heat
// index h, as a reweighted division would report it.
int FakeLikelihood(qv::TreeNode*, int d, int c, qv::QvlFlt* lnL, int h) {
    *lnL = -(100.0 + 10.0 * d + h) * (c + 1);
    return qv::NO_ERROR;
}

// Two chains in different slots with two divisions whose Likelihood slot
// is FakeLikelihood, under reweighting and equal heats (the swap depends on
// the weights only). Under its own weights chain 1 is far worse, under the
// other's far better, so the swap succeeds.
void SwapReweightedPair(qv::Param* brlens) {
    brlens->treeIndex = 0;
    qv::numLocalTaxa = 4;
    qv::numCurrentDivisions = 2;
    ASSERT_EQ(qv::AllocateMcmcTrees(1), qv::NO_ERROR);
    for (int ch = 0; ch < 2; ch++) {
        // The current cache entries are then lnLike[0] for chain 0 and lnLike[3] for chain 1, so
        // using one chain's slot for the other would show.
        qv::state[ch] = ch;  // the chains sit in different slots
        qv::Tree* t = qv::GetTreeFromIndex(0, ch, qv::state[ch]);
        t->root = &t->nodes[0];
        t->nodes[0].left = &t->nodes[1];
    }
    for (int d = 0; d < 2; d++) {
        qv::modelSettings[d].brlens = brlens;
        qv::modelSettings[d].Likelihood = FakeLikelihood;
    }
    chainParams.reweight[0] = 20.0;
    chainParams.reweight[1] = 20.0;
    chainParams.userDefinedTemps = 1;
    chainParams.userTemps[0] = 1.0;
    chainParams.userTemps[1] = 1.0;
    // Under the exchanged weights the fake divisions add up to -212 for chain 0 and -420 for chain
    // 1. Against -1.0e6 each, the ratio is so large that any draw accepts.
    qv::curLnL[0] = -1.0e6;
    qv::curLnL[1] = -1.0e6;
    int seed = 5;
    qv::AttemptSwap(0, 1, &seed);
    ASSERT_EQ(chainId[0], 1);
}

TEST_F(Swaps, AReweightedSwapLeavesEachDivisionCacheInTheNewHeatsWeights) {
    MakeChains(1, 2);
    qv::Param brlens{};
    // A failed ASSERT inside the helper returns only from the helper, so the caller has to stop
    // the test itself.
    ASSERT_NO_FATAL_FAILURE(SwapReweightedPair(&brlens));
    for (int ch = 0; ch < 2; ch++) {
        const int heat = chainId[ch] % 2;
        double sum = 0.0;
        for (int d = 0; d < 2; d++) {
            double expected = 0.0;
            FakeLikelihood(nullptr, d, ch, &expected, heat);
            // Chain 0 ends with heat index 1, so its divisions must hold -101 and -111, and curLnL
            // their sum of -212. A value left from the old weights would be -100 or -110.
            EXPECT_DOUBLE_EQ(qv::modelSettings[d].lnLike[2 * ch + qv::state[ch]], expected) << ch << " " << d;
            sum += expected;
        }
        EXPECT_DOUBLE_EQ(qv::curLnL[ch], sum);
    }
}

// A division under the autocorrelated gamma model counts every character
// once, whatever the weights: it keeps its cached value through the swap.
TEST_F(Swaps, AReweightedSwapKeepsTheValueOfAnAutocorrelatedGammaDivision) {
    MakeChains(1, 2);
    qv::Param brlens{}, correlation{};
    qv::modelSettings[0].correlation = &correlation;
    // Both state slots of a chain get the same value, so the check holds whichever slot the helper
    // makes current.
    for (int ch = 0; ch < 2; ch++)
        for (int s = 0; s < 2; s++) qv::modelSettings[0].lnLike[2 * ch + s] = -500.0 - ch;
    ASSERT_NO_FATAL_FAILURE(SwapReweightedPair(&brlens));
    for (int ch = 0; ch < 2; ch++) {
        double other = 0.0;
        FakeLikelihood(nullptr, 1, ch, &other, chainId[ch] % 2);
        EXPECT_DOUBLE_EQ(qv::modelSettings[0].lnLike[2 * ch + qv::state[ch]], -500.0 - ch) << ch;
        // Chain 0 keeps -500 and adds -111 from division 1, giving -611; chain 1 keeps -501 and
        // adds -220, giving -721.
        EXPECT_DOUBLE_EQ(qv::curLnL[ch], -500.0 - ch + other) << ch;
    }
    // The settings are global while correlation is local to this test, so the pointer must not
    // outlive it.
    qv::modelSettings[0].correlation = nullptr;
}

TEST_F(Swaps, NoReportWithOneChainPerRun) {
    MakeChains(2, 1);
    // Two runs do not make a pair, since swaps stay within a run; the report is empty, without
    // even a title.
    EXPECT_EQ(Printed([] { qv::PrintSwapInfo(); }), "");
}

}  // namespace
}  // namespace chaintest
