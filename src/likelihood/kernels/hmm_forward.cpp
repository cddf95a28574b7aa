// The forward recursion, compiled for each usual number of categories (the
// vectors then live in registers, in pairs for an even number, and the
// products unroll) and once for any number.
#include "likelihood/kernels/hmm_forward.h"

#include "likelihood/site_like.h"
#include "likelihood/storage/like_storage.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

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

// Two categories at once: the forward vectors of an even number of
// categories are held and multiplied in pairs (one vector register each on
// the usual processors), each pair worked as two separate values would be.
using Pair = QvlFlt __attribute__((vector_size(2 * sizeof(QvlFlt))));

inline QvlFlt Lane(QvlFlt x, int) { return x; }
inline QvlFlt Lane(Pair x, int i) { return x[i]; }

template <typename V>
inline V Splat(QvlFlt x) {
    if constexpr (std::is_same_v<V, Pair>)
        return Pair{x, x};
    else
        return x;
}

template <typename V>
inline V Load(const QvlFlt* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The forward vector of K values: in a fixed array of pairs for a known
// even K, of single values for a known odd K, else in a vector.
template <int KC, bool = KC % 2 == 0>
struct CatVector {
    using V = Pair;
    static constexpr int W = 2;
    explicit CatVector(int) {}
    V* data() { return v; }
    V v[KC / 2];
};

template <int KC>
struct CatVector<KC, false> {
    using V = QvlFlt;
    static constexpr int W = 1;
    explicit CatVector(int) {}
    V* data() { return v; }
    V v[KC];
};

template <>
struct CatVector<0, true> {
    using V = QvlFlt;
    static constexpr int W = 1;
    explicit CatVector(int K) : v(static_cast<std::size_t>(K)) {}
    V* data() { return v.data(); }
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
// before it (K values in K / W vectors of W): g[k] = R[k] sum_l f[l] P[l][k]
// (the sum over l in order), or R[k] (sum_l f[l]) / K after a data break,
// or R[k] for the first.
template <typename V, int W>
inline void Step(int K, long i, int jump, const QvlFlt* R, const V* f, const QvlFlt* powers, V* g) {
    const int n = K / W;
    if (i == 0) {
#pragma GCC unroll 8
        for (int j = 0; j < n; j++) g[j] = Load<V>(R + j * W);
    } else if (jump >= BIG_JUMP || jump <= 0) {
        QvlFlt sum = 0.0;
#pragma GCC unroll 8
        for (int l = 0; l < K; l++) sum += Lane(f[l / W], l % W);
#pragma GCC unroll 8
        for (int j = 0; j < n; j++) g[j] = Load<V>(R + j * W) * Splat<V>(sum) / Splat<V>(K);
    } else {
        const QvlFlt* P = powers + static_cast<long>(jump) * K * K;
        const V f0 = Splat<V>(Lane(f[0], 0));
#pragma GCC unroll 8
        for (int j = 0; j < n; j++) g[j] = f0 * Load<V>(P + j * W);
#pragma GCC unroll 8
        for (int l = 1; l < K; l++) {
            const V fl = Splat<V>(Lane(f[l / W], l % W));
#pragma GCC unroll 8
            for (int j = 0; j < n; j++) g[j] += fl * Load<V>(P + l * K + j * W);
        }
#pragma GCC unroll 8
        for (int j = 0; j < n; j++) g[j] *= Load<V>(R + j * W);
    }
}

template <typename V, int W>
inline QvlFlt LargestOf(int K, const V* g) {
    QvlFlt b = 0.0;
#pragma GCC unroll 8
    for (int k = 0; k < K; k++) {
        const QvlFlt x = Lane(g[k / W], k % W);
        b = x > b ? x : b;  // a NaN is never the largest
    }
    return b;
}

// f times 2^-e, and e added to the exponent, with e that of f's largest
// value b: the largest becomes one in [1, 2).
template <typename V, int W>
inline void Rescale(int K, QvlFlt b, V* f, long* exponent) {
    QvlFlt scale = 1.0;
    *exponent += BinaryExponent(b, &scale);
    const V s = Splat<V>(scale);
    const int n = K / W;
#pragma GCC unroll 8
    for (int j = 0; j < n; j++) f[j] *= s;
}

// The forward vector of the characters so far is f times 2^exponent; fMax
// is f's largest value (1 before the first character).
template <int KC>
int Forward(const HmmStep* steps, long n, int numCats, const QvlFlt* rates, const CLFlt* scalers, const QvlFlt* powers,
            QvlFlt* lnL) {
    using Cats = CatVector<KC>;
    using V = typename Cats::V;
    constexpr int W = Cats::W;
    const int K = KC > 0 ? KC : numCats;
    Cats fv(K), gv(K);
    V* f = fv.data();
    V* g = gv.data();
#pragma GCC unroll 8
    for (int j = 0; j < K / W; j++) f[j] = Splat<V>(0.0);
    QvlFlt fMax = 1.0, scalerSum = 0.0;
    long exponent = 0;
    for (long i = 0; i < n; i++) {
        const HmmStep& s = steps[i];
        const QvlFlt* R = rates + s.rateOffset;
        Step<V, W>(K, i, s.jump, R, f, powers, g);
        QvlFlt b = LargestOf<V, W>(K, g);
        if (!(b >= kKeepLow && b <= kKeepHigh)) {
            if (!(b >= kRedoLow && b <= kRedoHigh) && !(fMax >= 1.0 && fMax < 2.0)) {
                Rescale<V, W>(K, fMax, f, &exponent);
                fMax = LargestOf<V, W>(K, f);
                Step<V, W>(K, i, s.jump, R, f, powers, g);
                b = LargestOf<V, W>(K, g);
            }
            // b / fMax is the character's likelihood given the ones before
            // it (up to the scale); fMax is at least 1 when b is not finite.
            if (!(b >= SITE_LIKE_EPSILON * fMax && b <= SITE_LIKE_LARGEST)) {
                *lnL = -HUGE_VAL;
                return ERROR;
            }
            Rescale<V, W>(K, b, g, &exponent);
            b = LargestOf<V, W>(K, g);
        }
#pragma GCC unroll 8
        for (int j = 0; j < K / W; j++) f[j] = g[j];
        fMax = b;
        scalerSum += scalers[s.compChar];
    }
    QvlFlt sum = 0.0;
#pragma GCC unroll 8
    for (int k = 0; k < K; k++) sum += Lane(f[k / W], k % W);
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
