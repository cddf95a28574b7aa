// Transition probabilities from an eigen system, and the matrix exponential
// by the diagonal Pade approximation.
#include "numerics/matrix_exponential.h"

#include "numerics/cijk_sums.h"
#include "numerics/linear_algebra.h"
#include "numerics/matrices.h"
#include "numerics/scratch.h"
#include "numerics/special_functions.h"

#include <cmath>

namespace qv {

namespace {

using ExpScratch = ScratchVector<QvlFlt, SCRATCH_INLINE_LEN>;
// Turns a rate matrix or its eigen system into transition probabilities. With an eigen system, the
// exponentials are computed once per eigenvalue and then combined with the coefficients for each
// cell. Without one, the matrix is scaled down, approximated by a quotient of two matrix
// polynomials through a linear solve, and squared back up.
const char* const kScratchFailure = "Error: Problem allocating a square matrix of doubles.\n";

}  // namespace

void CalcTiProbsFromCijk(int n, const QvlFlt* cijk, const QvlFlt* eigenValues, QvlFlt t, CLFlt* p) {
    ExpScratch expt(n, kScratchFailure);
    for (int k = 0; k < n; k++) expt[k] = std::exp(eigenValues[k] * t);
    CijkSumsInUse().sums(n, cijk, expt.data(), p);
}

void CalcTiProbsFromCijkPair(int n, const QvlFlt* cijk, const QvlFlt* eigenValues, QvlFlt t0, QvlFlt t1, CLFlt* p0,
                             CLFlt* p1) {
    ExpScratch x0(n, kScratchFailure);
    ExpScratch x1(n, kScratchFailure);
    for (int k = 0; k < n; k++) {
        x0[k] = std::exp(eigenValues[k] * t0);
        x1[k] = std::exp(eigenValues[k] * t1);
    }
    CijkSumsInUse().sumsPair(n, cijk, x0.data(), x1.data(), p0, p1);
}

void TiProbsUsingEigens(int n, QvlFlt* cijk, QvlFlt* eigenValues, QvlFlt v, QvlFlt r, QvlFlt** p, QvlFlt** f1,
                        QvlFlt** f2) {
    // Both derivative matrices must be given; with only one, neither is filled.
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
    // c advances by n per cell, so it always points at (i * n + j) * n; for n = 4, i = 1, j = 2
    // that is 24.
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

// For a tolerance of 1e-7 the bounds run about 0.17, 6.9e-4, 1.2e-6 and 1.2e-9, so the degree is
// 4. If no smaller degree meets tol, maxDegree is returned.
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
    // Halving infinity leaves it infinite, so the loop below would never end.
    if (!std::isfinite(x)) return 0;
    int j = 0;
    // 3 goes to 1.5 and 0.75, giving 2; exactly 1 is still halved once.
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

// Builds numerator nMat and denominator d together from powers of a, solves d f = nMat, then
// undoes the scaling. A degree of 0 leaves both as identities, so f is the identity.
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
        // x holds a^k after this step, with a already scaled.
        MultiplyMatrices(n, a, x, x);
        // Each coefficient follows from the one before; degree 4 gives 1/2, 3/28, 1/84 and 1/1680.
        c = c * (q - k + 1) / (k * (2.0 * q - k + 1));
        MultiplyMatrixByScalar(n, x, c, cX);
        AddTwoMatrices(n, nMat, cX, nMat);
        // The denominator is the numerator taken at -a, so odd powers change sign. This must
        // follow the addition to nMat.
        if (k % 2 == 1) MultiplyMatrixByScalar(n, cX, -1.0, cX);
        AddTwoMatrices(n, d, cX, d);
    }

    // With the row norm at most 1, the degree 4 terms move d from the identity by at most about
    // 0.62, so its diagonal dominates and elimination without row exchanges works.
    GaussianElimination(n, d, nMat, f);
    // exp(a) is exp(a / 2^s) raised to 2^s, hence s squarings: a norm of 3 gives s = 2.
    for (int k = 0; k < s; k++) MultiplyMatrices(n, f, f, f);

    // Negative elements take their absolute value here, unlike the eigen route, which sets them to
    // 0.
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
    // The product goes into a separate matrix because ComputeMatrixExponential scales its input in
    // place, and qMat is needed again for f1 and f2.
    MultiplyMatrixByScalar(n, qMat, v * r, a);
    ComputeMatrixExponential(n, a, SetQvalue(1e-7), p);
    FreeSquareDoubleMatrix(a);
    if (f1 != nullptr && f2 != nullptr) {
        MultiplyMatrices(n, qMat, p, f1);
        MultiplyMatrices(n, qMat, f1, f2);
    }
}

}  // namespace qv
