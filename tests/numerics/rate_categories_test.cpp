// Discrete gamma and beta categories and the autocorrelated gamma matrix,
// against values computed independently by reference_values.py: quantiles by
// bisection on a 60-digit series of the incomplete gamma function or on exact
// beta distribution functions, and bivariate normal cell masses by composite
// 20-point Gauss-Legendre quadrature.
#include "numerics/rate_categories.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using qv::QvlFlt;

void ExpectVectorNear(const std::vector<QvlFlt>& actual, const std::vector<QvlFlt>& expected, QvlFlt tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); i++) EXPECT_NEAR(actual[i], expected[i], tolerance) << "entry " << i;
}

struct GammaCase {
    QvlFlt alpha;
    int k;
    int median;
    std::vector<QvlFlt> expected;
};

TEST(DiscreteGamma, MatchesReferenceCategoryMeansAndMedians) {
    const GammaCase cases[] = {
        {0.5, 4, 0, {0.033387753383599596, 0.2519159175934384, 0.82026848197365054, 2.8944278470493114}},
        {1.0, 4, 0, {0.13695378264465724, 0.47675185623545197, 1.0000000000000004, 2.3862943611198904}},
        {2.0, 4, 0, {0.29327471612351436, 0.65501367615815109, 1.0699896623909904, 1.9817219453273442}},
        {5.0, 4, 0, {0.50207760917757949, 0.80396026438214252, 1.0833017373444151, 1.6106603890958628}},
        {0.1, 4, 0, {5.2651925844100457e-07, 0.0010780892961217768, 0.093753376158173335, 3.9051680080264464}},
        {0.3, 8, 0, {0.00052394564073417519, 0.01006666717045702, 0.051318350763539987, 0.15767186640533759,
                     0.37968622133207774, 0.81191945389109632, 1.7025227523601205, 4.8862907424366364}},
        {0.5, 4, 1, {0.029077754761925773, 0.28071453713997485, 0.92477306511420865, 2.7654346429838905}},
        {2.0, 5, 1, {0.27593767103236738, 0.56937453175879693, 0.87083311515474515, 1.2656205786448349,
                     2.0182341034092564}},
    };
    for (const GammaCase& c : cases) {
        SCOPED_TRACE("alpha " + std::to_string(c.alpha) + " K " + std::to_string(c.k) + " median " +
                     std::to_string(c.median));
        std::vector<QvlFlt> rates(static_cast<std::size_t>(c.k));
        EXPECT_EQ(qv::DiscreteGamma(rates.data(), c.alpha, c.alpha, c.k, c.median), 0);
        ExpectVectorNear(rates, c.expected, 1e-7);
        QvlFlt mean = 0.0;
        for (QvlFlt r : rates) mean += r / c.k;
        EXPECT_NEAR(mean, 1.0, c.median ? 1e-14 : 1e-7);
        for (int i = 1; i < c.k; i++) EXPECT_LT(rates[i - 1], rates[i]);
    }
}

TEST(DiscreteGamma, OneCategoryAndUnequalRate) {
    for (int median : {0, 1}) {
        QvlFlt rate = 0.0;
        qv::DiscreteGamma(&rate, 0.7, 2.0, 1, median);
        EXPECT_NEAR(rate, 0.35, 1e-15);
    }
    // With beta != alpha the rates are the categories of Gamma(alpha, beta),
    // with mean alpha / beta.
    QvlFlt scaled[4], unit[4];
    qv::DiscreteGamma(scaled, 2.0, 0.5, 4, 0);
    qv::DiscreteGamma(unit, 2.0, 2.0, 4, 0);
    for (int i = 0; i < 4; i++) EXPECT_NEAR(scaled[i], 4.0 * unit[i], 1e-12);
}

TEST(DiscreteGamma, ShapeOutsideTheQuantileRangeFlowsThrough) {
    // PointChi2 refuses the probabilities of a tiny shape's cut points
    // (-1.0); the categories are then not rates, but nothing is reported.
    QvlFlt rates[4];
    EXPECT_EQ(qv::DiscreteGamma(rates, -1.0, -1.0, 4, 0), 0);
}

// Medians of K equal-probability classes of Beta(a, b). The step search of
// the quantiles is good to about 1.2e-7.
TEST(BetaBreaks, MatchesReferenceMedians) {
    struct Case {
        QvlFlt a, b;
        std::vector<QvlFlt> expected;
    };
    const Case cases[] = {
        {1, 1, {0.125, 0.375, 0.625, 0.875}},
        {0.5, 0.5, {0.038060233744356617, 0.30865828381745508, 0.69134171618254492, 0.96193976625564337}},
        {2, 2, {0.22106265083423771, 0.41587279910948627, 0.58412720089051362, 0.77893734916576207}},
        {0.8, 3, {0.018071280643210098, 0.076162671903919288, 0.15843488780525727, 0.27702330510202511,
                  0.48744507473204979}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("a " + std::to_string(c.a) + " b " + std::to_string(c.b));
        std::vector<QvlFlt> values(c.expected.size());
        qv::BetaBreaks(c.a, c.b, values.data(), static_cast<int>(values.size()));
        ExpectVectorNear(values, c.expected, 2e-7);
    }
}

std::vector<QvlFlt> Autod(QvlFlt rho, int k) {
    std::vector<QvlFlt> m(static_cast<std::size_t>(k * k), -1.0);
    EXPECT_EQ(qv::AutodGamma(m.data(), rho, k), 0);
    return m;
}

// M[i][j] = K x P(X in class i, Y in class j), the exact conditional
// probabilities (the rows of the exact masses already sum to 1).
TEST(AutodGamma, MatchesReferenceMatrices) {
    struct Case {
        QvlFlt rho;
        int k;
        std::vector<QvlFlt> expected;
    };
    const Case cases[] = {
        {0.5, 4, {0.48110042928754437, 0.2783493560686866, 0.16844740742713604, 0.07210280721663298,
                  0.27834935606868483, 0.29553419190841945, 0.25766904459576034, 0.16844740742713538,
                  0.16844740742713471, 0.25766904459575901, 0.2955341919084189, 0.27834935606868694,
                  0.072102807216636089, 0.16844740742713493, 0.27834935606868427, 0.48110042928754515}},
        {-0.4, 3, {0.17834046116105387, 0.32015096667058529, 0.50150857216836076, 0.32015096667058413,
                   0.35969806665882809, 0.3201509666705874, 0.50150857216836198, 0.32015096667058618,
                   0.17834046116105229}},
        {0.9, 4, {0.77218223821895349, 0.20810642196204776, 0.019448238733434597, 0.00026310108556415468,
                  0.2081064219620441, 0.52447233159954387, 0.2479730077049781, 0.019448238733433931,
                  0.019448238733435153, 0.24797300770497266, 0.52447233159954276, 0.20810642196204898,
                  0.0002631010855672633, 0.019448238733435708, 0.2081064219620441, 0.77218223821895338}},
        {0.99, 4, {0.92825291165753798, 0.071747049976068067, 3.8366394394806491e-08, 0.0, 0.071747049976067623,
                   0.8381461611015002, 0.090106750556033899, 3.8366398280587077e-08, 3.8366394061739584e-08,
                   0.090106750556038007, 0.83814616110150642, 0.071747049976061072, 0.0, 3.8366393728672676e-08,
                   0.071747049976064847, 0.92825291165754154}},
        {-0.9, 4, {0.00026310108556805293, 0.019448238733434438, 0.20810642196204773, 0.77218223821894982,
                   0.019448238733434427, 0.24797300770497799, 0.52447233159954398, 0.20810642196204371,
                   0.20810642196204721, 0.52447233159954321, 0.24797300770497233, 0.019448238733436929,
                   0.77218223821895027, 0.20810642196204449, 0.019448238733435597, 0.00026310108557003886}},
        {0.9999, 3, {0.99384578206556284, 0.0061542179344402093, 0.0, 0.0061542179344375447, 0.98769156413111991,
                     0.0061542179344422077, 0.0, 0.0061542179344395431, 0.9938457820655614}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("rho " + std::to_string(c.rho) + " K " + std::to_string(c.k));
        ExpectVectorNear(Autod(c.rho, c.k), c.expected, 1e-6);
    }
}

TEST(AutodGamma, IndependentNeighboursAtZeroCorrelation) {
    for (int k : {2, 4, 7}) {
        for (QvlFlt v : Autod(0.0, k)) EXPECT_NEAR(v, 1.0 / k, 1e-7);
    }
}

// For every correlation in [-1, 1] the matrix is a transition matrix: no
// NaN, no negative entry, rows summing to 1, symmetric up to rounding.
TEST(AutodGamma, ProperTransitionMatrixForEveryCorrelation) {
    for (int k : {2, 3, 4, 8, 20}) {
        for (int step = -200; step <= 200; step++) {
            const QvlFlt rho = step / 200.0;
            SCOPED_TRACE("rho " + std::to_string(rho) + " K " + std::to_string(k));
            const std::vector<QvlFlt> m = Autod(rho, k);
            for (int i = 0; i < k; i++) {
                QvlFlt rowSum = 0.0;
                for (int j = 0; j < k; j++) {
                    const QvlFlt v = m[static_cast<std::size_t>(i * k + j)];
                    ASSERT_TRUE(std::isfinite(v)) << i << "," << j;
                    ASSERT_GE(v, 0.0);
                    rowSum += v;
                    EXPECT_NEAR(v, m[static_cast<std::size_t>(j * k + i)], 2e-6);
                }
                EXPECT_NEAR(rowSum, 1.0, 1e-12);
            }
        }
    }
}

// As rho tends to 1 the categories of neighbours coincide (the mass off the
// diagonal shrinks with the spread sqrt(1 - rho^2) about the line Y = X); at
// -1 they mirror.
TEST(AutodGamma, LimitsAtPerfectCorrelation) {
    for (int k : {2, 4, 8}) {
        for (QvlFlt rho : {1.0, 1.0 - 1e-12, 1.0 - 1e-9, 1.0 - 1e-6}) {
            const std::vector<QvlFlt> m = Autod(rho, k);
            const QvlFlt bound = k * std::sqrt(1.0 - rho * rho) + 1e-7;
            for (int i = 0; i < k; i++)
                for (int j = 0; j < k; j++)
                    EXPECT_NEAR(m[static_cast<std::size_t>(i * k + j)], i == j ? 1.0 : 0.0, bound)
                        << "rho " << rho << " K " << k << " cell " << i << "," << j;
        }
    const std::vector<QvlFlt> mirror = Autod(-1.0, k);
        for (int i = 0; i < k; i++)
            for (int j = 0; j < k; j++)
                EXPECT_NEAR(mirror[static_cast<std::size_t>(i * k + j)], i + j == k - 1 ? 1.0 : 0.0, 1e-6)
                    << "K " << k << " cell " << i << "," << j;
    }
    // The diagonal grows towards 1 as the correlation does.
    QvlFlt previous = 0.0;
    for (QvlFlt rho : {0.0, 0.5, 0.7, 0.9, 0.99, 0.999, 0.9999}) {
        const QvlFlt diagonal = Autod(rho, 4)[0];
        EXPECT_GT(diagonal, previous) << rho;
        previous = diagonal;
    }
}

}  // namespace
