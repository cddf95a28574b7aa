// The state of the chains of a run beyond their parameter values and trees:
// log likelihoods and priors, the heat each chain holds, the swap counts,
// and the functions that read or copy that state.
#pragma once

#include "include/qv_types.h"
#include "run/state.h"

namespace qv {

// Initial value of maxLnL0 at the start of a run.
inline constexpr QvlFlt MAX_LNL_START = -100000000.0;

// Allocates curLnL with maxLnL0, curLnPr, chainId and swapInfo for the run
// (numLocalChains chains, chainParams.nRuns runs). NO_ERROR, or ERROR after
// a message; what was allocated stays for FreeChainMemory.
int AllocateChainState();
// The release of each block (for FreeChainMemory): frees it whether or not
// its flag is set, clears the flag and leaves null pointers.
void FreeCurLnL();
void FreeCurLnPr();
void FreeChainId();
void FreeSwapInfo();

// The heat of chainId value id: the user heat of its heat index, or
// 1 / (1 + h x temp).
QvlFlt Temperature(int id);

// Copies the current slot of the chain's parameter values, the divisions'
// cached log likelihoods (and parsimony lengths) and eigen-system indices
// into the spare slot; every division becomes untouched and no eigen system
// needs an update in either slot.
void CopyParams(int chain);

// The acceptance probability of a log ratio: 0 below -100, exp(r) up to 0,
// 1 above; NaN stays NaN (and rejects, since no draw is below it).
QvlFlt AcceptanceProbability(QvlFlt lnRatio);

}  // namespace qv
