// Moments, marginal-likelihood estimates and the potential scale reduction
// factor, against direct computations.
#include "summary/sample_files.h"
#include "summary/sample_stats.h"
#include "summary/summary_fixture.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace qv {
namespace {

// The values span at most 190, less than the limit of 200, so no term is left out and the return
// value is 0. The fixed seed repeats the same engine sequence in each run.
TEST(MarginalLikelihood, KeepsEveryTermWithin200) {
    std::vector<double> x;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-150.0, 40.0);
    for (int i = 0; i < 200; i++) x.push_back(u(rng));
    std::sort(x.begin(), x.end());
    // Stored as column 1 of a two-column matrix.
    std::vector<QvlFlt> m;
    for (double v : x) {
        // 99 lies above the range of the sampled values, so reading the wrong column or stride
        // would shift both results.
        m.push_back(99.0);
        m.push_back(v);
    }
    QvlFlt arith = 0, harm = 0;
    EXPECT_EQ(HarmonicArithmeticMean(m.data(), 200, 2, 1, &arith, &harm), 0);
    const auto [refArith, refHarm] = qvtest::ReferenceMarginals(x);
    EXPECT_NEAR(arith, refArith, 1e-9);
    EXPECT_NEAR(harm, refHarm, 1e-9);
}

TEST(MarginalLikelihood, LeavesOutTermsFurtherThan200) {
    QvlFlt v[2] = {0.0, 201.0};
    QvlFlt arith = 0, harm = 0;
    // The arithmetic mean keeps the largest term and the harmonic mean the smallest. Each averages
    // over the one term it kept: dividing by both would give 201 - ln 2 = 200.307 instead of 201.
    EXPECT_EQ(HarmonicArithmeticMean(v, 2, 1, 0, &arith, &harm), 1);
    EXPECT_DOUBLE_EQ(arith, 201.0);
    EXPECT_DOUBLE_EQ(harm, 0.0);
    // Exactly 200 apart is still kept.
    QvlFlt w[2] = {-1000.0, -800.0};
    EXPECT_EQ(HarmonicArithmeticMean(w, 2, 1, 0, &arith, &harm), 0);
}

TEST(MarginalLikelihood, ConstantColumnGivesItsValue) {
    // exp(-12345.5) underflows to zero, so the estimate has to be formed relative to a reference
    // term, not from the plain exponentials.
    QvlFlt v[4] = {-12345.5, -12345.5, -12345.5, -12345.5};
    QvlFlt arith = 0, harm = 0;
    EXPECT_EQ(HarmonicArithmeticMean(v, 4, 1, 0, &arith, &harm), 0);
    EXPECT_NEAR(arith, -12345.5, 1e-9);
    EXPECT_NEAR(harm, -12345.5, 1e-9);
}

TEST(Psrf, AgreesWithTheTwoPassFormula) {
    std::mt19937 rng(8);
    std::normal_distribution<double> z(0.0, 1.0);
    for (int m : {2, 3, 5}) {
        const int n = 37;
        std::vector<std::vector<double>> runs(m);
        std::vector<QvlFlt> matrix;  // three columns, the PSRF of column 2
        for (int r = 0; r < m; r++)
            for (int i = 0; i < n; i++) {
                // The shift of 0.3 per run gives the runs different means, so the between-run part
                // of the factor matters. Rows are stacked run after run, n at a time.
                const double v = 10.0 + 0.3 * r + z(rng);
                runs[r].push_back(v);
                matrix.insert(matrix.end(), {static_cast<QvlFlt>(i), -1.0, v});
            }
        SCOPED_TRACE(m);
        EXPECT_NEAR(PotentialScaleReduction(matrix.data(), n, 3, m, 2), qvtest::ReferencePsrf(runs), 1e-12);
    }
}

TEST(Psrf, NotAvailableWithoutWithinRunVariance) {
    // A variance needs two samples and the factor divides by the within-run variance. Both cases
    // therefore return -1.0 as the mark for no value.
    QvlFlt single[2] = {1.0, 2.0};  // one sample in each of two runs
    EXPECT_EQ(PotentialScaleReduction(single, 1, 1, 2, 0), -1.0);
    QvlFlt constant[6] = {4, 4, 4, 4, 4, 4};
    EXPECT_EQ(PotentialScaleReduction(constant, 3, 1, 2, 0), -1.0);
}

TEST(MeanVariance, RunningMethod) {
    QvlFlt v[10] = {1, 100, 2, 100, 3, 100, 4, 100, 10, 100};  // column 0 of stride 2
    QvlFlt mean = 0, var = 0;
    MeanVariance(v, 5, 2, 0, &mean, &var);
    EXPECT_DOUBLE_EQ(mean, 4.0);
    // The squared deviations from 4 are 9, 4, 1, 0 and 36, and 50 / 4 = 12.5, so the divisor is n
    // - 1.
    EXPECT_DOUBLE_EQ(var, 12.5);
    MeanVariance(v, 1, 2, 0, &mean, &var);
    EXPECT_DOUBLE_EQ(mean, 1.0);
    EXPECT_DOUBLE_EQ(var, 0.0);
    MeanVariance(v, 0, 2, 0, &mean, &var);
    EXPECT_DOUBLE_EQ(mean, 0.0);
}

TEST(SortColumn, SortsOneColumnOnly) {
    QvlFlt v[6] = {1, 30, 2, 10, 3, 20};
    ASSERT_EQ(SortColumn(v, 3, 2, 1), NO_ERROR);
    EXPECT_EQ(std::vector<QvlFlt>(v, v + 6), (std::vector<QvlFlt>{1, 10, 2, 20, 3, 30}));
}

TEST(SortColumn, SortParametersSortsEveryColumnOfTheMatrix) {
    QvlFlt v[6] = {3, 30, 1, 10, 2, 20};
    // SortParameters takes the matrix size from these globals, so the old values are put back for
    // later tests.
    const int rows = numRows, cols = numColumns;
    numRows = 3;
    numColumns = 2;
    ASSERT_EQ(SortParameters(v), NO_ERROR);
    numRows = rows;
    numColumns = cols;
    EXPECT_EQ(std::vector<QvlFlt>(v, v + 6), (std::vector<QvlFlt>{1, 10, 2, 20, 3, 30}));
}

}  // namespace
}  // namespace qv
