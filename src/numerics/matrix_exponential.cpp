// Transition probabilities from an eigen system, and the matrix exponential
// by the diagonal Pade approximation.
#include "numerics/matrix_exponential.h"

#include "numerics/linear_algebra.h"
#include "numerics/matrices.h"
#include "numerics/scratch.h"
#include "numerics/special_functions.h"

#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace qv {

namespace {

using ExpScratch = ScratchVector<QvlFlt, SCRATCH_INLINE_LEN>;
const char* const kScratchFailure = "Error: Problem allocating a square matrix of doubles.\n";

// sum_k c[k] x[k]: one element of P from its contiguous run of c_ijk. Four
// partial sums let the multiply-adds overlap instead of waiting on one chain.
inline QvlFlt DotCijk(int n, const QvlFlt* c, const QvlFlt* x) {
    QvlFlt s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int k = 0;
    for (; k + 3 < n; k += 4) {
        s0 += c[k] * x[k];
        s1 += c[k + 1] * x[k + 1];
        s2 += c[k + 2] * x[k + 2];
        s3 += c[k + 3] * x[k + 3];
    }
    for (; k < n; k++) s0 += c[k] * x[k];
    return (s0 + s1) + (s2 + s3);
}

// P = sum_k c_ijk x_k for every element, negative sums clipped to 0.
void SumCijk(int n, const QvlFlt* cijk, const QvlFlt* x, CLFlt* p) {
    const QvlFlt* c = cijk;
    for (int ij = 0; ij < n * n; ij++, c += n) {
        const QvlFlt sum = DotCijk(n, c, x);
        p[ij] = sum < 0.0 ? 0.0f : static_cast<CLFlt>(sum);
    }
}

#if defined(__x86_64__)
// The same sums four lanes at a time. Lane l accumulates the products of
// k = l mod 4 in the order of DotCijk, with a separate multiply and add (no
// fused multiply-add), and the lanes are joined as DotCijk joins its partial
// sums: the results are the same to the last bit on every processor.

// Four elements at once (n a multiple of 4): four independent accumulators,
// joined by pairwise horizontal sums.
__attribute__((target("avx2"))) void SumCijkAvx2By4(int n, const QvlFlt* cijk, const QvlFlt* x, CLFlt* p) {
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
        // max(0, sum) keeps a NaN sum and clips negative ones, as SumCijk does.
        _mm_storeu_ps(p + ij, _mm256_cvtpd_ps(_mm256_max_pd(zero, sum)));
    }
}

__attribute__((target("avx2"))) void SumCijkAvx2(int n, const QvlFlt* cijk, const QvlFlt* x, CLFlt* p) {
    if (n % 4 == 0) {
        SumCijkAvx2By4(n, cijk, x, p);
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
}
#endif

using SumCijkFxn = void (*)(int, const QvlFlt*, const QvlFlt*, CLFlt*);

SumCijkFxn ChooseSumCijk() {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) return SumCijkAvx2;
#endif
    return SumCijk;
}

}  // namespace

void CalcTiProbsFromCijk(int n, const QvlFlt* cijk, const QvlFlt* eigenValues, QvlFlt t, CLFlt* p) {
    static const SumCijkFxn sum = ChooseSumCijk();
    ExpScratch expt(n, kScratchFailure);
    for (int k = 0; k < n; k++) expt[k] = std::exp(eigenValues[k] * t);
    sum(n, cijk, expt.data(), p);
}

void TiProbsUsingEigens(int n, QvlFlt* cijk, QvlFlt* eigenValues, QvlFlt v, QvlFlt r, QvlFlt** p, QvlFlt** f1,
                        QvlFlt** f2) {
    const bool derivatives = (f1 != nullptr && f2 != nullptr);
    ExpScratch expt(n, kScratchFailure);
    ExpScratch d1(n, kScratchFailure);
    ExpScratch d2(n, kScratchFailure);
    for (int k = 0; k < n; k++) {
        const QvlFlt lambdaR = eigenValues[k] * r;
        expt[k] = std::exp(eigenValues[k] * v * r);
        d1[k] = lambdaR * expt[k];
        d2[k] = lambdaR * lambdaR * expt[k];
    }
    const QvlFlt* c = cijk;
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++, c += n) {
            const QvlFlt sum = DotCijk(n, c, expt.data());
            p[i][j] = sum < 0.0 ? 0.0 : sum;
            if (derivatives) {
                f1[i][j] = DotCijk(n, c, d1.data());
                f2[i][j] = DotCijk(n, c, d2.data());
            }
        }
    }
}

int SetQvalue(QvlFlt tol) {
    if (tol >= 8.0) return 0;
    // The factorials of 2q + 1 stay finite up to this degree.
    const int maxDegree = 84;
    for (int q = 1; q < maxDegree; q++) {
        const QvlFlt factQ = Factorial(q);
        const QvlFlt bound = std::pow(2.0, 3.0 - 2.0 * q) * factQ * factQ / (Factorial(2 * q) * Factorial(2 * q + 1));
        if (bound <= tol) return q;
    }
    return maxDegree;
}

int LogBase2Plus1(QvlFlt x) {
    if (!std::isfinite(x)) return 0;
    int j = 0;
    while (x > 0.9999999) {
        x /= 2.0;
        j++;
    }
    return j;
}

void DivideByTwos(int n, QvlFlt** a, int k) {
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) a[i][j] = std::ldexp(a[i][j], -k);
}

void ComputeMatrixExponential(int n, QvlFlt** a, int q, QvlFlt** f) {
    QvlFlt** d = AllocateSquareDoubleMatrix(n);
    QvlFlt** nMat = AllocateSquareDoubleMatrix(n);
    QvlFlt** x = AllocateSquareDoubleMatrix(n);
    QvlFlt** cX = AllocateSquareDoubleMatrix(n);
    SetToIdentity(n, d);
    SetToIdentity(n, nMat);
    SetToIdentity(n, x);

    // Scale a by a power of 2 until its row norm is at most 1, where the
    // approximation of the chosen degree is accurate.
    QvlFlt norm = 0.0;
    for (int i = 0; i < n; i++) {
        QvlFlt rowSum = 0.0;
        for (int j = 0; j < n; j++) rowSum += std::fabs(a[i][j]);
        if (rowSum > norm) norm = rowSum;
    }
    const int s = LogBase2Plus1(norm);
    DivideByTwos(n, a, s);

    QvlFlt c = 1.0;
    for (int k = 1; k <= q; k++) {
        MultiplyMatrices(n, a, x, x);
        c = c * (q - k + 1) / (k * (2.0 * q - k + 1));
        MultiplyMatrixByScalar(n, x, c, cX);
        AddTwoMatrices(n, nMat, cX, nMat);
        if (k % 2 == 1) MultiplyMatrixByScalar(n, cX, -1.0, cX);
        AddTwoMatrices(n, d, cX, d);
    }

    GaussianElimination(n, d, nMat, f);
    for (int k = 0; k < s; k++) MultiplyMatrices(n, f, f, f);

    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            if (f[i][j] < 0.0) f[i][j] = std::fabs(f[i][j]);

    FreeSquareDoubleMatrix(d);
    FreeSquareDoubleMatrix(nMat);
    FreeSquareDoubleMatrix(x);
    FreeSquareDoubleMatrix(cX);
}

void TiProbsUsingPadeApprox(int n, QvlFlt** qMat, QvlFlt v, QvlFlt r, QvlFlt** p, QvlFlt** f1, QvlFlt** f2) {
    QvlFlt** a = AllocateSquareDoubleMatrix(n);
    MultiplyMatrixByScalar(n, qMat, v * r, a);
    ComputeMatrixExponential(n, a, SetQvalue(1e-7), p);
    FreeSquareDoubleMatrix(a);
    if (f1 != nullptr && f2 != nullptr) {
        MultiplyMatrices(n, qMat, p, f1);
        MultiplyMatrices(n, qMat, f1, f2);
    }
}

}  // namespace qv
