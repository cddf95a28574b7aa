// The settings of the mcmc and mcmcp commands.
#pragma once

#include "include/qv_types.h"

#include <string>

namespace qv {

struct PartFreqStats;  // split statistics of the convergence diagnostic (one per tree)
struct Tree;

// Heat indices that can carry a user-given heat.
inline constexpr int MAX_USER_TEMPS = 256;

struct ChainParams {
    int ngen;                          // number of generations
    int sampleFreq;                    // a sample every sampleFreq generations
    int printFreq;                     // a progress line every printFreq generations
    int swapFreq;                      // a swap cycle every swapFreq generations
    int nRuns;                         // independent runs, 1 to 120
    int nChains;                       // chains per run, 1 to 256
    QvlFlt temp;                       // heating: heat of index i is 1 / (1 + i * temp)
    int userDefinedTemps;              // 1 once a list of heats was given
    QvlFlt userTemps[MAX_USER_TEMPS];  // user-given heat of each heat index
    std::string fileName;              // stem of every run output file
    int burnin;                        // absolute burn-in of the diagnostic, in samples
    int nPerts;                        // random perturbations of a user starting tree
    std::string startingTree;          // "Random" or "User"
    int saveBrlens;                    // tree files carry branch lengths
    int seed;                          // seed of the chains' random numbers
    QvlFlt reweight[3];                // percent decreased, percent increased, increment
    int swapAdjacent;                  // swap pairs are neighbouring chains
    int swapDescendAll;                // each cycle tries every adjacent pair, from the last down
    int redirect;                      // while 1 QuorvelPrint writes nothing
    int allChains;                     // tables and diagnostics also for heated chains
    int nSwaps;                        // swaps tried per run in each cycle
    int mcmcDiagn;                     // write the diagnostics file and compute the diagnostic
    int diagnFreq;                     // diagnose every diagnFreq generations
    int relBurnin;                     // burn-in as a fraction (1) or as burnin samples (0)
    QvlFlt burninFrac;                 // fraction discarded when relBurnin is 1
    int allComps;                      // diagnostic for every pair of runs too
    QvlFlt minPartFreq;                // split frequency needed to enter the diagnostic
    QvlFlt stopVal;                    // stop value of the stop rule
    int stopRule;                      // use the stop rule
    PartFreqStats* stat;               // one record per tree parameter while a run lasts (not reset)
    Tree* utree;                       // unrooted scratch tree for re-reading samples (not reset)
    Tree* rtree;                       // rooted scratch tree for re-reading samples (not reset)
    int printMax;                      // chains shown on a progress line
    int printAll;                      // show heated chains on a progress line
    int data;                          // 0: run without data (log likelihood 0)
    int orderTaxa;                     // order children by smallest taxon before writing a tree
};

extern ChainParams chainParams;

// Gives every field of chainParams its reset default; the chain seed becomes
// the given seed (the reset passes globalSeed). stat, utree and rtree belong
// to the run and are left as they are.
void SetChainParamsDefaults(int seed);

}  // namespace qv
