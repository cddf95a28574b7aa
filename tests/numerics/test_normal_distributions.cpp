// The standard normal quantile and distribution function, the bivariate
// normal and Owen's T, against values computed independently by
// reference_values.py (erfc, bisection, and composite 20-point
// Gauss-Legendre quadrature of the defining integrals).
#include "numerics/normal_distributions.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using qv::QvlFlt;

TEST(CdfNormal, MatchesReferenceValues) {
    const QvlFlt x[] = {-3, -1.5, -0.5, 0.3, 1.2, 1.29, 2.5, 4, 7};
    const QvlFlt expected[] = {0.0013498980316300957, 0.066807201268858085, 0.30853753872598688,
                               0.61791142218895256,   0.88493032977829167,  0.90147467095025213,
                               0.99379033467422384,   0.99996832875816688,  0.99999999999872013};
    for (int i = 0; i < 9; i++) EXPECT_NEAR(qv::CdfNormal(x[i]), expected[i], 1e-11) << "x = " << x[i];
}

TEST(CdfNormal, CentreAndCutBeyondTen) {
    EXPECT_NEAR(qv::CdfNormal(0.0), 0.5, 1e-12);
    EXPECT_EQ(qv::CdfNormal(-11.0), 0.0);
    EXPECT_EQ(qv::CdfNormal(11.0), 1.0);
    EXPECT_GT(qv::CdfNormal(-9.9), 0.0);
}

// The rational approximation is good to about 1.5e-8 everywhere.
TEST(PointNormal, MatchesReferenceValues) {
    const QvlFlt p[] = {1e-10, 0.001, 0.1, 0.3, 0.5, 0.7, 0.975, 0.999999};
    const QvlFlt expected[] = {-6.3613409024040575, -3.0902323061678141, -1.2815515655446008, -0.52440051270804089, 0.0,
                               0.52440051270804044, 1.9599639845400532,  4.7534243088058705};
    for (int i = 0; i < 8; i++) EXPECT_NEAR(qv::PointNormal(p[i]), expected[i], 2e-8) << "p = " << p[i];
    EXPECT_EQ(qv::PointNormal(1e-21), -9999.0);
    EXPECT_EQ(qv::PointNormal(1.0 - 1e-21), -9999.0);
}

// P(X > h1, Y > h2); both branches of the quadrature (|r| < 0.7 and above)
// and both signs of r.
TEST(LBinormal, MatchesReferenceValues) {
    struct Case {
        QvlFlt h1, h2, r, expected;
    };
    const Case cases[] = {
        {0.0, 0.0, 0.5, 1.0 / 3.0},
        {0.3, -0.2, 0.3, 0.26624736580821179},
        {-1.0, 0.5, -0.6, 0.19951575600467206},
        {0.5, 0.5, 0.8, 0.21856044092867136},
        {-0.3, 1.2, 0.95, 0.11506964661080889},
        {1.0, -1.0, -0.8, 0.061018734849899663},
        {0.2, 0.7, -0.95, 8.0469854273428532e-05},
        {2.0, 2.0, 0.999, 0.021787106940635157},
        {0.1, -0.4, -0.999, 0.11559390433331836},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(qv::LBinormal(c.h1, c.h2, c.r), c.expected, 2e-8) << c.h1 << " " << c.h2 << " " << c.r;
    EXPECT_NEAR(qv::LBinormal(0, 0, 0), 0.25, 1e-12);
}

TEST(CdfBinormal, IsTheLowerQuadrant) {
    EXPECT_NEAR(qv::CdfBinormal(0, 0, 0.5), 1.0 / 3.0, 1e-8);
    // P(X < a, Y < b) = P(X > -a, Y > -b) by symmetry.
    EXPECT_NEAR(qv::CdfBinormal(-0.3, 0.8, 0.75), qv::LBinormal(0.3, -0.8, 0.75), 1e-8);
}

// With a large product h1 h2 and |r| >= 0.7, exp(-h1 h2 / 2) is below the
// cut of the quadrature; the result must still be a probability, and at
// r = +-1 the distribution collapses onto the line Y = +-X.
TEST(LBinormal, FiniteForLargeLimitsAndPerfectCorrelation) {
    for (QvlFlt r : {0.7, 0.9, 0.99, 0.999999, 1.0 - 1e-15, 1.0, -0.7, -0.95, -1.0 + 1e-15, -1.0}) {
        for (QvlFlt h : {0.0, 0.84, 3.0, 15.0, 20.0}) {
            for (QvlFlt h2 : {h, -h, 0.5 * h}) {
                const QvlFlt value = qv::LBinormal(h, h2, r);
                ASSERT_TRUE(std::isfinite(value)) << h << " " << h2 << " " << r;
                EXPECT_GE(value, -1e-9);
                EXPECT_LE(value, 1.0 + 1e-9);
            }
        }
    }
    // r = 1: P(X > max(h1, h2)); r = -1: P(h1 < X < -h2).
    EXPECT_NEAR(qv::LBinormal(0.5, -0.2, 1.0), 1.0 - qv::CdfNormal(0.5), 1e-12);
    EXPECT_NEAR(qv::LBinormal(-0.5, -0.2, -1.0), qv::CdfNormal(0.2) - qv::CdfNormal(-0.5), 1e-12);
    EXPECT_NEAR(qv::LBinormal(0.5, 0.2, -1.0), 0.0, 1e-12);
    // Continuity towards the limits.
    EXPECT_NEAR(qv::LBinormal(20.0, 20.0, 0.9999), 0.0, 1e-12);
    EXPECT_NEAR(qv::LBinormal(0.5, -0.2, 1.0 - 1e-12), 1.0 - qv::CdfNormal(0.5), 1e-6);
    EXPECT_NEAR(qv::LBinormal(-0.5, -0.2, -1.0 + 1e-12), qv::CdfNormal(0.2) - qv::CdfNormal(-0.5), 1e-6);
}

// Owen's T(h, a). In the asymptotic region (|h| < 0.3, |a| > 7) the series
// is good to a few 1e-7; elsewhere the quadrature to about 2e-8.
TEST(Tha, MatchesReferenceValues) {
    EXPECT_NEAR(qv::Tha(0.5, 1, 0.5, 1), 0.064488602847503768, 1e-7);
    EXPECT_NEAR(qv::Tha(1, 1, 2, 1), 0.07846818699308411, 1e-7);
    EXPECT_NEAR(qv::Tha(2, 1, 0.3, 1), 0.0059286080308985157, 1e-7);
    EXPECT_NEAR(qv::Tha(0.2, 1, 10, 1), 0.21004071201686667, 1e-6);
    EXPECT_NEAR(qv::Tha(0.1, 1, 50, 1), 0.23008608093720961, 1e-6);
    // The ratios h1 / h2 and a1 / a2, and the sign of a.
    EXPECT_NEAR(qv::Tha(1, 2, 1, 2), qv::Tha(0.5, 1, 0.5, 1), 1e-12);
    EXPECT_NEAR(qv::Tha(0.5, 1, -0.5, 1), -0.064488602847503768, 1e-7);
}

TEST(Tha, Limits) {
    EXPECT_EQ(qv::Tha(1, 0, 1, 1), 0.0);                                          // infinite h
    EXPECT_NEAR(qv::Tha(0.7, 1, 1, 0), (1.0 - qv::CdfNormal(0.7)) / 2.0, 1e-12);  // infinite a
    EXPECT_NEAR(qv::Tha(-0.7, 1, -1, 0), -(1.0 - qv::CdfNormal(0.7)) / 2.0, 1e-12);
    EXPECT_EQ(qv::Tha(16, 1, 1, 1), 0.0);
    EXPECT_EQ(qv::Tha(1, 1, 0, 1), 0.0);
    EXPECT_NEAR(qv::Tha(0, 1, 1, 1), std::atan(1.0) / (2.0 * M_PI), 1e-9);  // T(0, a) = atan(a) / (2 pi)
}

}  // namespace
