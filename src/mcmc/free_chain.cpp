// Release of the blocks of a run, in the fixed order of their slots.
#include "mcmc/free_chain.h"

#include "include/mem_allocs.h"
#include "include/model_settings.h"
#include "interpreter/namelist.h"
#include "run/chain_state.h"
#include "run/compress.h"
#include "run/initial_values.h"
#include "run/model_info.h"
#include "run/run_params.h"
#include "run/run_state.h"
#include "run/std_chars.h"
#include "tree/run_trees.h"
#include "likelihood/storage/like_storage.h"
#include "moves/move_list.h"
#include "moves/pars_tools.h"
#include "mcmc/diagnostics.h"
#include "mcmc/output_files.h"
#include "mcmc/run_diagnosis.h"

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

void FreeLocalTaxonNames() {
    ReleaseNameList(localTaxonNames);
    FreeBlock(localTaxonNames);
}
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
    {ALLOC_CURLNL, FreeCurLnL},    // maxLnL0, curLnL
    {ALLOC_CURLNPR, FreeCurLnPr},  // curLnPr
    {ALLOC_CHAINID, FreeChainId},  // chainId
    {ALLOC_PARAMVALS, FreeParamValues},
    {ALLOC_PARAMS, FreeParams},
    {ALLOC_LOCTAXANAMES, FreeLocalTaxonNames},
    {ALLOC_LOCTAXONCAL, FreeLocalTaxonCalibration},
    {ALLOC_PARSMATRIX, FreeParsMatrix},
    {ALLOC_TERMSTATE, FreeTermState},
    {ALLOC_ISPARTAMBIG, FreeIsPartAmbig},
    {ALLOC_TERMCONDLIKES, FreeTermCondLikes},
    {ALLOC_INVCONDLIKES, FreeInvCondLikes},
    {ALLOC_PARSSETS, FreeParsSets},
    {ALLOC_SPR_PARSSETS, FreeSprParsSets},
    {ALLOC_COMPMATRIX, FreeCompMatrix},
    {ALLOC_NUMSITESOFPAT, FreeNumSitesOfPat},
    {ALLOC_COMPCOLPOS, FreeCompColPos},
    {ALLOC_COMPCHARPOS, FreeCompCharPos},
    {ALLOC_ORIGCHAR, FreeOrigChar},
    {ALLOC_CHAINCONDLIKES, FreeChainCondLikes},
    {ALLOC_TREESCALERS, FreeCondLikeScalers},
    {ALLOC_MCMCTREES, FreeMcmcTrees},
    {ALLOC_MOVES, FreeMoves},  // the counter block, then moves
    {ALLOC_TIPROBS, FreeTiProbs},
    {ALLOC_PRELIKES, FreePreLikes},
    {ALLOC_CIJK, FreeCijks},
    {ALLOC_RATEPROBS, FreeRateProbs},
    {ALLOC_SITEJUMP, FreeSiteJump},
    {ALLOC_MARKOVTIS, FreeMarkovTis},
    {ALLOC_STDTYPE, FreeStdType},
    {ALLOC_SWAPINFO, FreeSwapInfo},
    {ALLOC_SYMPIINDEX, FreeSympiIndex},
    {ALLOC_POSSELPROBS, nullptr},
    {ALLOC_ANCSTATECONDLIKES, FreeAncStateCondLikes},
    {ALLOC_PFCOUNTERS, FreePartitionCounters},
    {ALLOC_FILEPTRS, FreeFilePointers},  // closes the output files first
    {ALLOC_STATS, FreeChainStats},
    {ALLOC_UTREE, FreeUTree},
    {ALLOC_RTREE, FreeRTree},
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
