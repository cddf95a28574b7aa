// The uniform random-number generator (Park-Miller minimal standard) and the
// gamma and Dirichlet variates built on it. Every routine takes the seed by
// address and advances it in place; a seed gives the same sequence every time.
#pragma once

#include "include/qv_types.h"

namespace qv {

// The per-shape constants of the gamma sampler for shapes below 1. The
// cached shape starts at 10.0, so the first call always prepares.
struct RndGamma1Cache {
    QvlFlt shape;
    QvlFlt a;
    QvlFlt p;
    QvlFlt uf;
    QvlFlt d;
};

// The per-shape constants of the gamma sampler for shapes above 1. The
// cached shape starts at 0.0.
struct RndGamma2Cache {
    QvlFlt shape;
    QvlFlt b;
    QvlFlt h;
};

// Process-wide caches; a cache is refreshed when the requested shape differs
// from the cached one by more than 1e-30. They change only the speed.
extern RndGamma1Cache rndGamma1Cache;
extern RndGamma2Cache rndGamma2Cache;

// A uniform in (0, 1) for seeds 1 .. 2147483646. A seed of 0 or 2147483647
// stays at 2147483647 and yields 1.0 for ever.
QvlFlt RandomNumber(int* seed);
// A gamma variate with the given shape and scale 1. A shape of 0 or below
// prints a message straight to standard output and returns 0.0.
QvlFlt RndGamma(QvlFlt shape, int* seed);
// The sampler for 0 < shape < 1 (two uniforms per trial).
QvlFlt RndGamma1(QvlFlt shape, int* seed);
// The sampler for shape > 1 (rejection method of Best).
QvlFlt RndGamma2(QvlFlt shape, int* seed);
// RndGamma(shape) / rate: a gamma variate with the given shape and rate.
QvlFlt GammaRandomVariable(QvlFlt shape, QvlFlt rate, int* seed);
// Fills z[0 .. n-1] with one draw from Dirichlet(alpha[0 .. n-1]); n <= 0
// does nothing.
void DirichletRandomVariable(QvlFlt* alpha, QvlFlt* z, int n, int* seed);

}  // namespace qv
