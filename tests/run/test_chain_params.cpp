// Reset defaults of the mcmc settings record.
#include "run/chain_params.h"

#include <cstring>
#include <gtest/gtest.h>

namespace qv {
namespace {

// Every field holds something other than its default before the reset.
void Scramble(ChainParams& cp) {
    // None of the values written here equals the default that is checked later, so a field the
    // reset forgot would be caught. The pointers stat, utree and rtree are left out because the
    // reset does not own them.
    cp.ngen = cp.sampleFreq = cp.printFreq = cp.swapFreq = -7;
    cp.nRuns = cp.nChains = -7;
    cp.temp = -7.0;
    cp.userDefinedTemps = 1;
    for (QvlFlt& t : cp.userTemps) t = 0.5;
    cp.fileName = "other";
    cp.burnin = cp.nPerts = -7;
    cp.startingTree = "User";
    cp.saveBrlens = -7;
    cp.seed = -7;
    // 42 differs from both defaults in this array, which are 0 for the first two entries and 1 for
    // the third.
    cp.reweight[0] = cp.reweight[1] = cp.reweight[2] = 42.0;
    cp.swapAdjacent = cp.swapDescendAll = cp.redirect = cp.allChains = -7;
    cp.nSwaps = cp.mcmcDiagn = cp.diagnFreq = cp.relBurnin = -7;
    cp.burninFrac = cp.minPartFreq = cp.stopVal = -7.0;
    cp.allComps = cp.stopRule = cp.printMax = cp.printAll = cp.data = cp.orderTaxa = -7;
}

TEST(ChainParamsDefaults, EveryFieldTakesItsResetValue) {
    Scramble(chainParams);
    SetChainParamsDefaults(98765);
    // A reference to the shared record and not a copy, so the checks see what the reset wrote.
    const ChainParams& cp = chainParams;

    EXPECT_EQ(cp.ngen, 1000000);
    EXPECT_EQ(cp.sampleFreq, 100);
    EXPECT_EQ(cp.printFreq, 100);
    EXPECT_EQ(cp.swapFreq, 1);
    EXPECT_EQ(cp.nRuns, 2);
    EXPECT_EQ(cp.nChains, 4);
    EXPECT_DOUBLE_EQ(cp.temp, 0.2);
    EXPECT_EQ(cp.userDefinedTemps, 0);
    // ASSERT ends the test at the first wrong entry, where EXPECT could print a failure for each
    // of the MAX_USER_TEMPS entries.
    for (int i = 0; i < MAX_USER_TEMPS; i++) ASSERT_DOUBLE_EQ(cp.userTemps[i], 1.0) << "heat index " << i;
    EXPECT_EQ(cp.fileName, "temp.out");
    EXPECT_EQ(cp.burnin, 0);
    EXPECT_EQ(cp.nPerts, 0);
    EXPECT_EQ(cp.startingTree, "Random");
    EXPECT_EQ(cp.saveBrlens, 1);
    // The seed is the one field that takes its value from the argument and not from a fixed
    // default.
    EXPECT_EQ(cp.seed, 98765);
    EXPECT_DOUBLE_EQ(cp.reweight[0], 0.0);
    EXPECT_DOUBLE_EQ(cp.reweight[1], 0.0);
    EXPECT_DOUBLE_EQ(cp.reweight[2], 1.0);
    EXPECT_EQ(cp.swapAdjacent, 0);
    EXPECT_EQ(cp.swapDescendAll, 0);
    EXPECT_EQ(cp.redirect, 0);
    EXPECT_EQ(cp.allChains, 0);
    EXPECT_EQ(cp.nSwaps, 1);
    EXPECT_EQ(cp.mcmcDiagn, 1);
    EXPECT_EQ(cp.diagnFreq, 1000);
    EXPECT_EQ(cp.relBurnin, 1);
    EXPECT_DOUBLE_EQ(cp.burninFrac, 0.25);
    EXPECT_EQ(cp.allComps, 0);
    EXPECT_DOUBLE_EQ(cp.minPartFreq, 0.10);
    EXPECT_DOUBLE_EQ(cp.stopVal, 0.01);
    EXPECT_EQ(cp.stopRule, 0);
    EXPECT_EQ(cp.printMax, 8);
    EXPECT_EQ(cp.printAll, 1);
    EXPECT_EQ(cp.data, 1);
    EXPECT_EQ(cp.orderTaxa, 0);

    SetChainParamsDefaults(1);  // leave the shared record as the start-up left it
}

TEST(ChainParamsDefaults, RunOwnedPointersAreLeftAlone) {
    // stat, utree and rtree belong to a run; the reset must not touch them.
    int dummy[3];
    // The addresses of three different ints serve as markers and are only compared, not read
    // through the cast types. Being distinct, they would also reveal two pointers that had been
    // swapped.
    chainParams.stat = reinterpret_cast<PartFreqStats*>(&dummy[0]);
    chainParams.utree = reinterpret_cast<Tree*>(&dummy[1]);
    chainParams.rtree = reinterpret_cast<Tree*>(&dummy[2]);
    SetChainParamsDefaults(1);
    EXPECT_EQ(reinterpret_cast<void*>(chainParams.stat), static_cast<void*>(&dummy[0]));
    EXPECT_EQ(reinterpret_cast<void*>(chainParams.utree), static_cast<void*>(&dummy[1]));
    EXPECT_EQ(reinterpret_cast<void*>(chainParams.rtree), static_cast<void*>(&dummy[2]));
    // The markers point into this test's stack frame, so the shared record must be set back to
    // null before the array goes out of scope.
    chainParams.stat = nullptr;
    chainParams.utree = nullptr;
    chainParams.rtree = nullptr;
}

TEST(ChainParamsDefaults, PrintFunnelIsNotRedirectedAfterReset) {
    // Set to 1 first, so the check cannot pass merely because the flag was already 0.
    chainParams.redirect = 1;
    SetChainParamsDefaults(1);
    EXPECT_EQ(chainParams.redirect, 0);
}

}  // namespace
}  // namespace qv
