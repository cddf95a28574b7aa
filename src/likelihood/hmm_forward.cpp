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
// The forward vector is left as it is while its largest value stays within
// [2^-64, 2^64]: a character then cannot be impossible (its likelihood
// given the ones before is at least 2^-128), and every value down to 2^-958
// of the largest keeps its precision. Outside, it is rescaled to [1, 2).
const QvlFlt kKeepLow = std::ldexp(1.0, -64);
const QvlFlt kKeepHigh = std::ldexp(1.0, 64);
// A largest value outside [2^-700, 2^700] from a forward vector that was not
// near 1 is computed again from the rescaled vector, so that no value is
// cut short by underflow or lost to overflow.
const QvlFlt kRedoLow = std::ldexp(1.0, -700);
const QvlFlt kRedoHigh = std::ldexp(1.0, 700);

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

// The values of character i given the forward vector f of the characters
// before it: g[k] = R[k] sum_l f[l] P[l][k] (the sum over l in order), or
// R[k] (sum_l f[l]) / K after a data break, or R[k] for the first.
template <int KC>
inline void Step(int K, long i, int jump, const QvlFlt* R, const QvlFlt* f, const QvlFlt* powers, QvlFlt* g) {
    if (i == 0) {
#pragma GCC unroll 8
        for (int k = 0; k < K; k++) g[k] = R[k];
    } else if (jump >= BIG_JUMP || jump <= 0) {
        QvlFlt sum = 0.0;
#pragma GCC unroll 8
        for (int l = 0; l < K; l++) sum += f[l];
#pragma GCC unroll 8
        for (int k = 0; k < K; k++) g[k] = R[k] * sum / K;
    } else {
        const QvlFlt* P = powers + static_cast<long>(jump) * K * K;
#pragma GCC unroll 8
        for (int k = 0; k < K; k++) g[k] = f[0] * P[k];
#pragma GCC unroll 8
        for (int l = 1; l < K; l++)
#pragma GCC unroll 8
            for (int k = 0; k < K; k++) g[k] += f[l] * P[l * K + k];
#pragma GCC unroll 8
        for (int k = 0; k < K; k++) g[k] *= R[k];
    }
}

template <int KC>
inline QvlFlt LargestOf(int K, const QvlFlt* g) {
    QvlFlt b = 0.0;
#pragma GCC unroll 8
    for (int k = 0; k < K; k++) b = g[k] > b ? g[k] : b;  // a NaN is never the largest
    return b;
}

// f times 2^-e, and e added to the exponent, with e that of f's largest
// value b: the largest becomes one in [1, 2).
template <int KC>
inline void Rescale(int K, QvlFlt b, QvlFlt* f, long* exponent) {
    QvlFlt scale = 1.0;
    *exponent += BinaryExponent(b, &scale);
#pragma GCC unroll 8
    for (int k = 0; k < K; k++) f[k] *= scale;
}

// The forward vector of the characters so far is f times 2^exponent; fMax
// is f's largest value (1 before the first character).
template <int KC>
int Forward(const HmmStep* steps, long n, int numCats, const QvlFlt* rates, const CLFlt* scalers,
            const QvlFlt* powers, QvlFlt* lnL) {
    const int K = KC > 0 ? KC : numCats;
    CatVector<KC> fv(K), gv(K);
    QvlFlt* f = fv.data();
    QvlFlt* g = gv.data();
#pragma GCC unroll 8
    for (int k = 0; k < K; k++) f[k] = 0.0;
    QvlFlt fMax = 1.0, scalerSum = 0.0;
    long exponent = 0;
    for (long i = 0; i < n; i++) {
        const HmmStep& s = steps[i];
        const QvlFlt* R = rates + s.rateOffset;
        Step<KC>(K, i, s.jump, R, f, powers, g);
        QvlFlt b = LargestOf<KC>(K, g);
        if (!(b >= kKeepLow && b <= kKeepHigh)) {
            if (!(b >= kRedoLow && b <= kRedoHigh) && !(fMax >= 1.0 && fMax < 2.0)) {
                Rescale<KC>(K, fMax, f, &exponent);
                fMax = LargestOf<KC>(K, f);
                Step<KC>(K, i, s.jump, R, f, powers, g);
                b = LargestOf<KC>(K, g);
            }
            // b / fMax is the character's likelihood given the ones before
            // it (up to the scale); fMax is at least 1 when b is not finite.
            if (!(b >= SITE_LIKE_EPSILON * fMax && b <= SITE_LIKE_LARGEST)) {
                *lnL = -HUGE_VAL;
                return ERROR;
            }
            Rescale<KC>(K, b, g, &exponent);
            b = LargestOf<KC>(K, g);
        }
#pragma GCC unroll 8
        for (int k = 0; k < K; k++) f[k] = g[k];
        fMax = b;
        scalerSum += scalers[s.compChar];
    }
    QvlFlt sum = 0.0;
#pragma GCC unroll 8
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
