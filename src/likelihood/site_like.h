// The log likelihood of a division at its top node, as every kernel family
// takes it: its inputs, its result, the floor below which a character's
// likelihood makes the state impossible, and the check of each character.
#pragma once

#include "include/qv_types.h"

#include <cmath>

namespace qv {

// Inputs of the log likelihood of one division at its top node.
struct SiteLikeArgs {
    const CLFlt* cl = nullptr;  // conditional likelihoods of all data at the node
    int numChars = 0;
    int numCats = 1;
    int numStates = 0;                     // n states (a family of fixed size ignores it)
    const QvlFlt* freqs = nullptr;         // stationary frequency of each of the n states
    QvlFlt pInvar = 0.0;                   // proportion of invariable sites
    const QvlFlt* invCondLikes = nullptr;  // numChars x n invariable-site values; null without invariable sites
    const CLFlt* treeScaler = nullptr;     // summed log scaler of each character
    const CLFlt* weights = nullptr;        // weight of each character
    // Probability of each category; null: the categories are equally likely
    // (the omega classes of a codon mixture have probabilities of their own).
    const QvlFlt* catWeights = nullptr;
};

// Result of the log likelihood. On failure lnL is minus infinity (the state
// is impossible) and failedChar and failedLike name the first character
// whose likelihood fell below the floor, with that likelihood.
struct SiteLikeResult {
    QvlFlt lnL = 0.0;
    int failedChar = -1;
    QvlFlt failedLike = 0.0;
};

// A character is accepted when its likelihood `like` and its log likelihood
// (scalers included) `siteLnL` pass the test
//   like >= SITE_LIKE_EPSILON && like <= SITE_LIKE_LARGEST &&
//   siteLnL >= -SITE_LIKE_LARGEST && siteLnL <= SITE_LIKE_LARGEST,
// so that a value that is not a finite number fails as well. The kernels
// write the test in their loops (as a call, even an inlined one, it is
// compiled into slower code there).
inline constexpr QvlFlt SITE_LIKE_EPSILON = 1.0e-300;
inline constexpr QvlFlt SITE_LIKE_LARGEST = 1.7976931348623157e308;

// The weighted sum of the log likelihoods of the characters. NO_ERROR, or
// ERROR when a character is not accepted.
using SiteLikelihoodFxn = int (*)(const SiteLikeArgs& args, SiteLikeResult* result);

// Internal linkage: the kernels of every instruction set include these.
namespace {

// The result of a division whose character x, of likelihood `like`, is not
// accepted.
inline int SiteLikeFailed(int x, QvlFlt like, SiteLikeResult* result) {
    result->lnL = -HUGE_VAL;
    result->failedChar = x;
    result->failedLike = like;
    return ERROR;
}

inline int SiteLikeSucceeded(QvlFlt lnL, SiteLikeResult* result) {
    result->lnL = lnL;
    result->failedChar = -1;
    result->failedLike = 0.0;
    return NO_ERROR;
}

}  // namespace

}  // namespace qv
