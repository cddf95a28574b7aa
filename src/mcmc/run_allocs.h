// Slots of memAllocs that hold the blocks of a run. Every block a run builds
// has one fixed slot; FreeChainMemory releases the blocks in a fixed order
// and clears the slots. The tree blocks use ALLOC_MCMCTREES (mcmc/run_trees.h).
#pragma once

#include "include/mem_allocs.h"

namespace qv {

// The chain loop.
inline constexpr int ALLOC_CURLNL = 28;          // maxLnL0, curLnL
inline constexpr int ALLOC_CURLNPR = 29;         // curLnPr
inline constexpr int ALLOC_CHAINID = 30;         // chainId

// The run set-up of the MCMC engine.
inline constexpr int ALLOC_PARAMS = 31;          // params, relevantParts
inline constexpr int ALLOC_LOCTAXANAMES = 34;    // localTaxonNames
inline constexpr int ALLOC_COMPMATRIX = 39;      // compMatrix
inline constexpr int ALLOC_NUMSITESOFPAT = 40;   // numSitesOfPat
inline constexpr int ALLOC_COMPCOLPOS = 41;      // compColPos
inline constexpr int ALLOC_COMPCHARPOS = 42;     // compCharPos
inline constexpr int ALLOC_ORIGCHAR = 43;        // origChar
inline constexpr int ALLOC_PARAMVALS = 46;       // paramValues
inline constexpr int ALLOC_STDTYPE = 57;         // stdType, stateSize, tiIndex, bsIndex
inline constexpr int ALLOC_SYMPIINDEX = 65;      // sympiIndex
inline constexpr int ALLOC_LOCTAXONCAL = 69;     // localTaxonCalibration

// The likelihood and parsimony storage of a run.
inline constexpr int ALLOC_PARSMATRIX = 35;      // parsMatrix
inline constexpr int ALLOC_TERMSTATE = 36;       // termState
inline constexpr int ALLOC_ISPARTAMBIG = 37;     // isPartAmbig
inline constexpr int ALLOC_TERMCONDLIKES = 38;   // termCondLikes
inline constexpr int ALLOC_CHAINCONDLIKES = 44;  // chainCondLikes, chainCLPtrSpace, condLikePtr
inline constexpr int ALLOC_MOVES = 48;           // the counters of the moves, moves
inline constexpr int ALLOC_TREESCALERS = 49;     // treeScalerSpace, treeScaler, nodeScalerSpace, nodeScaler
inline constexpr int ALLOC_INVCONDLIKES = 50;    // invCondLikes
inline constexpr int ALLOC_TIPROBS = 51;         // tiProbSpace, tiProbs
inline constexpr int ALLOC_PRELIKES = 52;        // preLikeL
inline constexpr int ALLOC_CIJK = 53;            // cijkSpace, cijks
inline constexpr int ALLOC_SITEJUMP = 54;        // siteJump
inline constexpr int ALLOC_MARKOVTIS = 55;       // markovTi, markovTiN
inline constexpr int ALLOC_RATEPROBS = 56;       // rateProbSpace, rateProbs
inline constexpr int ALLOC_PARSSETS = 67;        // parsSets and their pointers and lengths
inline constexpr int ALLOC_SPR_PARSSETS = 72;    // the parsimony sets of the SPR moves
inline constexpr int ALLOC_ANCSTATECONDLIKES = 73;  // ancStateCondLikes

// The chain loop, sampling and diagnostics.
inline constexpr int ALLOC_SWAPINFO = 64;        // swapInfo
inline constexpr int ALLOC_POSSELPROBS = 66;     // posSelProbs
inline constexpr int ALLOC_PFCOUNTERS = 74;      // split counters of the diagnostic
inline constexpr int ALLOC_FILEPTRS = 75;        // the output files of the run
inline constexpr int ALLOC_STATS = 76;           // chainParams.stat
inline constexpr int ALLOC_UTREE = 77;           // chainParams.utree
inline constexpr int ALLOC_RTREE = 78;           // chainParams.rtree

}  // namespace qv
