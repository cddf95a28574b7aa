// ln Gamma, the incomplete gamma function, the chi-square and gamma
// quantiles, the factorial and the tolerance comparison, against
// values computed independently by reference_values.py (closed forms, exact
// rational sums, long decimal series).
#include "numerics/special_functions.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using qv::QvlFlt;

TEST(AreDoublesEqual, ToleranceIsInclusiveAndNaNCountsAsEqual) {
    struct Case {
        QvlFlt x, y, tol;
        int expected;
    };
    const Case cases[] = {
        {1.0, 1.0 + 1e-9, 1e-8, 1}, {1.0, 1.0 + 1e-9, 1e-10, 0}, {0.0, 1e-30, 1e-30, 1}, {0.0, -2e-30, 1e-30, 0},
        {5.0, 5.0, 0.0, 1},         {-3.0, 3.0, 6.0, 1},         {-3.0, 3.0, 5.999, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(qv::AreDoublesEqual(c.x, c.y, c.tol), c.expected) << c.x << " " << c.y;
    const QvlFlt nan = std::numeric_limits<QvlFlt>::quiet_NaN();
    EXPECT_EQ(qv::AreDoublesEqual(nan, 1.0, 1e-30), 1);
}

// Python math.lgamma. The series after the shift to x >= 7 is good to about
// 2e-11 (ln Gamma(1) comes out near 2e-11, not 0).
TEST(LnGamma, MatchesReferenceValues) {
    const QvlFlt x[] = {0.1, 0.5, 1, 1.5, 2, 3.7, 6.99, 7, 10, 50};
    const QvlFlt expected[] = {2.2527126517342055,
                               0.57236494292470042,
                               0,
                               -0.12078223763524543,
                               0,
                               1.4280723266653883,
                               6.560531049842762,
                               6.5792512120101021,
                               12.801827480081467,
                               144.5657439463449};
    for (int i = 0; i < 10; i++) EXPECT_NEAR(qv::LnGamma(x[i]), expected[i], 5e-11) << "x = " << x[i];
    EXPECT_NEAR(qv::LnGamma(0.5), std::log(std::sqrt(M_PI)), 5e-11);
}

// P(alpha, x): closed forms for alpha 0.5, 1, 2.5 and 10, a 60-digit series
// otherwise. Both branches (series for x < alpha or x <= 1, continued
// fraction otherwise) are covered.
TEST(IncompleteGamma, MatchesReferenceValues) {
    struct Case {
        QvlFlt alpha, x, expected;
    };
    const Case cases[] = {
        {0.5, 0.1, 0.34527915398142289}, {0.5, 2.0, 0.95449973610364125}, {1.0, 0.5, 0.39346934028736663},
        {2.5, 1.0, 0.1508549639153903},  {2.5, 4.0, 0.84376437242227731}, {0.3, 0.05, 0.44843686210659284},
        {0.3, 3.0, 0.99350962730090187}, {10.0, 7.0, 0.1695040627613266}, {10.0, 15.0, 0.93014633930059321},
        {1.7, 1.7, 0.60187899867563621},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(qv::IncompleteGamma(c.x, c.alpha, qv::LnGamma(c.alpha)), c.expected, 1e-8)
            << "alpha " << c.alpha << " x " << c.x;
}

TEST(IncompleteGamma, ArgumentEdges) {
    EXPECT_EQ(qv::IncompleteGamma(0.0, 2.0, qv::LnGamma(2.0)), 0.0);
    EXPECT_EQ(qv::IncompleteGamma(5e-31, 2.0, qv::LnGamma(2.0)), 0.0);
    EXPECT_EQ(qv::IncompleteGamma(-1.0, 2.0, qv::LnGamma(2.0)), -1.0);
    EXPECT_EQ(qv::IncompleteGamma(1.0, 0.0, 0.0), -1.0);
    EXPECT_EQ(qv::IncompleteGamma(1.0, -2.0, 0.0), -1.0);
    EXPECT_NEAR(qv::IncompleteGamma(200.0, 3.0, qv::LnGamma(3.0)), 1.0, 1e-12);
}

// Chi-square quantiles by bisection on the reference P; covers the three
// starting values (small p, v > 0.32, small v).
TEST(PointChi2, MatchesReferenceValues) {
    struct Case {
        QvlFlt p, v, expected;
    };
    const Case cases[] = {
        {0.95, 1, 3.8414588206941369},       {0.5, 1, 0.45493642311957316},     {0.05, 2, 0.10258658877510107},
        {0.95, 2, 5.9914645471079808},       {0.5, 4, 3.3566939800333211},      {0.01, 0.5, 1.3499395859116895e-08},
        {0.99, 0.5, 4.8677708443940446},     {0.3, 10, 7.2672181659276021},     {0.999, 30, 59.703064304437703},
        {0.00001, 3, 0.0011225825800018486}, {0.2, 0.2, 1.243760374936574e-07},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(qv::PointChi2(c.p, c.v), c.expected, 1e-6 * c.expected) << "p " << c.p << " v " << c.v;
}

TEST(PointChi2, RefusesArgumentsOutsideItsRange) {
    EXPECT_EQ(qv::PointChi2(0.000001, 2), -1.0);
    EXPECT_EQ(qv::PointChi2(0.9999991, 2), -1.0);
    EXPECT_EQ(qv::PointChi2(0.5, 0.0), -1.0);
    EXPECT_EQ(qv::PointChi2(0.5, -3.0), -1.0);
    EXPECT_GT(qv::PointChi2(0.000002, 2), 0.0);
}

TEST(QuantileGamma, IsTheScaledChiSquareQuantile) {
    EXPECT_NEAR(qv::QuantileGamma(0.5, 1, 1), std::log(2.0), 1e-7);
    EXPECT_NEAR(qv::QuantileGamma(0.25, 3, 2), 0.8636497089302595, 1e-6);
    EXPECT_NEAR(qv::QuantileGamma(0.9, 0.4, 0.4), 2.8246070636816292, 1e-6 * 2.82);
    EXPECT_EQ(qv::QuantileGamma(0.0000001, 1, 4), -1.0 / 8.0);
}

TEST(Factorial, SmallAndNonPositive) {
    EXPECT_EQ(qv::Factorial(0), 1.0);
    EXPECT_EQ(qv::Factorial(-4), 1.0);
    EXPECT_EQ(qv::Factorial(1), 1.0);
    EXPECT_EQ(qv::Factorial(10), 3628800.0);
    EXPECT_NEAR(qv::Factorial(20), 2432902008176640000.0, 1.0);
}

}  // namespace
