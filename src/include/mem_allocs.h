// Slots of the allocation-flag table memAllocs: one fixed slot per kind of
// long-lived block. A slot is 1 exactly while its block is held.
#pragma once

#include "include/qv_types.h"

// The layout of these tables carries meaning.
// clang-format off

namespace qv {

extern int memAllocs[NUM_ALLOCS];

// Data arrays of the interpreter.
inline constexpr int ALLOC_MATRIX = 0;
inline constexpr int ALLOC_CHARINFO = 2;
inline constexpr int ALLOC_CHARSETNAMES = 3;
inline constexpr int ALLOC_TAXANAMES = 4;
inline constexpr int ALLOC_TMPSET = 5;
inline constexpr int ALLOC_PARTITIONNAMES = 6;
inline constexpr int ALLOC_TAXAINFO = 7;
inline constexpr int ALLOC_TAXASETNAMES = 8;
inline constexpr int ALLOC_CONSTRAINTNAMES = 9;
inline constexpr int ALLOC_USERTREE = 10;
inline constexpr int ALLOC_TRANSFROM = 23;
inline constexpr int ALLOC_TRANSTO = 24;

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

// The trees of a run.
inline constexpr int ALLOC_MCMCTREES = 47;

// The sample files read by sump.
inline constexpr int ALLOC_SUMPSTRING = 62;   // headerNames
inline constexpr int ALLOC_PARAMVALUES = 63;  // parameterValues

// The split bookkeeping of the tree summaries.
inline constexpr int ALLOC_SUMTNODES = 11;       // sumtNodes
inline constexpr int ALLOC_TREEBITS = 14;        // treeBits, treePartNums, treePartLengths
inline constexpr int ALLOC_TREEPARTS = 15;       // treePartsFound
inline constexpr int ALLOC_NUMOFPART = 16;       // numFoundOfThisPart
inline constexpr int ALLOC_ABRLENS = 17;         // aBrlens
inline constexpr int ALLOC_SUMB = 18;            // sumB
inline constexpr int ALLOC_TAXONMASK = 19;       // taxonMask
inline constexpr int ALLOC_SBRLENS = 20;         // sBrlens
inline constexpr int ALLOC_CONNODES = 21;        // conNodes
inline constexpr int ALLOC_OUTPART = 22;         // the outgroup, rest and all sets of a tree build
inline constexpr int ALLOC_SUMTAXAFOUND = 58;    // sumTaxaFound
inline constexpr int ALLOC_FULLTREEINFO = 59;    // fullTreePartIds, numOfThisFullTree, numPartsOfFullTree
inline constexpr int ALLOC_PARTORIGORDER = 60;   // partOrigOrder
inline constexpr int ALLOC_PRUNEINFO = 61;       // prunedTaxa, absentTaxa
inline constexpr int ALLOC_RUNPARTCOUNTS = 79;   // numFoundInRunOfPart
inline constexpr int ALLOC_AWITHINBRLENS = 80;   // aWithinBrlens
inline constexpr int ALLOC_SUMSQB = 81;          // sumsqB
inline constexpr int ALLOC_SWITHINBRLENS = 82;   // sWithinBrlens

// Every slot above, checked at compile time: distinct and inside the table.
inline constexpr int kAllocSlots[] = {
    ALLOC_MATRIX, ALLOC_CHARINFO, ALLOC_CHARSETNAMES, ALLOC_TAXANAMES, ALLOC_TMPSET, ALLOC_PARTITIONNAMES,
    ALLOC_TAXAINFO, ALLOC_TAXASETNAMES, ALLOC_CONSTRAINTNAMES, ALLOC_USERTREE, ALLOC_TRANSFROM, ALLOC_TRANSTO,
    ALLOC_CURLNL, ALLOC_CURLNPR, ALLOC_CHAINID, ALLOC_PARAMS, ALLOC_LOCTAXANAMES, ALLOC_COMPMATRIX,
    ALLOC_NUMSITESOFPAT, ALLOC_COMPCOLPOS, ALLOC_COMPCHARPOS, ALLOC_ORIGCHAR, ALLOC_PARAMVALS, ALLOC_STDTYPE,
    ALLOC_SYMPIINDEX, ALLOC_LOCTAXONCAL, ALLOC_PARSMATRIX, ALLOC_TERMSTATE, ALLOC_ISPARTAMBIG,
    ALLOC_TERMCONDLIKES, ALLOC_CHAINCONDLIKES, ALLOC_MOVES, ALLOC_TREESCALERS, ALLOC_INVCONDLIKES,
    ALLOC_TIPROBS, ALLOC_PRELIKES, ALLOC_CIJK, ALLOC_SITEJUMP, ALLOC_MARKOVTIS, ALLOC_RATEPROBS,
    ALLOC_PARSSETS, ALLOC_SPR_PARSSETS, ALLOC_ANCSTATECONDLIKES, ALLOC_SWAPINFO, ALLOC_POSSELPROBS,
    ALLOC_PFCOUNTERS, ALLOC_FILEPTRS, ALLOC_STATS, ALLOC_UTREE, ALLOC_RTREE, ALLOC_MCMCTREES,
    ALLOC_SUMPSTRING, ALLOC_PARAMVALUES, ALLOC_SUMTNODES, ALLOC_TREEBITS, ALLOC_TREEPARTS, ALLOC_NUMOFPART,
    ALLOC_ABRLENS, ALLOC_SUMB, ALLOC_TAXONMASK, ALLOC_SBRLENS, ALLOC_CONNODES, ALLOC_OUTPART,
    ALLOC_SUMTAXAFOUND, ALLOC_FULLTREEINFO, ALLOC_PARTORIGORDER, ALLOC_PRUNEINFO, ALLOC_RUNPARTCOUNTS,
    ALLOC_AWITHINBRLENS, ALLOC_SUMSQB, ALLOC_SWITHINBRLENS};

constexpr bool AllocSlotsAreDistinct() {
    for (int a : kAllocSlots) {
        if (a < 0 || a >= NUM_ALLOCS) return false;
        int same = 0;
        for (int b : kAllocSlots) same += a == b ? 1 : 0;
        if (same != 1) return false;
    }
    return true;
}
static_assert(AllocSlotsAreDistinct(), "two memAllocs slots share a number, or a slot is outside the table");

}  // namespace qv
// clang-format on
