// The log likelihood of a restriction-site division at its top node,
// conditioned on every character being observable.
//
// When the coding of a division leaves out some site patterns (constant,
// absence-only or presence-only characters were not collected), the run
// set-up puts those patterns as the first characters of the division, with
// weight 0. Their probabilities U, the scaled site likelihoods restored by
// the tree scalers, give the probability of an observable pattern
// pObs = 1 - U, and the division's log likelihood is
//   sum over the other characters x of w_x (T[x] + log like_x)
//   - numUncompressedChars log pObs.
#pragma once

#include "include/qv_types.h"
#include "likelihood/site_like.h"

namespace qv {

// The floor of pObs: below it the state is impossible.
inline constexpr QvlFlt RES_PROB_OBSERVED_EPSILON = 1.0e-300;

struct ResLikeResult {
    QvlFlt lnL = 0.0;
    QvlFlt pObs = 1.0;
    bool pObsTooSmall = false;  // failed on pObs (then failedChar is -1)
    int failedChar = -1;        // failed on this character's likelihood (dummies counted)
    QvlFlt failedLike = 0.0;
};

// From args (two states: freqs holds pi0 and pi1; numStates and the
// invariable-site fields are not read), with the first numDummyChars
// characters the unobservable patterns. like_x = sum_k (1 / numCats)
// (cl[x][k][0] pi0 + cl[x][k][1] pi1) in double precision.
//
// ERROR, with lnL minus infinity, when pObs is below
// RES_PROB_OBSERVED_EPSILON (or not a number), or when a character after the
// dummies fails the test of site_like.h; nothing of a partial sum is kept.
int ResSiteLikelihood(const SiteLikeArgs& args, int numDummyChars, int numUncompressedChars, ResLikeResult* result);

}  // namespace qv
