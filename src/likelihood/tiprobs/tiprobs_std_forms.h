// Closed-form transition probabilities of the equal-input models of
// restriction sites and standard (morphological) characters, at the array
// level. Each function writes one k x k matrix of floats row by row (the
// row is the state at the ancestral end), computed in double precision, for
// the distance v (the expected number of changes per character, v >= 0).
#pragma once

#include "include/qv_types.h"

namespace qv {

// Two states with frequencies pi0, pi1 (summing to 1): the rate matrix is
// scaled to mean rate 1, so P00 = pi0 + pi1 e with e = exp(-v / (2 pi0 pi1)).
void FillTwoStateTiProbs(CLFlt* tiP, QvlFlt pi0, QvlFlt pi1, QvlFlt v);

// The Mk model of k equally frequent states (k = 2 ... 10), scaled to mean
// rate 1: diagonal 1/k + e (k - 1)/k, elsewhere 1/k - e/k, with
// e = exp(-v k / (k - 1)).
void FillMkTiProbs(CLFlt* tiP, int k, QvlFlt v);

// The ordered model of k equally frequent states (k = 3 ... 6): changes only
// between neighbouring states, each at rate k / (2 (k - 1)), which gives
// mean rate 1. The matrix is symmetric and centro-symmetric, so only the
// first half is computed and the second half is the first read backwards.
void FillOrderedTiProbs(CLFlt* tiP, int k, QvlFlt v);

// The smallest and largest number of states of the ordered closed forms.
inline constexpr int kMinOrderedStates = 3;
inline constexpr int kMaxOrderedStates = 6;

}  // namespace qv
