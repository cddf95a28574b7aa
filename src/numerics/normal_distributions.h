// The univariate and bivariate standard normal distributions and Owen's T.
#pragma once

#include "include/qv_types.h"

namespace qv {

// The standard normal quantile of p; -9999.0 when the smaller tail is below 1e-20.
QvlFlt PointNormal(QvlFlt p);
// P(Z <= x) for a standard normal Z.
QvlFlt CdfNormal(QvlFlt x);
// P(X > h1, Y > h2) for a standard bivariate normal with correlation r.
QvlFlt LBinormal(QvlFlt h1, QvlFlt h2, QvlFlt r);
// P(X < h1, Y < h2) for a standard bivariate normal with correlation r.
QvlFlt CdfBinormal(QvlFlt h1, QvlFlt h2, QvlFlt r);
// Owen's T function T(h1 / h2, a1 / a2).
QvlFlt Tha(QvlFlt h1, QvlFlt h2, QvlFlt a1, QvlFlt a2);

}  // namespace qv
