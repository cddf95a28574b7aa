// Park-Miller uniforms and the gamma and Dirichlet variates.
//
// Each variate consumes uniforms in a fixed order and number, since the
// chains, starting values, proposals and swaps all draw from the same seeds.
#include "numerics/random.h"

#include <cmath>
#include <cstdio>

namespace qv {

namespace {

bool CacheHolds(QvlFlt cachedShape, QvlFlt shape) { return !(std::fabs(shape - cachedShape) > 1e-30); }

}  // namespace

QvlFlt RandomNumber(int* seed) {
    // Schrage's decomposition of 16807 x seed mod (2^31 - 1) in 32 bits.
    const int hi = *seed / 127773;
    const int lo = *seed - 127773 * hi;
    int t = 16807 * lo - 2836 * hi;
    if (t <= 0) t += 2147483647;
    *seed = t;
    return static_cast<QvlFlt>(t) / 2147483647.0;
}

QvlFlt RndGamma(QvlFlt shape, int* seed) {
    if (shape <= 0.0) {
        // Written straight to standard output, outside the echo and the log.
        std::fputs("Gamma parameter less than zero\n\n", stdout);
        return 0.0;
    }
    if (shape < 1.0) return RndGamma1(shape, seed);
    if (shape > 1.0) return RndGamma2(shape, seed);
    return -std::log(RandomNumber(seed));
}

QvlFlt RndGamma1(QvlFlt s, int* seed) {
    RndGamma1Cache& cache = rndGamma1Cache;
    if (!CacheHolds(cache.shape, s)) {
        cache.a = 1.0 - s;
        cache.p = cache.a / (s * std::exp(-cache.a) + cache.a);
        cache.uf = cache.p * std::pow(1e-37 / cache.a, s);
        cache.d = cache.a * std::log(cache.a);
        cache.shape = s;
    }
    const QvlFlt a = cache.a, p = cache.p, uf = cache.uf, d = cache.d;
    for (;;) {
        const QvlFlt u1 = RandomNumber(seed);
        QvlFlt x, w;
        if (u1 > p) {
            x = a - std::log((1.0 - u1) / (1.0 - p));
            w = a * std::log(x) - d;
        } else if (u1 > uf) {
            x = a * std::pow(u1 / p, 1.0 / s);
            w = x;
        } else {
            return 0.0;  // the variate would underflow below about 1e-37
        }
        const QvlFlt u2 = RandomNumber(seed);
        if (w < 1.0 - u2) return x;
        if (u2 <= 0.0) return x;
        if ((w + 1.0) * u2 < 1.0 && w < -std::log(u2)) return x;
    }
}

QvlFlt RndGamma2(QvlFlt s, int* seed) {
    RndGamma2Cache& cache = rndGamma2Cache;
    if (!CacheHolds(cache.shape, s)) {
        cache.b = s - 1.0;
        cache.h = std::sqrt(3.0 * s - 0.75);
        cache.shape = s;
    }
    const QvlFlt b = cache.b, h = cache.h;
    for (;;) {
        QvlFlt g, f, x;
        do {
            const QvlFlt u = RandomNumber(seed);
            g = u - u * u;
            f = (u - 0.5) * h / std::sqrt(g);
            x = b + f;
        } while (x <= 0.0);
        const QvlFlt v = RandomNumber(seed);
        const QvlFlt q = 64.0 * v * v * g * g * g;
        if (x - 2.0 * f * f > x * q) return x;
        if (2.0 * (b * std::log(x / b) - f) > std::log(q)) return x;
    }
}

QvlFlt GammaRandomVariable(QvlFlt shape, QvlFlt rate, int* seed) { return RndGamma(shape, seed) / rate; }

void DirichletRandomVariable(QvlFlt* alpha, QvlFlt* z, int n, int* seed) {
    if (n <= 0) return;
    QvlFlt sum = 0.0;
    for (int i = 0; i < n; i++) {
        z[i] = RndGamma(alpha[i], seed);
        sum += z[i];
    }
    if (sum == 0.0) {
        // Every gamma component underflowed to 0: the draw carries no
        // information about the proportions, so they are taken as equal.
        for (int i = 0; i < n; i++) z[i] = 1.0 / n;
        return;
    }
    for (int i = 0; i < n; i++) z[i] /= sum;
}

}  // namespace qv
