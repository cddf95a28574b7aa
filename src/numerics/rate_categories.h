// Discretised rate distributions: equal-probability categories of the gamma
// and beta distributions, and the transition matrix of the autocorrelated
// discrete gamma model.
#pragma once

#include "include/qv_types.h"

namespace qv {

// Fills rK[0 .. K-1] with the rates of K equal-probability categories of the
// gamma distribution with shape alpha and rate beta: the mean of each
// category when median is 0, otherwise the medians rescaled to the mean
// alpha / beta. Returns 0.
int DiscreteGamma(QvlFlt* rK, QvlFlt alpha, QvlFlt beta, int K, int median);
// Fills values[0 .. K-1] with the medians of K equal-probability classes of
// the Beta(alpha, beta) distribution, the (i + 1/2) / K quantiles, for any
// finite alpha and beta above 0. Returns 0, or 1 after a message for other
// parameters.
int BetaBreaks(QvlFlt alpha, QvlFlt beta, QvlFlt* values, int K);
// Fills the K x K row-major matrix M: M[i K + j] is the probability that a
// site is in category j given that its neighbour is in category i, for the
// correlation rho (-1 <= rho <= 1) of the rates of neighbouring sites. Every
// row sums to 1. Returns 0.
int AutodGamma(QvlFlt* M, QvlFlt rho, int K);

}  // namespace qv
