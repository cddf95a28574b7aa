// The globals of the likelihood and parsimony storage of a run, their
// release, and the small state-expansion helpers.
#include "likelihood/storage/like_storage.h"

#include "include/mem_allocs.h"
#include "numerics/matrices.h"
#include "tree/run_trees.h"
#include "likelihood/adgamma.h"

#include <cstdlib>
#include <cstring>

namespace qv {

namespace {

// Takes the pointer by reference so that the global itself becomes null. Releasing the same block
// again is then harmless, which the cleanup after a partly failed allocation relies on.
template <typename T>
void Release(T*& block) {
    std::free(block);
    block = nullptr;
}

// The per-division pointers into a block that is released.
void ForgetDivisionPointers(bool partAmbig, bool invariable) {
    // Runs over the whole of modelSettings, not just the current divisions, so no entry keeps an
    // address inside the freed block.
    for (ModelSettings& m : modelSettings) {
        if (partAmbig) m.isPartAmbig = nullptr;
        if (invariable) m.invCondLikes = nullptr;
    }
}

}  // namespace

// The row size goes with the block, since it is the stride by which taxa are found in it.
void FreeParsMatrix() {
    Release(parsMatrix);
    parsMatrixRowSize = 0;
    memAllocs[ALLOC_PARSMATRIX] = 0;
}

void FreeTermState() {
    Release(termState);
    memAllocs[ALLOC_TERMSTATE] = 0;
}

void FreeIsPartAmbig() {
    Release(isPartAmbig);
    ForgetDivisionPointers(true, false);
    memAllocs[ALLOC_ISPARTAMBIG] = 0;
}

void FreeTermCondLikes() {
    Release(termCondLikes);
    memAllocs[ALLOC_TERMCONDLIKES] = 0;
}

void FreeInvCondLikes() {
    Release(invCondLikes);
    ForgetDivisionPointers(false, true);
    memAllocs[ALLOC_INVCONDLIKES] = 0;
}

// The tip entries of the pointer table lead into termCondLikes, which has its own slot; dropping
// the table leaves those rows alone.
void FreeChainCondLikes() {
    Release(chainCondLikes);
    Release(chainCLPtrSpace);
    Release(condLikePtr);
    memAllocs[ALLOC_CHAINCONDLIKES] = 0;
}

void FreeCondLikeScalers() {
    Release(treeScalerSpace);
    Release(treeScaler);
    Release(nodeScalerSpace);
    Release(nodeScaler);
    memAllocs[ALLOC_TREESCALERS] = 0;
}

void FreeTiProbs() {
    Release(tiProbSpace);
    Release(tiProbs);
    memAllocs[ALLOC_TIPROBS] = 0;
}

// preLikeR and preLikeA lie inside the block of preLikeL, so they are only set to null.
void FreePreLikes() {
    Release(preLikeL);
    preLikeR = preLikeA = nullptr;
    memAllocs[ALLOC_PRELIKES] = 0;
}

void FreeCijks() {
    Release(cijkSpace);
    Release(cijks);
    memAllocs[ALLOC_CIJK] = 0;
}

void FreeSiteJump() {
    ForgetHmmPlans();
    Release(siteJump);
    memAllocs[ALLOC_SITEJUMP] = 0;
}

// Entries are null for powers that AllocMarkovTis did not need, hence the test before each matrix
// is freed.
void FreeMarkovTis() {
    for (QvlFlt**& m : markovTi) {
        if (m != nullptr) FreeSquareDoubleMatrix(m);
        m = nullptr;
    }
    if (markovTiN != nullptr) FreeSquareDoubleMatrix(markovTiN);
    markovTiN = nullptr;
    memAllocs[ALLOC_MARKOVTIS] = 0;
}

void FreeRateProbs() {
    Release(rateProbSpace);
    Release(rateProbs);
    memAllocs[ALLOC_RATEPROBS] = 0;
}

void FreeAncStateCondLikes() {
    Release(ancStateCondLikes);
    memAllocs[ALLOC_ANCSTATECONDLIKES] = 0;
}

// Tip entries of parsPtr point into parsMatrix, which is released separately by FreeParsMatrix.
void FreeParsSets() {
    Release(parsSets);
    Release(parsPtrSpace);
    Release(parsPtr);
    Release(parsNodeLengthSpace);
    Release(parsNodeLen);
    parsNodeLenRowSize = 0;
    memAllocs[ALLOC_PARSSETS] = 0;
}

// Walks a table that pairs each slot with its release function. The functions clear their own
// flags, so a second call finds nothing to do. A new block needs an entry here, or it will outlive
// the run.
void FreeLikelihoodStorage() {
    static const struct {
        int slot;
        void (*release)();
    } kBlocks[] = {
        {ALLOC_PARSMATRIX, FreeParsMatrix},
        {ALLOC_TERMSTATE, FreeTermState},
        {ALLOC_ISPARTAMBIG, FreeIsPartAmbig},
        {ALLOC_TERMCONDLIKES, FreeTermCondLikes},
        {ALLOC_INVCONDLIKES, FreeInvCondLikes},
        {ALLOC_PARSSETS, FreeParsSets},
        {ALLOC_CHAINCONDLIKES, FreeChainCondLikes},
        {ALLOC_TREESCALERS, FreeCondLikeScalers},
        {ALLOC_TIPROBS, FreeTiProbs},
        {ALLOC_PRELIKES, FreePreLikes},
        {ALLOC_CIJK, FreeCijks},
        {ALLOC_RATEPROBS, FreeRateProbs},
        {ALLOC_SITEJUMP, FreeSiteJump},
        {ALLOC_MARKOVTIS, FreeMarkovTis},
        {ALLOC_ANCSTATECONDLIKES, FreeAncStateCondLikes},
    };
    for (const auto& b : kBlocks)
        if (memAllocs[b.slot] == 1) b.release();
}

void CopyTreeScalers(int chain) {
    if (treeScaler == nullptr || numCompressedChars <= 0) return;
    const int from = state[chain];
    CLFlt* block = treeScaler[chain];
    // The slots are 0 and 1, so 1 - from is the other one: with state 1 the copy goes from offset
    // N to offset 0. The two halves do not overlap, which memcpy requires.
    std::memcpy(block + static_cast<long>(1 - from) * numCompressedChars,
                block + static_cast<long>(from) * numCompressedChars,
                static_cast<std::size_t>(numCompressedChars) * sizeof(CLFlt));
}

void CopyTreesAndScalers(int chain) {
    CopyTrees(chain);
    CopyTreeScalers(chain);
}

// Codes start at 1 and entries at 0, so code 3 sets only aa[2]. A code outside 1 to 20 is treated
// as fully ambiguous.
void GetPossibleAAs(int aaCode, int aa[]) {
    const bool one = aaCode >= 1 && aaCode <= 20;
    for (int i = 0; i < 20; i++) aa[i] = one ? 0 : 1;
    if (one) aa[aaCode - 1] = 1;
}

// Each entry is cleared only by the code of the opposite state, which leaves both set for any
// other code.
void GetPossibleRestrictionSites(int resSiteCode, int sites[]) {
    sites[0] = resSiteCode == 2 ? 0 : 1;
    sites[1] = resSiteCode == 1 ? 0 : 1;
}

}  // namespace qv
