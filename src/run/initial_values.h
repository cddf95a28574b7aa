// The starting values of the parameters of a run.
#pragma once

#include "include/qv_types.h"
#include "run/state.h"

namespace qv {

inline constexpr int NUM_EMPIRICAL_FREQS = 200;

// Empirical state frequencies, left by GetEmpiricalFreqs.
extern QvlFlt empiricalFreqs[NUM_EMPIRICAL_FREQS];

// Allocates the value rows of all chains, lays out sympiIndex and gives every
// parameter of every chain its starting values, drawing from *seed.
// NO_ERROR or ERROR after a message.
int FillNormalParams(int* seed);

// The empirical state frequencies over the listed divisions (from 0), into
// empiricalFreqs. NO_ERROR or ERROR after a message.
int GetEmpiricalFreqs(const int* divisions, int count);

}  // namespace qv
