// The c_ijk sums four lanes at a time with AVX2. Lane l accumulates the
// products of k = l mod 4 in the order of DotCijk, with a separate multiply
// and add (this file is compiled with -mavx2 -mfma -ffp-contract=off), and
// the lanes are joined as DotCijk joins its partial sums: the results are
// those of the portable sums to the last bit. Everything here has internal
// linkage and runs only after the kernel registry has asked the processor.
#include "numerics/cijk_sums.h"

#if defined(__AVX2__)

#include <cstddef>
#include <immintrin.h>

namespace qv {

namespace {

// The four sums of a0 .. a3 (the lanes of each joined as (l0 + l1) +
// (l2 + l3)) stored as floats, max(0, sum) keeping a NaN sum and clipping
// negative ones, as the portable sums do.
inline void StoreJoined(__m256d a0, __m256d a1, __m256d a2, __m256d a3, CLFlt* p) {
    const __m256d h01 = _mm256_hadd_pd(a0, a1);
    const __m256d h23 = _mm256_hadd_pd(a2, a3);
    const __m256d sum = _mm256_add_pd(_mm256_permute2f128_pd(h01, h23, 0x20), _mm256_permute2f128_pd(h01, h23, 0x31));
    _mm_storeu_ps(p, _mm256_cvtpd_ps(_mm256_max_pd(_mm256_setzero_pd(), sum)));
}

// Four elements at once (n a multiple of 4): four independent accumulators,
// joined by pairwise horizontal sums.
void SumCijkBy4(int n, const QvlFlt* cijk, const QvlFlt* x, CLFlt* p) {
    const __m256d zero = _mm256_setzero_pd();
    const std::size_t stride = static_cast<std::size_t>(n);
    for (int ij = 0; ij < n * n; ij += 4) {
        const QvlFlt* c = cijk + static_cast<std::size_t>(ij) * stride;
        __m256d a0 = zero, a1 = zero, a2 = zero, a3 = zero;
        for (int k = 0; k < n; k += 4) {
            const __m256d xk = _mm256_loadu_pd(x + k);
            a0 = _mm256_add_pd(a0, _mm256_mul_pd(_mm256_loadu_pd(c + k), xk));
            a1 = _mm256_add_pd(a1, _mm256_mul_pd(_mm256_loadu_pd(c + stride + k), xk));
            a2 = _mm256_add_pd(a2, _mm256_mul_pd(_mm256_loadu_pd(c + 2 * stride + k), xk));
            a3 = _mm256_add_pd(a3, _mm256_mul_pd(_mm256_loadu_pd(c + 3 * stride + k), xk));
        }
        StoreJoined(a0, a1, a2, a3, p + ij);
    }
}

// The same for two vectors x0 and x1, each c_ijk loaded once for both.
void SumCijkPairBy4(int n, const QvlFlt* cijk, const QvlFlt* x0, const QvlFlt* x1, CLFlt* p0, CLFlt* p1) {
    const __m256d zero = _mm256_setzero_pd();
    const std::size_t stride = static_cast<std::size_t>(n);
    for (int ij = 0; ij < n * n; ij += 4) {
        const QvlFlt* c = cijk + static_cast<std::size_t>(ij) * stride;
        __m256d a0 = zero, a1 = zero, a2 = zero, a3 = zero;
        __m256d b0 = zero, b1 = zero, b2 = zero, b3 = zero;
        for (int k = 0; k < n; k += 4) {
            const __m256d xk = _mm256_loadu_pd(x0 + k);
            const __m256d yk = _mm256_loadu_pd(x1 + k);
            __m256d ck = _mm256_loadu_pd(c + k);
            a0 = _mm256_add_pd(a0, _mm256_mul_pd(ck, xk));
            b0 = _mm256_add_pd(b0, _mm256_mul_pd(ck, yk));
            ck = _mm256_loadu_pd(c + stride + k);
            a1 = _mm256_add_pd(a1, _mm256_mul_pd(ck, xk));
            b1 = _mm256_add_pd(b1, _mm256_mul_pd(ck, yk));
            ck = _mm256_loadu_pd(c + 2 * stride + k);
            a2 = _mm256_add_pd(a2, _mm256_mul_pd(ck, xk));
            b2 = _mm256_add_pd(b2, _mm256_mul_pd(ck, yk));
            ck = _mm256_loadu_pd(c + 3 * stride + k);
            a3 = _mm256_add_pd(a3, _mm256_mul_pd(ck, xk));
            b3 = _mm256_add_pd(b3, _mm256_mul_pd(ck, yk));
        }
        StoreJoined(a0, a1, a2, a3, p0 + ij);
        StoreJoined(b0, b1, b2, b3, p1 + ij);
    }
}

// Leaves the upper halves of the vector registers clean for the portable
// code after it, on every path and in every build (an unoptimised build
// does not clear them by itself).
void SumCijk(int n, const QvlFlt* cijk, const QvlFlt* x, CLFlt* p) {
    if (n % 4 == 0) {
        SumCijkBy4(n, cijk, x, p);
        _mm256_zeroupper();
        return;
    }
    const int n4 = n & ~3;
    const QvlFlt* c = cijk;
    for (int ij = 0; ij < n * n; ij++, c += n) {
        __m256d acc = _mm256_setzero_pd();
        for (int k = 0; k < n4; k += 4)
            acc = _mm256_add_pd(acc, _mm256_mul_pd(_mm256_loadu_pd(c + k), _mm256_loadu_pd(x + k)));
        alignas(32) QvlFlt lane[4];
        _mm256_store_pd(lane, acc);
        for (int k = n4; k < n; k++) lane[0] += c[k] * x[k];
        const QvlFlt sum = (lane[0] + lane[1]) + (lane[2] + lane[3]);
        p[ij] = sum < 0.0 ? 0.0f : static_cast<CLFlt>(sum);
    }
    _mm256_zeroupper();
}

void SumCijkPair(int n, const QvlFlt* cijk, const QvlFlt* x0, const QvlFlt* x1, CLFlt* p0, CLFlt* p1) {
    if (n % 4 == 0) {
        SumCijkPairBy4(n, cijk, x0, x1, p0, p1);
        _mm256_zeroupper();
        return;
    }
    SumCijk(n, cijk, x0, p0);
    SumCijk(n, cijk, x1, p1);
}

constexpr CijkSumsTable kAvx2Table = {"avx2", &SumCijk, &SumCijkPair};

}  // namespace

const CijkSumsTable* CijkSumsAvx2() { return &kAvx2Table; }

}  // namespace qv

#else

namespace qv {
const CijkSumsTable* CijkSumsAvx2() { return nullptr; }
}  // namespace qv

#endif
