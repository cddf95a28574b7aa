// Natural logarithm of W floats at once, for the node scalers of the vector
// kernels, written with the compiler's vector extensions so that each
// instruction-set translation unit gets it at its own width.
//
// The method is the classic single-precision one: x = 2^e m with m in
// [sqrt(1/2), sqrt(2)), log(x) = e log(2) + log(m), log(m) from a degree-9
// polynomial in m - 1, log(2) split in two parts. It agrees with logf within
// about one unit in the last place, subnormal inputs included. Internal
// linkage, as everything the kernels include.
#pragma once

#include <cstring>

namespace qv {
namespace {

template <int W>
struct FloatLanes {
    typedef float F __attribute__((vector_size(4 * W)));
    typedef int I __attribute__((vector_size(4 * W)));
};

constexpr float kSmallestNormalFloat = 1.17549435e-38f;
constexpr float kLargestFloat = 3.40282347e+38f;

// log of every lane; lanes must be positive and finite. The casts between
// the float and int vectors reinterpret the bits.
template <int W>
inline typename FloatLanes<W>::F VectorLogf(typename FloatLanes<W>::F x) {
    using F = typename FloatLanes<W>::F;
    using I = typename FloatLanes<W>::I;
    const F zero = {};
    // Subnormals are brought into the normal range first.
    const I subnormal = x < zero + kSmallestNormalFloat;
    const F scaled = x * 16777216.0f;
    I bits = ((I)scaled & subnormal) | ((I)x & ~subnormal);
    // x = 2^e m with m in [0.5, 1).
    I e = ((bits >> 23) & 0xff) - 126 - (subnormal & 24);
    bits = (bits & 0x007fffff) | 0x3f000000;
    F m = (F)bits;
    // m < sqrt(1/2): use 2m - 1 and e - 1, else m - 1.
    const I low = m < zero + 0.707106781186547524f;
    e += low;
    const F doubled = m + m;
    const I chosen = ((I)doubled & low) | ((I)m & ~low);
    const F t = (F)chosen - 1.0f;
    const F z = t * t;
    F y = 7.0376836292e-2f * t - 1.1514610310e-1f;
    y = y * t + 1.1676998740e-1f;
    y = y * t - 1.2420140846e-1f;
    y = y * t + 1.4249322787e-1f;
    y = y * t - 1.6668057665e-1f;
    y = y * t + 2.0000714765e-1f;
    y = y * t - 2.4999993993e-1f;
    y = y * t + 3.3333331174e-1f;
    y = y * t * z;
    const F fe = __builtin_convertvector(e, F);
    y += -2.12194440e-4f * fe;
    y += -0.5f * z;
    return t + y + 0.693359375f * fe;
}

// The scalers of W characters: each holds the largest value M of its
// character and becomes log M (0 when M is 0 or not a number, M itself when
// M is infinite, so that the state is refused later).
template <int W>
inline typename FloatLanes<W>::F LogOfScalers(typename FloatLanes<W>::F m) {
    using F = typename FloatLanes<W>::F;
    using I = typename FloatLanes<W>::I;
    const F zero = {};
    const I usable = (m > zero) & (m <= zero + kLargestFloat);
    const I tooLarge = m > zero + kLargestFloat;
    const F logs = VectorLogf<W>(m);
    return (F)(((I)logs & usable) | ((I)m & tooLarge));
}

// For n (at most W) scalers: each becomes log M as above and, when
// treeScaler is not null, is added to the tree scaler, after oldScaler (the
// node's previous scalers, when not null) has been taken out of it.
template <int W>
inline void LogScalersBlock(float* scaler, float* treeScaler, int n, const float* oldScaler = nullptr) {
    using F = typename FloatLanes<W>::F;
    F m, t = {}, o = {};
    if (n == W) {
        std::memcpy(&m, scaler, sizeof m);
        if (treeScaler != nullptr) std::memcpy(&t, treeScaler, sizeof t);
        if (oldScaler != nullptr) std::memcpy(&o, oldScaler, sizeof o);
    } else {
        for (int i = 0; i < W; ++i) {
            m[i] = i < n ? scaler[i] : 1.0f;
            t[i] = i < n && treeScaler != nullptr ? treeScaler[i] : 0.0f;
            o[i] = i < n && oldScaler != nullptr ? oldScaler[i] : 0.0f;
        }
    }
    const F s = LogOfScalers<W>(m);
    if (oldScaler != nullptr) t -= o;
    t += s;
    if (n == W) {
        std::memcpy(scaler, &s, sizeof s);
        if (treeScaler != nullptr) std::memcpy(treeScaler, &t, sizeof t);
    } else {
        for (int i = 0; i < n; ++i) {
            scaler[i] = s[i];
            if (treeScaler != nullptr) treeScaler[i] = t[i];
        }
    }
}

}  // namespace
}  // namespace qv
