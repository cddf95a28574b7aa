// Release of the blocks of a run, in the fixed order of their slots.
#include "mcmc/free_chain.h"

#include "include/model_settings.h"
#include "mcmc/compress.h"
#include "mcmc/initial_values.h"
#include "mcmc/model_settings.h"
#include "mcmc/run_allocs.h"
#include "mcmc/run_params.h"
#include "mcmc/run_state.h"
#include "mcmc/run_trees.h"
#include "mcmc/std_chars.h"

#include <cstdlib>

namespace qv {

namespace {

template <typename T>
void FreeBlock(T*& block) {
    std::free(block);
    block = nullptr;
}

void FreeParamValues() {
    FreeBlock(paramValues);
    paramValsRowSize = 0;
}

void FreeParams() {
    delete[] params;
    params = nullptr;
    numParams = 0;
    FreeBlock(relevantParts);
}

void FreeLocalTaxonNames() { FreeBlock(localTaxonNames); }
void FreeLocalTaxonCalibration() { FreeBlock(localTaxonCalibration); }
void FreeCompMatrix() { FreeBlock(compMatrix); }
void FreeNumSitesOfPat() { FreeBlock(numSitesOfPat); }
void FreeCompColPos() { FreeBlock(compColPos); }
void FreeCompCharPos() { FreeBlock(compCharPos); }
void FreeOrigChar() { FreeBlock(origChar); }

// The four arrays share one block that starts with stdType; the divisions
// lose their slices of it.
void FreeStdType() {
    FreeBlock(stdType);
    stateSize = tiIndex = bsIndex = nullptr;
    for (ModelSettings& m : modelSettings) m.stdType = m.stateSize = m.tiIndex = m.bsIndex = nullptr;
}

void FreeSympiIndex() { FreeBlock(sympiIndex); }

struct RunBlock {
    int slot;
    void (*release)();  // null: the block is built by a step that does not exist yet
};

// The release order. Every block a later build step adds takes its row here.
const RunBlock kRunBlocks[] = {
    {ALLOC_CURLNL, nullptr},            // maxLnL0, curLnL
    {ALLOC_CURLNPR, nullptr},           // curLnPr
    {ALLOC_CHAINID, nullptr},           // chainId
    {ALLOC_PARAMVALS, FreeParamValues},
    {ALLOC_PARAMS, FreeParams},
    {ALLOC_LOCTAXANAMES, FreeLocalTaxonNames},
    {ALLOC_LOCTAXONCAL, FreeLocalTaxonCalibration},
    {ALLOC_PARSMATRIX, nullptr},
    {ALLOC_TERMSTATE, nullptr},
    {ALLOC_ISPARTAMBIG, nullptr},
    {ALLOC_TERMCONDLIKES, nullptr},
    {ALLOC_INVCONDLIKES, nullptr},
    {ALLOC_PARSSETS, nullptr},
    {ALLOC_SPR_PARSSETS, nullptr},
    {ALLOC_COMPMATRIX, FreeCompMatrix},
    {ALLOC_NUMSITESOFPAT, FreeNumSitesOfPat},
    {ALLOC_COMPCOLPOS, FreeCompColPos},
    {ALLOC_COMPCHARPOS, FreeCompCharPos},
    {ALLOC_ORIGCHAR, FreeOrigChar},
    {ALLOC_CHAINCONDLIKES, nullptr},
    {ALLOC_TREESCALERS, nullptr},
    {ALLOC_MCMCTREES, FreeMcmcTrees},
    {ALLOC_MOVES, nullptr},             // the counter block, then moves
    {ALLOC_TIPROBS, nullptr},
    {ALLOC_PRELIKES, nullptr},
    {ALLOC_CIJK, nullptr},
    {ALLOC_RATEPROBS, nullptr},
    {ALLOC_SITEJUMP, nullptr},
    {ALLOC_MARKOVTIS, nullptr},
    {ALLOC_STDTYPE, FreeStdType},
    {ALLOC_SWAPINFO, nullptr},
    {ALLOC_SYMPIINDEX, FreeSympiIndex},
    {ALLOC_POSSELPROBS, nullptr},
    {ALLOC_ANCSTATECONDLIKES, nullptr},
    {ALLOC_PFCOUNTERS, nullptr},
    {ALLOC_FILEPTRS, nullptr},          // closes the output files first
    {ALLOC_STATS, nullptr},
    {ALLOC_UTREE, nullptr},
    {ALLOC_RTREE, nullptr},
};

}  // namespace

void FreeChainMemory() {
    for (const RunBlock& block : kRunBlocks) {
        if (memAllocs[block.slot] != 1 || block.release == nullptr) continue;
        block.release();
        memAllocs[block.slot] = 0;
    }
}

}  // namespace qv
