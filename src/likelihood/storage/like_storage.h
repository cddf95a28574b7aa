// The likelihood and parsimony storage of a run: the state sets of the tips,
// the tip state indices and tip likelihoods shared by all chains, and per
// chain two copies of the conditional likelihoods and scalers of every
// interior node, of the transition probabilities of every branch and of the
// eigen systems.
//
// Notation: n = numLocalTaxa (tips 0 .. n-1, interior nodes n .. 2n-2),
// C = numLocalChains, N = numCompressedChars. Every block lives from the
// build of one run to FreeChainMemory and is registered in its memAllocs
// slot (include/mem_allocs.h).
//
// Layout of the storage of division d (m = modelSettings[d]):
// - a conditional-likelihood row holds the divisions one after the other;
//   d owns floats m.condLikeStart .. m.condLikeStop - 1, character after
//   character, each character numGammaCats x numOmegaCats blocks of
//   numModelStates floats;
// - interior node i of chain c has two copies of its row, copy 0 at
//   condLikePtr[c][i], copy 1 right after it; condLikePtr[c][t] of a tip is
//   its row of termCondLikes (one copy, shared by all chains). The current
//   copy of d is bit d of the node's clSpace (always 0 at a tip);
// - node scalers of interior node i, copy b: nodeScaler[c] + (2(i-n) + b) N
//   + m.compCharStart, one float per character;
// - tree scalers of the chain in slot s: treeScaler[c] + s N + m.compCharStart;
// - transition probabilities of the branch below node i, copy b (bit d of
//   its tiSpace): tiProbs[c] + (2i + b) tiProbRowSize + m.tiProbStart,
//   numTiCats matrices of numModelStates^2 floats, row = ancestral state;
// - eigen systems, copy k: cijks[c] + k cijkRowSize + m.cijkStart.
#pragma once

#include "include/model_settings.h"
#include "include/qv_types.h"
#include "include/tree.h"
#include "run/compress.h"
#include "run/model_info.h"
#include "run/run_state.h"
#include "likelihood/state.h"

namespace qv {

// Powers of the autocorrelated-gamma transition matrix that can be kept.
inline constexpr int MAX_SMALL_JUMP = 10;
// Distance recorded for a character that follows a data break.
inline constexpr int BIG_JUMP = 100;

extern int hasMarkovTi[MAX_SMALL_JUMP];    // powers needed
extern QvlFlt** markovTi[MAX_SMALL_JUMP];  // power i + 1 at entry i

// ---- Finding a node's storage ----

// Bit d of one of a node's per-division bit arrays (clSpace, tiSpace,
// scalersSet).
inline int DivisionBit(const int* bits, int division) { return (bits[division / 32] >> (division % 32)) & 1; }
inline void FlipDivisionBit(int* bits, int division) { bits[division / 32] ^= static_cast<int>(1u << (division % 32)); }
inline void SetDivisionBit(int* bits, int division) { bits[division / 32] |= static_cast<int>(1u << (division % 32)); }
inline void ClearDivisionBit(int* bits, int division) {
    bits[division / 32] &= ~static_cast<int>(1u << (division % 32));
}

// The division's conditional likelihoods of node p in copy `copy` (0 or 1;
// a tip has copy 0 only).
inline CLFlt* CondLikesOf(const TreeNode* p, int division, int chain, int copy) {
    return condLikePtr[chain][p->index] + copy * condLikeRowSize + modelSettings[division].condLikeStart;
}
// The same in the node's current copy.
inline CLFlt* CurrentCondLikes(const TreeNode* p, int division, int chain) {
    return CondLikesOf(p, division, chain, DivisionBit(p->clSpace, division));
}
// The division's node scalers of interior node p in copy `copy`.
inline CLFlt* NodeScalersOf(const TreeNode* p, int division, int chain, int copy, int numTips) {
    return nodeScaler[chain] + static_cast<long>(2 * (p->index - numTips) + copy) * numCompressedChars +
           modelSettings[division].compCharStart;
}
// The division's tree scalers of the chain in its current slot.
inline CLFlt* TreeScalersOf(int division, int chain) {
    return treeScaler[chain] + static_cast<long>(state[chain]) * numCompressedChars +
           modelSettings[division].compCharStart;
}
// The division's transition probabilities of the branch below node p, in
// the copy its tiSpace bit names.
inline CLFlt* CurrentTiProbs(const TreeNode* p, int division, int chain) {
    return tiProbs[chain] + static_cast<long>(2 * p->index + DivisionBit(p->tiSpace, division)) * tiProbRowSize +
           modelSettings[division].tiProbStart;
}

// ---- Release (FreeChainMemory) ----

// Each frees the blocks of one memAllocs slot, whether or not its flag is
// set, and clears the flag; null pointers are left behind.
void FreeParsMatrix();         // ALLOC_PARSMATRIX
void FreeTermState();          // ALLOC_TERMSTATE
void FreeIsPartAmbig();        // ALLOC_ISPARTAMBIG
void FreeTermCondLikes();      // ALLOC_TERMCONDLIKES
void FreeInvCondLikes();       // ALLOC_INVCONDLIKES
void FreeChainCondLikes();     // ALLOC_CHAINCONDLIKES
void FreeCondLikeScalers();    // ALLOC_TREESCALERS
void FreeTiProbs();            // ALLOC_TIPROBS
void FreePreLikes();           // ALLOC_PRELIKES
void FreeCijks();              // ALLOC_CIJK
void FreeSiteJump();           // ALLOC_SITEJUMP
void FreeMarkovTis();          // ALLOC_MARKOVTIS
void FreeRateProbs();          // ALLOC_RATEPROBS
void FreeAncStateCondLikes();  // ALLOC_ANCSTATECONDLIKES
void FreeParsSets();           // ALLOC_PARSSETS
// All of them, for the slots whose flag is set.
void FreeLikelihoodStorage();

// Copies the tree scalers of a chain from its current slot to its spare
// slot (part of copying the chain's state before a move). Nothing when the
// storage is not built.
void CopyTreeScalers(int chain);
// Makes the spare slot of every tree of a chain a copy of its current slot,
// and the chain's spare tree scalers a copy of its current ones when the
// likelihood storage exists.
void CopyTreesAndScalers(int chain);

// ---- Small helpers of the state coding ----

// aa[0..19]: 1 for the amino acid of code 1..20, all 1 for any other code.
void GetPossibleAAs(int aaCode, int aa[]);
// sites[0..1]: {1, 0} for code 1, {0, 1} for code 2, {1, 1} otherwise.
void GetPossibleRestrictionSites(int resSiteCode, int sites[]);

}  // namespace qv
