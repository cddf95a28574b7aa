// The c_ijk sums four lanes at a time with AVX2. Lane l accumulates the
// products of k = l mod 4 in the order of DotCijk, with a separate multiply
// and add (this file is compiled with -mavx2 -mfma -ffp-contract=off), and
// the lanes are joined as DotCijk joins its partial sums: the results are
// those of the portable sums to the last bit. Everything here has internal
// linkage and runs only after the kernel registry has asked the processor.
#include "numerics/cijk_sums.h"

#if defined(__AVX2__)

#include <immintrin.h>

#include <cstddef>

namespace qv {

namespace {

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
        // (l0 + l1) and (l2 + l3) of each element, then their sum.
        const __m256d h01 = _mm256_hadd_pd(a0, a1);
        const __m256d h23 = _mm256_hadd_pd(a2, a3);
        const __m256d sum = _mm256_add_pd(_mm256_permute2f128_pd(h01, h23, 0x20), _mm256_permute2f128_pd(h01, h23, 0x31));
        // max(0, sum) keeps a NaN sum and clips negative ones, as the portable sums do.
        _mm_storeu_ps(p + ij, _mm256_cvtpd_ps(_mm256_max_pd(zero, sum)));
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
        for (int k = 0; k < n4; k += 4) acc = _mm256_add_pd(acc, _mm256_mul_pd(_mm256_loadu_pd(c + k), _mm256_loadu_pd(x + k)));
        alignas(32) QvlFlt lane[4];
        _mm256_store_pd(lane, acc);
        for (int k = n4; k < n; k++) lane[0] += c[k] * x[k];
        const QvlFlt sum = (lane[0] + lane[1]) + (lane[2] + lane[3]);
        p[ij] = sum < 0.0 ? 0.0f : static_cast<CLFlt>(sum);
    }
    _mm256_zeroupper();
}

constexpr CijkSumsTable kAvx2Table = {"avx2", &SumCijk};

}  // namespace

const CijkSumsTable* CijkSumsAvx2() { return &kAvx2Table; }

}  // namespace qv

#else

namespace qv {
const CijkSumsTable* CijkSumsAvx2() { return nullptr; }
}  // namespace qv

#endif
