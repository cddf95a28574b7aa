// Eigen systems of real rate matrices: reconstruction of Q from
// U diag(lambda) U^-1, transition probabilities from c_ijk against the closed
// form of the HKY model, complex eigenvalues, and the reporting of
// decompositions that are not valid.
#include "numerics/eigen.h"
#include "numerics/linear_algebra.h"
#include "numerics/matrix_exponential.h"

#include "rate_matrix_fixtures.h"
#include "support/capture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

using qv::complex;
using qv::QvlFlt;
using qv_test::ComplexSquareMatrix;
using qv_test::SquareMatrix;

// The outputs of one decomposition.
struct Decomposition {
    explicit Decomposition(int size)
        : n(size),
          wr(static_cast<std::size_t>(size)),
          wi(static_cast<std::size_t>(size)),
          u(size),
          uInv(size),
          cu(size),
          cuInv(size) {}
    int n;
    std::vector<QvlFlt> wr, wi;
    SquareMatrix u, uInv;
    ComplexSquareMatrix cu, cuInv;
    int result = -99;
};

Decomposition Decompose(const SquareMatrix& q) {
    Decomposition d(q.size());
    SquareMatrix work(q);  // GetEigens destroys its input
    d.result =
        qv::GetEigens(d.n, work.get(), d.wr.data(), d.wi.data(), d.u.get(), d.uInv.get(), d.cu.get(), d.cuInv.get());
    return d;
}

// max |Q - U diag(lambda) U^-1| over the elements.
QvlFlt ReconstructionError(const SquareMatrix& q, const Decomposition& d) {
    QvlFlt worst = 0.0;
    for (int i = 0; i < d.n; i++)
        for (int j = 0; j < d.n; j++) {
            QvlFlt sum = 0.0;
            for (int k = 0; k < d.n; k++) sum += d.u[i][k] * d.wr[static_cast<std::size_t>(k)] * d.uInv[k][j];
            worst = std::max(worst, std::fabs(sum - q[i][j]));
        }
    return worst;
}

std::vector<QvlFlt> Cijk(const Decomposition& d) {
    std::vector<QvlFlt> c(static_cast<std::size_t>(d.n * d.n * d.n));
    qv::CalcCijk(d.n, c.data(), d.u.get(), d.uInv.get());
    return c;
}

// The HKY transition probabilities in closed form, for the rate matrix of
// HkyRateMatrix (transversion rate beta pi_j, transition rate kappa beta pi_j,
// beta chosen for mean rate 1). Pi_j is the total frequency of j's class
// (purines A, G or pyrimidines C, T).
QvlFlt HkyProbability(int i, int j, QvlFlt t, QvlFlt kappa, const std::vector<QvlFlt>& pi) {
    const bool purine[4] = {true, false, true, false};
    const QvlFlt piR = pi[0] + pi[2], piY = pi[1] + pi[3];
    const QvlFlt beta = 1.0 / (2.0 * piR * piY + 2.0 * kappa * (pi[0] * pi[2] + pi[1] * pi[3]));
    const QvlFlt pj = pi[static_cast<std::size_t>(j)];
    const QvlFlt classJ = purine[j] ? piR : piY;
    const QvlFlt e1 = std::exp(-beta * t);
    const QvlFlt e2 = std::exp(-beta * t * (1.0 + classJ * (kappa - 1.0)));
    if (purine[i] != purine[j]) return pj * (1.0 - e1);
    if (i == j) return pj + pj * (1.0 / classJ - 1.0) * e1 + ((classJ - pj) / classJ) * e2;
    return pj + pj * (1.0 / classJ - 1.0) * e1 - (pj / classJ) * e2;
}

TEST(GetEigens, EqualRatesMatrix) {
    // Rates 1/3 between every pair: eigenvalues 0 and three times -4/3.
    SquareMatrix q(4);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) q[i][j] = (i == j) ? -1.0 : 1.0 / 3.0;
    const Decomposition d = Decompose(q);
    ASSERT_EQ(d.result, qv::EIGENS_REAL);
    std::vector<QvlFlt> sorted(d.wr);
    std::sort(sorted.begin(), sorted.end());
    for (int k = 0; k < 3; k++) EXPECT_NEAR(sorted[static_cast<std::size_t>(k)], -4.0 / 3.0, 1e-12);
    EXPECT_NEAR(sorted[3], 0.0, 1e-12);
    for (QvlFlt v : d.wi) EXPECT_EQ(v, 0.0);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            QvlFlt sum = 0.0;
            for (int k = 0; k < 4; k++) sum += d.u[i][k] * d.uInv[k][j];
            EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-12);
        }
}

TEST(GetEigens, DiagonalMatrixNeedsNoIteration) {
    SquareMatrix q(3, {-2, 0, 0, 0, -0.5, 0, 0, 0, 0});
    const Decomposition d = Decompose(q);
    ASSERT_EQ(d.result, qv::EIGENS_REAL);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(d.wr[static_cast<std::size_t>(i)], q[i][i]);
        for (int j = 0; j < 3; j++) EXPECT_EQ(d.u[i][j], i == j ? 1.0 : 0.0);
    }
    SquareMatrix zero(4);
    EXPECT_EQ(Decompose(zero).result, qv::EIGENS_REAL);
}

// Reversible rate matrices of the sizes the models use (nucleotides,
// doublets, amino acids, codons), rebuilt from their decomposition.
TEST(GetEigens, ReversibleRateMatricesAreReconstructed) {
    for (int n : {2, 4, 16, 20, 61, 64}) {
        for (int seed : {17, 4099}) {
            SCOPED_TRACE("n " + std::to_string(n) + " seed " + std::to_string(seed));
            const SquareMatrix q = qv_test::RandomReversibleRateMatrix(n, seed);
            const Decomposition d = Decompose(q);
            ASSERT_EQ(d.result, qv::EIGENS_REAL);
            EXPECT_LT(ReconstructionError(q, d), 1e-10);
            // One eigenvalue 0 (rows sum to 0), all others negative.
            int zeros = 0;
            for (QvlFlt lambda : d.wr) {
                if (std::fabs(lambda) < 1e-10)
                    zeros++;
                else
                    EXPECT_LT(lambda, 0.0);
            }
            EXPECT_EQ(zeros, 1);
        }
    }
}

TEST(GetEigens, SkewedFrequenciesAndAnIsolatedState) {
    // Frequencies spanning four orders of magnitude.
    const SquareMatrix skewed =
        qv_test::ReversibleRateMatrix(4, {1, 8, 0.5, 2, 20, 1}, {0.9, 0.0999, 0.0001, 0.0000999 + 1e-7});
    const Decomposition d1 = Decompose(skewed);
    ASSERT_EQ(d1.result, qv::EIGENS_REAL);
    EXPECT_LT(ReconstructionError(skewed, d1), 1e-10);

    // A state with no way in or out is isolated by the balancing.
    SquareMatrix isolated(3, {-1, 0, 1, 0, 0, 0, 2, 0, -2});
    const Decomposition d2 = Decompose(isolated);
    ASSERT_EQ(d2.result, qv::EIGENS_REAL);
    EXPECT_LT(ReconstructionError(isolated, d2), 1e-12);
}

// P(t) from c_ijk against the HKY closed form, for several branch lengths,
// and the identity at t = 0.
TEST(CalcCijk, ReproducesHkyTransitionProbabilities) {
    const QvlFlt kappa = 4.5;
    const std::vector<QvlFlt> pi = {0.35, 0.15, 0.2, 0.3};
    const SquareMatrix q = qv_test::HkyRateMatrix(kappa, pi);
    const Decomposition d = Decompose(q);
    ASSERT_EQ(d.result, qv::EIGENS_REAL);
    const std::vector<QvlFlt> c = Cijk(d);
    for (QvlFlt t : {0.0, 0.01, 0.2, 1.0, 3.7, 50.0}) {
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++) {
                QvlFlt p = 0.0;
                for (int k = 0; k < 4; k++)
                    p += c[static_cast<std::size_t>((i * 4 + j) * 4 + k)] *
                         std::exp(d.wr[static_cast<std::size_t>(k)] * t);
                EXPECT_NEAR(p, HkyProbability(i, j, t, kappa, pi), 1e-12) << "t " << t << " " << i << j;
                if (t == 0.0) {
                    EXPECT_NEAR(p, i == j ? 1.0 : 0.0, 1e-13);
                }
            }
    }
}

TEST(CalcTiProbsFromCijk, SinglePrecisionRowsOfTransitionMatrices) {
    const QvlFlt kappa = 2.0;
    const std::vector<QvlFlt> pi = {0.1, 0.4, 0.3, 0.2};
    const Decomposition d = Decompose(qv_test::HkyRateMatrix(kappa, pi));
    const std::vector<QvlFlt> c = Cijk(d);
    qv::CLFlt p[16];
    for (QvlFlt t : {0.0, 0.05, 0.8, 12.0}) {
        qv::CalcTiProbsFromCijk(4, c.data(), d.wr.data(), t, p);
        for (int i = 0; i < 4; i++) {
            QvlFlt rowSum = 0.0;
            for (int j = 0; j < 4; j++) {
                EXPECT_GE(p[i * 4 + j], 0.0f);
                EXPECT_NEAR(p[i * 4 + j], HkyProbability(i, j, t, kappa, pi), 1e-6) << t;
                rowSum += p[i * 4 + j];
            }
            EXPECT_NEAR(rowSum, 1.0, 1e-6);
        }
    }
    // A large codon-sized system (more states than the inline scratch).
    const int n = 70;
    const Decomposition big = Decompose(qv_test::RandomReversibleRateMatrix(n, 3));
    ASSERT_EQ(big.result, qv::EIGENS_REAL);
    const std::vector<QvlFlt> cBig = Cijk(big);
    std::vector<qv::CLFlt> pBig(static_cast<std::size_t>(n * n));
    qv::CalcTiProbsFromCijk(n, cBig.data(), big.wr.data(), 0.0, pBig.data());
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) EXPECT_NEAR(pBig[static_cast<std::size_t>(i * n + j)], i == j ? 1.0f : 0.0f, 1e-6);
}

TEST(TiProbsUsingEigens, ProbabilitiesAndDerivatives) {
    const QvlFlt kappa = 3.0;
    const std::vector<QvlFlt> pi = {0.25, 0.25, 0.3, 0.2};
    Decomposition d = Decompose(qv_test::HkyRateMatrix(kappa, pi));
    std::vector<QvlFlt> c = Cijk(d);
    SquareMatrix p(4), f1(4), f2(4), pPlus(4), pMinus(4);
    const QvlFlt v = 0.3, r = 1.5, h = 1e-4;
    qv::TiProbsUsingEigens(4, c.data(), d.wr.data(), v, r, p.get(), f1.get(), f2.get());
    qv::TiProbsUsingEigens(4, c.data(), d.wr.data(), v + h, r, pPlus.get(), nullptr, nullptr);
    qv::TiProbsUsingEigens(4, c.data(), d.wr.data(), v - h, r, pMinus.get(), nullptr, nullptr);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            EXPECT_NEAR(p[i][j], HkyProbability(i, j, v * r, kappa, pi), 1e-12);
            EXPECT_NEAR(f1[i][j], (pPlus[i][j] - pMinus[i][j]) / (2 * h), 1e-7);
            EXPECT_NEAR(f2[i][j], (pPlus[i][j] - 2 * p[i][j] + pMinus[i][j]) / (h * h), 1e-4);
        }
}

// exp(Q t) by the Pade route against the HKY closed form, also for long
// branches where the matrix must be scaled before the approximation.
TEST(TiProbsUsingPadeApprox, MatchesHkyClosedForm) {
    const QvlFlt kappa = 5.0;
    const std::vector<QvlFlt> pi = {0.3, 0.2, 0.2, 0.3};
    SquareMatrix q = qv_test::HkyRateMatrix(kappa, pi);
    for (QvlFlt t : {0.001, 0.1, 1.0, 5.0, 40.0}) {
        SquareMatrix p(4), f1(4), f2(4);
        qv::TiProbsUsingPadeApprox(4, q.get(), t, 1.0, p.get(), f1.get(), f2.get());
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++) {
                EXPECT_NEAR(p[i][j], HkyProbability(i, j, t, kappa, pi), 1e-7) << "t " << t;
                QvlFlt qp = 0.0;
                for (int k = 0; k < 4; k++) qp += q[i][k] * p[k][j];
                EXPECT_NEAR(f1[i][j], qp, 1e-12);
            }
    }
    EXPECT_EQ(qv::SetQvalue(1e-7), 4);
    EXPECT_EQ(qv::SetQvalue(8), 0);
    EXPECT_EQ(qv::SetQvalue(0.5), 1);
    EXPECT_EQ(qv::LogBase2Plus1(0.5), 0);
    EXPECT_EQ(qv::LogBase2Plus1(1.0), 1);
    EXPECT_EQ(qv::LogBase2Plus1(10.0), 4);
}

// [[0, -1], [1, 0]] has eigenvalues +-i; a three-state cycle has a complex
// pair too. The complex system must rebuild the matrix.
TEST(GetEigens, ComplexEigenvalues) {
    const SquareMatrix rotation(2, {0, -1, 1, 0});
    const SquareMatrix cycle(3, {-1, 1, 0, 0, -1, 1, 1, 0, -1});
    for (const SquareMatrix* q : {&rotation, &cycle}) {
        const int n = q->size();
        const Decomposition d = Decompose(*q);
        ASSERT_EQ(d.result, qv::EIGENS_COMPLEX);
        int positive = 0;
        for (int j = 0; j < n; j++) {
            const QvlFlt im = d.wi[static_cast<std::size_t>(j)];
            if (im > 0) {
                positive++;
                EXPECT_EQ(d.wi[static_cast<std::size_t>(j + 1)], -im);
                EXPECT_EQ(d.wr[static_cast<std::size_t>(j + 1)], d.wr[static_cast<std::size_t>(j)]);
                EXPECT_NEAR(im, n == 2 ? 1.0 : std::sqrt(3.0) / 2.0, 1e-12);
            }
        }
        EXPECT_EQ(positive, 1);
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) {
                complex identity = {0, 0}, rebuilt = {0, 0};
                for (int k = 0; k < n; k++) {
                    identity = qv::ComplexAddition(identity, qv::ComplexMultiplication(d.cu[i][k], d.cuInv[k][j]));
                    const complex lambda = {d.wr[static_cast<std::size_t>(k)], d.wi[static_cast<std::size_t>(k)]};
                    rebuilt = qv::ComplexAddition(
                        rebuilt,
                        qv::ComplexMultiplication(qv::ComplexMultiplication(d.cu[i][k], lambda), d.cuInv[k][j]));
                }
                EXPECT_NEAR(identity.re, i == j ? 1.0 : 0.0, 1e-12);
                EXPECT_NEAR(identity.im, 0.0, 1e-12);
                EXPECT_NEAR(rebuilt.re, (*q)[i][j], 1e-12);
                EXPECT_NEAR(rebuilt.im, 0.0, 1e-12);
            }
    }
}

// A matrix whose QR iteration cannot converge, or which has no basis of
// eigenvectors, must not come back as a valid system.
TEST(GetEigens, ReportsDecompositionsThatAreNotValid) {
    const QvlFlt nan = std::numeric_limits<QvlFlt>::quiet_NaN();
    const QvlFlt inf = std::numeric_limits<QvlFlt>::infinity();
    SquareMatrix withNaN = qv_test::RandomReversibleRateMatrix(4, 9);
    withNaN[1][2] = nan;
    SquareMatrix withInf = qv_test::RandomReversibleRateMatrix(5, 10);
    withInf[3][0] = inf;
    qvtest::StdoutCapture capture;
    EXPECT_EQ(Decompose(withNaN).result, qv::EIGENS_FAILED);
    EXPECT_EQ(Decompose(withInf).result, qv::EIGENS_FAILED);
    const std::string out = capture.Text();
    EXPECT_NE(out.find("   Error in ComputeEigenSystem.\n"), std::string::npos);

    // Defective matrices: a single Jordan block, and a rate matrix in which
    // two states flow into a third at the same rate.
    const SquareMatrix jordan(2, {0, 1, 0, 0});
    const SquareMatrix jordanRates(3, {-1, 1, 0, 0, -1, 1, 0, 0, 0});
    EXPECT_EQ(Decompose(jordan).result, qv::EIGENS_FAILED);
    EXPECT_EQ(Decompose(jordanRates).result, qv::EIGENS_FAILED);
}

TEST(ComputeEigenSystem, ResultCodes) {
    const int n = 3;
    QvlFlt wr[n], wi[n], dwork[n];
    int iwork[n];
    SquareMatrix z(n);
    SquareMatrix real(3, {-1, 1, 0, 2, -3, 1, 0, 1, -1});
    EXPECT_EQ(qv::ComputeEigenSystem(n, real.get(), wr, wi, z.get(), iwork, dwork), 0);
    SquareMatrix cycle(3, {-1, 1, 0, 0, -1, 1, 1, 0, -1});
    EXPECT_EQ(qv::ComputeEigenSystem(n, cycle.get(), wr, wi, z.get(), iwork, dwork), 2);
    // An undefined entry keeps the QR iteration from ever splitting the matrix.
    SquareMatrix broken(3, {1, 2, 3, 4, std::numeric_limits<QvlFlt>::quiet_NaN(), 6, 0, 7, 8});
    qvtest::StdoutCapture capture;
    EXPECT_EQ(qv::ComputeEigenSystem(n, broken.get(), wr, wi, z.get(), iwork, dwork), 1);
    EXPECT_EQ(capture.Text(), "   Error in ComputeEigenSystem.\n");
}

TEST(Hqr2, ReportsTheEigenvalueThatDidNotConverge) {
    // A Hessenberg matrix with an undefined entry never splits.
    SquareMatrix h(3, {1, 2, 3, 4, std::numeric_limits<QvlFlt>::quiet_NaN(), 6, 0, 7, 8});
    SquareMatrix z(3);
    qv::SetToIdentity(3, z.get());
    QvlFlt wr[3], wi[3];
    const int result = qv::Hqr2(3, 0, 2, h.get(), wr, wi, z.get());
    EXPECT_GE(result, 1);
    EXPECT_LE(result, 2);
}

TEST(EigenSteps, SignAndExchange) {
    EXPECT_EQ(qv::D_sign(-3, 2), 3.0);
    EXPECT_EQ(qv::D_sign(3, -2), -3.0);
    EXPECT_EQ(qv::D_sign(-3, 0), 3.0);
    SquareMatrix a(3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    QvlFlt scale[3] = {0, 0, 0};
    qv::Exchange(0, 0, 2, 2, 3, a.get(), scale);
    EXPECT_EQ(scale[2], 0.0);
    // Columns 0 and 2 swapped, then rows 0 and 2.
    const QvlFlt expected[3][3] = {{9, 8, 7}, {6, 5, 4}, {3, 2, 1}};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) EXPECT_EQ(a[i][j], expected[i][j]);
}

}  // namespace
