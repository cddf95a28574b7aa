// Closed-form transition probabilities of the JC, F81 and HKY models against
// the matrix exponential of their rate matrices.
#include "numerics/matrix_exponential.h"
#include "numerics/rate_matrix_fixtures.h"
#include "likelihood/tiprobs/tiprobs_nuc4.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

using qv::CLFlt;
using qv::QvlFlt;

// exp(Q t) of the HKY rate matrix (mean rate 1) in double.
std::vector<QvlFlt> ExpQt(QvlFlt kappa, const std::vector<QvlFlt>& pi, QvlFlt t) {
    qv_test::SquareMatrix q = qv_test::HkyRateMatrix(kappa, pi), p(4), f1(4), f2(4);
    qv::TiProbsUsingPadeApprox(4, q.get(), t, 1.0, p.get(), f1.get(), f2.get());
    std::vector<QvlFlt> flat(16);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) flat[static_cast<std::size_t>(4 * i + j)] = p[i][j];
    return flat;
}

struct HkyCase {
    std::vector<QvlFlt> pi;
    QvlFlt kappa;
};

// Each category gets the matrix of its own branch time, rows of
// probabilities summing to 1; kappa is the rate ratio in Q. Frequencies
// with a whole class (both pyrimidines) at 0 keep finite matrices.
TEST(FillTiProbsHky, MatchesMatrixExponential) {
    const HkyCase cases[] = {{{0.25, 0.25, 0.25, 0.25}, 1.0}, {{0.1, 0.2, 0.3, 0.4}, 2.0}, {{0.4, 0.1, 0.1, 0.4}, 12.0},
                             {{0.05, 0.45, 0.3, 0.2}, 0.3},   {{0.5, 0.0, 0.5, 0.0}, 3.0}, {{0.0, 0.6, 0.0, 0.4}, 2.5}};
    const QvlFlt rates[] = {0.1, 0.7, 1.3, 2.9};
    for (const HkyCase& c : cases) {
        for (QvlFlt base : {0.0, 1e-4, 0.05, 0.4, 3.0, 50.0}) {
            std::vector<CLFlt> p(64);
            ASSERT_EQ(qv::FillTiProbsHky(p.data(), c.pi.data(), c.kappa, base, rates, 4), qv::NO_ERROR);
            for (int k = 0; k < 4; ++k) {
                const std::vector<QvlFlt> ref = ExpQt(c.kappa, c.pi, base * rates[k]);
                for (int i = 0; i < 4; ++i) {
                    QvlFlt rowSum = 0.0;
                    for (int j = 0; j < 4; ++j) {
                        const QvlFlt got = p[static_cast<std::size_t>(16 * k + 4 * i + j)];
                        EXPECT_NEAR(got, ref[static_cast<std::size_t>(4 * i + j)], 2e-7)
                            << "kappa " << c.kappa << " t " << base * rates[k] << " [" << i << "][" << j << "]";
                        rowSum += got;
                    }
                    EXPECT_NEAR(rowSum, 1.0, 3e-7);
                }
            }
        }
    }
}

// F81 is HKY with kappa 1, to the bit; with equal frequencies it is the
// Jukes-Cantor model.
TEST(FillTiProbsFels, IsHkyWithKappaOne) {
    const std::vector<QvlFlt> pi = {0.3, 0.1, 0.2, 0.4}, equal = {0.25, 0.25, 0.25, 0.25};
    const QvlFlt rates[] = {0.5, 2.0};
    std::vector<CLFlt> f81(32), hky(32), jc(32), equalF81(32);
    ASSERT_EQ(qv::FillTiProbsFels(f81.data(), pi.data(), 0.37, rates, 2), qv::NO_ERROR);
    ASSERT_EQ(qv::FillTiProbsHky(hky.data(), pi.data(), 1.0, 0.37, rates, 2), qv::NO_ERROR);
    EXPECT_EQ(f81, hky);
    ASSERT_EQ(qv::FillTiProbsJukesCantor(jc.data(), 0.37, rates, 2), qv::NO_ERROR);
    ASSERT_EQ(qv::FillTiProbsFels(equalF81.data(), equal.data(), 0.37, rates, 2), qv::NO_ERROR);
    for (std::size_t i = 0; i < jc.size(); ++i) EXPECT_NEAR(jc[i], equalF81[i], 1e-7);
}

TEST(JukesCantor, MatrixOfDistance) {
    for (QvlFlt v : {0.0, 0.2, 5.0}) {
        QvlFlt p[16];
        qv::JukesCantor(p, v);
        const QvlFlt e = std::exp(-4.0 / 3.0 * v);
        const std::vector<QvlFlt> ref = ExpQt(1.0, {0.25, 0.25, 0.25, 0.25}, v);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                EXPECT_DOUBLE_EQ(p[4 * i + j], i == j ? 0.25 + 0.75 * e : 0.25 - 0.25 * e);
                EXPECT_NEAR(p[4 * i + j], ref[static_cast<std::size_t>(4 * i + j)], 1e-12);
            }
    }
}

// Branch time = length x rate multiplier / (1 - pinvar); a division left out
// of its rate multiplier (multiplier 0) gets identity matrices.
TEST(Nuc4BaseTime, RateMultiplierAndInvariableSites) {
    EXPECT_DOUBLE_EQ(qv::Nuc4BaseTime(0.2, 1.5, false, 0.4), 0.3);
    EXPECT_DOUBLE_EQ(qv::Nuc4BaseTime(0.2, 1.5, true, 0.4), 0.3 / 0.6);
    const std::vector<QvlFlt> pi = {0.1, 0.2, 0.3, 0.4};
    const QvlFlt rate = 1.0;
    std::vector<CLFlt> p(16);
    ASSERT_EQ(qv::FillTiProbsHky(p.data(), pi.data(), 3.0, qv::Nuc4BaseTime(0.2, 0.0, true, 0.4), &rate, 1),
              qv::NO_ERROR);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(p[static_cast<std::size_t>(4 * i + j)], i == j ? 1.0 : 0.0, 1e-7);
}

// A negative or undefined branch time, or parameters that make the
// probabilities undefined, are refused instead of stored.
TEST(FillTiProbsHky, RefusesUndefinedProbabilities) {
    const std::vector<QvlFlt> pi = {0.1, 0.2, 0.3, 0.4}, none = {0.0, 0.0, 0.0, 0.0};
    const QvlFlt rate = 1.0;
    std::vector<CLFlt> p(16);
    const QvlFlt nan = std::numeric_limits<QvlFlt>::quiet_NaN();
    EXPECT_EQ(qv::FillTiProbsHky(p.data(), pi.data(), 2.0, -0.1, &rate, 1), qv::ERROR);
    EXPECT_EQ(qv::FillTiProbsHky(p.data(), pi.data(), 2.0, nan, &rate, 1), qv::ERROR);
    EXPECT_EQ(qv::FillTiProbsHky(p.data(), pi.data(), nan, 0.1, &rate, 1), qv::ERROR);
    EXPECT_EQ(qv::FillTiProbsHky(p.data(), none.data(), 2.0, 0.1, &rate, 1), qv::ERROR);
    EXPECT_EQ(qv::FillTiProbsJukesCantor(p.data(), -1.0, &rate, 1), qv::ERROR);
    EXPECT_EQ(qv::FillTiProbsFels(p.data(), pi.data(), std::numeric_limits<QvlFlt>::infinity(), &rate, 1), qv::ERROR);
}

}  // namespace
