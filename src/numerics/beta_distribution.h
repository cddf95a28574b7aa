// The beta distribution: the regularized incomplete beta function and its
// quantiles, for every pair of finite shapes above 0.
//
// A failure prints its message and gives NaN; nothing here ends the program.
#pragma once

#include "include/qv_types.h"

namespace qv {

// The continued fraction of the incomplete beta function at x (modified
// Lentz). When it does not converge it prints "Error in BetaCf." and returns
// NaN.
QvlFlt BetaCf(QvlFlt a, QvlFlt b, QvlFlt x);
// The regularized incomplete beta function I_x(a, b). For x outside [0, 1],
// or shapes that are not finite and above 0, it prints "Error: Problem in
// IncompleteBetaFunction." and returns NaN.
QvlFlt IncompleteBetaFunction(QvlFlt a, QvlFlt b, QvlFlt x);
// x with I_x(a, b) = p, to about 1e-15 (a quantile below the smallest
// normal double gives that double). For p outside (0, 1), or shapes that are
// not finite and above 0, it prints "Error: Problem in BetaQuantile." and
// returns NaN.
QvlFlt BetaQuantile(QvlFlt a, QvlFlt b, QvlFlt p);

}  // namespace qv
