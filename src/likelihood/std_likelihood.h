// The log likelihood of a standard division at its top node from the
// likelihoods of its characters, conditioned on every character being
// observable.
//
// The first numDummyChars characters are the unobservable patterns that the
// coding leaves out (weight 0). Each dummy belongs to a group of characters
// that share one model (the binary characters; under Variable coding the
// multistate characters of one number of states and type, or with their own
// frequencies each multistate character, which then has its own constant
// dummies). The probabilities U_g of a group's dummies (the scaled
// likelihoods restored by the tree scalers) give pObs_g = 1 - U_g, raised to
// STD_PROB_OBSERVED_FLOOR when smaller, and
//   lnL = sum over the other characters x of w_x (T[x] + log like_x)
//         - sum over the groups g of n_g log pObs_g,
// n_g the number of characters of the data in group g. With only binary
// characters there is one group and n_g is numUncompressedChars.
#pragma once

#include "include/qv_types.h"
#include "likelihood/site_like.h"

namespace qv {

inline constexpr QvlFlt STD_PROB_OBSERVED_FLOOR = 1.0e-300;

struct StdLikeInput {
    const QvlFlt* likes = nullptr;      // like_x of every character, dummies first
    const CLFlt* treeScaler = nullptr;  // T[x]
    const CLFlt* weights = nullptr;     // w_x
    int numChars = 0;
    int numDummyChars = 0;
    int numGroups = 0;
    const int* groupOf = nullptr;        // group of each dummy (numDummyChars entries)
    const QvlFlt* groupCount = nullptr;  // n_g of each group
};

// NO_ERROR, or ERROR with lnL minus infinity when a character after the
// dummies fails the test of site_like.h (failedChar, dummies counted, and
// failedLike name it). pObs receives the smallest pObs_g used (1 without
// dummies).
int StdSiteLikelihood(const StdLikeInput& in, SiteLikeResult* result, QvlFlt* pObs);

}  // namespace qv
