// The forward recursion, compiled for each usual number of categories (the
// vectors then live in registers and the products unroll) and once for any
// number.
#include "likelihood/hmm_forward.h"

#include "likelihood/like_storage.h"
#include "likelihood/site_like.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace qv {

namespace {

constexpr int kMantissaBits = 52;
constexpr int kExponentBias = 1023;
// Up to this binary exponent of the largest value the scale factor 2^-e is
// a normal number made from its bits.
constexpr int kLargestFastExponent = 1000;

// The forward vector of K values, in a fixed array for a known K.
template <int KC>
struct CatVector {
    explicit CatVector(int) {}
    QvlFlt* data() { return v; }
    QvlFlt v[KC];
};

template <>
struct CatVector<0> {
    explicit CatVector(int K) : v(static_cast<std::size_t>(K)) {}
    QvlFlt* data() { return v.data(); }
    std::vector<QvlFlt> v;
};

// The binary exponent e of a positive normal number b, and 2^-e.
inline int BinaryExponent(QvlFlt b, QvlFlt* inverse) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &b, sizeof bits);
    const int e = static_cast<int>(bits >> kMantissaBits) - kExponentBias;
    if (e > kLargestFastExponent) {
        *inverse = std::ldexp(1.0, -e);
    } else {
        const std::uint64_t scale = static_cast<std::uint64_t>(kExponentBias - e) << kMantissaBits;
        std::memcpy(inverse, &scale, sizeof scale);
    }
    return e;
}

// f holds the forward vector divided by 2^exponent, its largest value
// fMax in [1, 2) (1 before the first character).
template <int KC>
int Forward(const HmmStep* steps, long n, int numCats, const QvlFlt* rates, const CLFlt* scalers,
            const QvlFlt* powers, QvlFlt* lnL) {
    const int K = KC > 0 ? KC : numCats;
    const long KK = static_cast<long>(K) * K;
    CatVector<KC> fv(K), gv(K);
    QvlFlt* f = fv.data();
    QvlFlt* g = gv.data();
    for (int k = 0; k < K; k++) f[k] = 0.0;
    QvlFlt fMax = 1.0, scalerSum = 0.0;
    long exponent = 0;
    for (long i = 0; i < n; i++) {
        const HmmStep& s = steps[i];
        const QvlFlt* R = rates + s.rateOffset;
        const int jump = s.jump;
        if (i == 0) {
            for (int k = 0; k < K; k++) g[k] = R[k];
        } else if (jump >= BIG_JUMP || jump <= 0) {
            QvlFlt sum = 0.0;
            for (int l = 0; l < K; l++) sum += f[l];
            for (int k = 0; k < K; k++) g[k] = R[k] * sum / K;
        } else {
            // g[k] = R[k] sum_l f[l] P[l][k], the sum over l in order.
            const QvlFlt* P = powers + jump * KK;
#pragma GCC unroll 8
            for (int k = 0; k < K; k++) g[k] = f[0] * P[k];
#pragma GCC unroll 8
            for (int l = 1; l < K; l++)
#pragma GCC unroll 8
                for (int k = 0; k < K; k++) g[k] += f[l] * P[l * K + k];
#pragma GCC unroll 8
            for (int k = 0; k < K; k++) g[k] *= R[k];
        }
        QvlFlt b = 0.0;
        for (int k = 0; k < K; k++)
            if (g[k] > b) b = g[k];
        // b / fMax is the character's likelihood given the ones before it
        // (up to the scale); fMax is at least 1, so b itself must be finite.
        if (!(b >= SITE_LIKE_EPSILON * fMax && b <= SITE_LIKE_LARGEST)) {
            *lnL = -HUGE_VAL;
            return ERROR;
        }
        QvlFlt scale = 1.0;
        exponent += BinaryExponent(b, &scale);
        for (int k = 0; k < K; k++) f[k] = g[k] * scale;
        fMax = b * scale;
        scalerSum += scalers[s.compChar];
    }
    QvlFlt sum = 0.0;
    for (int k = 0; k < K; k++) sum += f[k];
    *lnL = scalerSum + (static_cast<QvlFlt>(exponent) * M_LN2 + std::log(sum / K));
    return std::isfinite(*lnL) ? NO_ERROR : ERROR;
}

}  // namespace

int HmmForward(const HmmStep* steps, long n, int K, const QvlFlt* rates, const CLFlt* scalers, const QvlFlt* powers,
               QvlFlt* lnL) {
    switch (K) {
        case 2: return Forward<2>(steps, n, K, rates, scalers, powers, lnL);
        case 3: return Forward<3>(steps, n, K, rates, scalers, powers, lnL);
        case 4: return Forward<4>(steps, n, K, rates, scalers, powers, lnL);
        case 5: return Forward<5>(steps, n, K, rates, scalers, powers, lnL);
        case 6: return Forward<6>(steps, n, K, rates, scalers, powers, lnL);
        case 8: return Forward<8>(steps, n, K, rates, scalers, powers, lnL);
        default: return Forward<0>(steps, n, K, rates, scalers, powers, lnL);
    }
}

}  // namespace qv
