// Special functions and distributions of the gamma and chi-square families,
// the factorial, and the tolerance comparison of reals (the beta family is
// in numerics/beta_distribution.h).
#pragma once

#include "include/qv_types.h"

namespace qv {

// 1 when -tol <= x - y <= tol, else 0 (a NaN difference counts as equal).
int AreDoublesEqual(QvlFlt x, QvlFlt y, QvlFlt tol);

// ln Gamma(x) for x > 0 (Stirling series after shifting x up to at least 7).
QvlFlt LnGamma(QvlFlt x);
// The regularized lower incomplete gamma ratio P(alpha, x); lnGammaAlpha is
// ln Gamma(alpha). -1.0 for x < 0 or alpha <= 0.
QvlFlt IncompleteGamma(QvlFlt x, QvlFlt alpha, QvlFlt lnGammaAlpha);
// The chi-square quantile of probability p with v degrees of freedom; -1.0
// for p outside [0.000002, 0.999998], v <= 0, or a failure.
QvlFlt PointChi2(QvlFlt p, QvlFlt v);
// The gamma quantile for shape alpha and rate beta.
QvlFlt QuantileGamma(QvlFlt p, QvlFlt alpha, QvlFlt beta);
// n! as a double; 1.0 for n <= 0.
QvlFlt Factorial(int n);

}  // namespace qv
