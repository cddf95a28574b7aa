// The scaled forward recursion of a hidden Markov model of rate categories
// (the autocorrelated gamma model) over its characters in matrix order.
#pragma once

#include "include/qv_types.h"

#include <vector>

namespace qv {

// One character of a model: where its K rate probabilities lie in a slot's
// row of rate probabilities, its compressed character (for the tree
// scaler), and its distance from the previous character of the model (1 to
// 99: that power of the transition matrix; BIG_JUMP or more, or 0 or less:
// a data break, the category drawn afresh from the stationary
// distribution). The first character's distance is not read.
struct HmmStep {
    long rateOffset = 0;
    int compChar = 0;
    int jump = 0;
};

// The log likelihood of the model whose characters are steps[0 .. n-1]:
// rates the slot's row of rate probabilities, scalers its tree scalers (one
// per compressed character), powers the K x K matrices M^j (row-major) at
// powers + j·K·K for every distance j the steps use. The forward vector is
// rescaled, by a power of two, only when its largest value leaves a wide
// window, and the exponents are summed: the recursion takes one logarithm,
// at the end, and each character costs its matrix-vector product.
// NO_ERROR; ERROR with *lnL minus infinity when a character's likelihood
// given the ones before it is below SITE_LIKE_EPSILON or not a number (the
// state is impossible), or when the model has no character.
int HmmForward(const HmmStep* steps, long n, int K, const QvlFlt* rates, const CLFlt* scalers, const QvlFlt* powers,
               QvlFlt* lnL);

}  // namespace qv
