// The settings record of the mcmc and mcmcp commands and its reset defaults.
#include "run/chain_params.h"

#include "base/print.h"

namespace qv {

// Fills the global chainParams record field by field for a reset and clears the global redirect
// flag with it, leaving the run-owned pointers alone.
void SetChainParamsDefaults(int seed) {
    ChainParams& cp = chainParams;
    cp.ngen = 1000000;
    cp.sampleFreq = 100;
    cp.printFreq = 100;
    cp.swapFreq = 1;
    cp.nRuns = 2;
    cp.nChains = 4;
    // With four chains and no user heats, Temperature turns this into heats of 1, 0.833, 0.714 and
    // 0.625.
    cp.temp = 0.2;
    cp.userDefinedTemps = 0;
    for (QvlFlt& t : cp.userTemps) t = 1.0;
    cp.fileName = "temp.out";
    cp.burnin = 0;
    cp.nPerts = 0;
    cp.startingTree = "Random";
    cp.saveBrlens = 1;
    cp.seed = seed;
    cp.reweight[0] = 0.0;
    cp.reweight[1] = 0.0;
    cp.reweight[2] = 1.0;
    cp.swapAdjacent = 0;
    cp.swapDescendAll = 0;
    cp.redirect = 0;
    // This global lies outside the record, so it is cleared here together with redirect.
    printRedirected = 0;
    cp.allChains = 0;
    cp.nSwaps = 1;
    cp.mcmcDiagn = 1;
    cp.diagnFreq = 1000;
    cp.relBurnin = 1;
    cp.burninFrac = 0.25;
    cp.allComps = 0;
    cp.minPartFreq = 0.10;
    cp.stopVal = 0.01;
    cp.stopRule = 0;
    cp.printMax = 8;
    cp.printAll = 1;
    cp.data = 1;
    cp.orderTaxa = 0;
}

}  // namespace qv
