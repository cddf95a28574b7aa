// The incomplete beta function and the beta quantiles: against values
// computed independently by reference_values.py (exact rational sums, series)
// and beta_reference.py (40-digit quantiles), and their failures, which are
// reported and leave the program running.
#include "base/settings.h"
#include "numerics/beta_distribution.h"

#include "support/capture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

using qv::QvlFlt;

constexpr QvlFlt kInf = std::numeric_limits<QvlFlt>::infinity();

// What f prints, with the echo on.
template <class F>
std::string Printed(F f) {
    qv::echoQV = 1;
    return qvtest::Captured(f);
}

// I_x(a, b): exact binomial sums for integer a and b, the recurrence in b
// for real a, and the arcsine law for a = b = 1/2.
TEST(IncompleteBetaFunction, MatchesReferenceValues) {
    struct Case {
        QvlFlt a, b, x, expected;
    };
    const Case cases[] = {
        {2, 3, 0.3, 0.3483},
        {5, 2, 0.9, 0.885735},
        {1, 4, 0.05, 0.18549375},
        {7, 7, 0.5, 0.5},
        {0.7, 3, 0.2, 0.62907406457226267},
        {2.3, 4, 0.6, 0.88804560532266652},
        {0.5, 0.5, 0.1, 0.20483276469913345},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(qv::IncompleteBetaFunction(c.a, c.b, c.x), c.expected, 1e-14)
            << "a " << c.a << " b " << c.b << " x " << c.x;
    for (QvlFlt x : {0.0, 0.1, 0.37, 0.5, 0.9, 1.0}) EXPECT_NEAR(qv::IncompleteBetaFunction(1, 1, x), x, 1e-15);
    EXPECT_EQ(qv::IncompleteBetaFunction(2.5, 0.5, 0.0), 0.0);
    EXPECT_EQ(qv::IncompleteBetaFunction(2.5, 0.5, 1.0), 1.0);
}

// At the 40-digit quantiles of beta_reference.py the distribution function
// gives back their probabilities, for shapes whose continued fraction needs
// a few hundred terms and for shapes where it would need up to a million
// (the tails are then integrated). The tolerance is the density times the
// rounding of the quantiles to doubles.
TEST(IncompleteBetaFunction, GivesBackTheProbabilitiesOfReferenceQuantiles) {
    struct Case {
        QvlFlt a, b, p, x;
    };
    const Case cases[] = {
        {9999.5, 9999.5, 0.125, 0.4959328155198617}, {9000, 2e4, 0.875, 0.313471353837585},
        {1e4, 1e4, 0.375, 0.49887342707266624},      {1e5, 1e5, 0.125, 0.49871387081357027},
        {1e5, 1e5, 0.875, 0.5012861291864297},       {1e8, 1e8, 0.625, 0.5000112656027632},
        {1e12, 1e12, 0.125, 0.4999995932900762},     {1e12, 1e12, 0.975, 0.5000006929519122},
        {1e4, 1e12, 0.625, 1.0031563737566135e-08},  {1e12, 3e11, 0.375, 0.7692306514852015},
        {1, 1e12, 0.875, 2.079441541677674e-12},     {50, 1e9, 0.125, 4.199926309659769e-08},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(qv::IncompleteBetaFunction(c.a, c.b, c.x), c.p, 1e-9) << "a " << c.a << " b " << c.b;
}

// Arguments outside the domain, and a fraction that does not converge within
// its 1000 terms (near the mode of a very concentrated beta), print their
// message and give NaN; the test goes on after them.
TEST(BetaFunctions, FailuresAreReportedAndReturnNaN) {
    struct Case {
        const char* what;
        QvlFlt (*f)(QvlFlt, QvlFlt, QvlFlt);
        QvlFlt a, b, x;
        const char* message;
    };
    const Case cases[] = {
        {"I_x above 1", qv::IncompleteBetaFunction, 1, 1, 1.5, "   Error: Problem in IncompleteBetaFunction.\n"},
        {"I_x below 0", qv::IncompleteBetaFunction, 1, 1, -0.1, "   Error: Problem in IncompleteBetaFunction.\n"},
        {"I_x of shape 0", qv::IncompleteBetaFunction, 0, 1, 0.5, "   Error: Problem in IncompleteBetaFunction.\n"},
        {"I_x of an infinite shape", qv::IncompleteBetaFunction, kInf, 1, 0.5,
         "   Error: Problem in IncompleteBetaFunction.\n"},
        {"fraction of 1e9, 1e9", qv::BetaCf, 1e9, 1e9, 0.5, "   Error in BetaCf.\n"},
        {"quantile of probability 0", qv::BetaQuantile, 1, 1, 0.0, "   Error: Problem in BetaQuantile.\n"},
        {"quantile of probability 1", qv::BetaQuantile, 1, 1, 1.0, "   Error: Problem in BetaQuantile.\n"},
        {"quantile of a negative shape", qv::BetaQuantile, -2, 1, 0.5, "   Error: Problem in BetaQuantile.\n"},
        {"quantile of an infinite shape", qv::BetaQuantile, 2, kInf, 0.5, "   Error: Problem in BetaQuantile.\n"},
        {"quantile of a NaN shape", qv::BetaQuantile, 1, std::nan(""), 0.5, "   Error: Problem in BetaQuantile.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QvlFlt value = 0.0;
        EXPECT_EQ(Printed([&] { value = c.f(c.a, c.b, c.x); }), c.message);
        EXPECT_TRUE(std::isnan(value));
    }
}

// Quantiles from bisection on exact distribution functions
// (reference_values.py).
TEST(BetaQuantile, MatchesReferenceValues) {
    EXPECT_NEAR(qv::BetaQuantile(1, 1, 0.3), 0.3, 1e-15);
    EXPECT_NEAR(qv::BetaQuantile(1, 1, 0.5), 0.5, 1e-15);
    EXPECT_NEAR(qv::BetaQuantile(2, 5, 0.1), 0.092595258913128753, 1e-15);
    EXPECT_NEAR(qv::BetaQuantile(2, 5, 0.5), 0.26444998329565994, 1e-15);
    EXPECT_NEAR(qv::BetaQuantile(2, 5, 0.9), 0.51031630655149174, 1e-15);
    EXPECT_NEAR(qv::BetaQuantile(7, 7, 0.5), 0.5, 1e-15);
}

TEST(BetaQuantile, ExtremeProbabilitiesStayInsideTheUnitInterval) {
    for (QvlFlt p : {1e-12, 1e-6, 0.999999}) {
        const QvlFlt x = qv::BetaQuantile(0.5, 2.0, p);
        EXPECT_GT(x, 0.0);
        EXPECT_LT(x, 1.0);
    }
    // Below the smallest normal double the quantile is that double.
    EXPECT_EQ(qv::BetaQuantile(1e-6, 1e-6, 0.25), std::numeric_limits<QvlFlt>::min());
}

// Shapes whose sum is beyond the largest double have a standard deviation
// below 1e-154: every quantile is the mean, and I_x steps there.
TEST(BetaQuantile, ShapesBeyondTheLargestSumGiveTheMean) {
    for (QvlFlt p : {0.1, 0.5, 0.9}) {
        EXPECT_EQ(qv::BetaQuantile(1e308, 1e308, p), 0.5);
        EXPECT_NEAR(qv::BetaQuantile(1e308, 9e307, p), 1.0 / 1.9, 1e-16);
    }
    EXPECT_EQ(qv::IncompleteBetaFunction(1e308, 1e308, 0.4999999), 0.0);
    EXPECT_EQ(qv::IncompleteBetaFunction(1e308, 1e308, 0.5000001), 1.0);
}

}  // namespace
