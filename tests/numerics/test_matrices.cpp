// Square matrices: allocation, products with aliasing, powers against the
// closed form of a two-state Markov chain, and the printers.
#include "numerics/matrices.h"

#include "rate_matrix_fixtures.h"
#include "support/capture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

using qv::QvlFlt;
using qv_test::SquareMatrix;
using qvtest::Captured;

// Row i must start n elements after row i - 1, so the whole matrix can also be walked from its
// first row pointer as n * n consecutive elements. Each element type has its own allocation and
// release routine, and these are used in matching pairs.
TEST(SquareMatrices, AllocationIsOneZeroFilledRowMajorBlock) {
    const int n = 5;
    QvlFlt** d = qv::AllocateSquareDoubleMatrix(n);
    int** k = qv::AllocateSquareIntegerMatrix(n);
    qv::complex** c = qv::AllocateSquareComplexMatrix(n);
    for (int i = 0; i < n; i++) {
        EXPECT_EQ(d[i], d[0] + i * n);
        EXPECT_EQ(k[i], k[0] + i * n);
        EXPECT_EQ(c[i], c[0] + i * n);
        for (int j = 0; j < n; j++) {
            EXPECT_EQ(d[i][j], 0.0);
            EXPECT_EQ(k[i][j], 0);
            EXPECT_EQ(c[i][j].re, 0.0);
            EXPECT_EQ(c[i][j].im, 0.0);
        }
    }
    qv::FreeSquareDoubleMatrix(d);
    qv::FreeSquareIntegerMatrix(k);
    qv::FreeSquareComplexMatrix(c);
}

TEST(SquareMatrices, ElementWiseRoutinesAcceptAliasedOutput) {
    SquareMatrix a(2, {1, 2, 3, 4});
    SquareMatrix b(2, {10, 20, 30, 40});
    // The steps build on each other, as a is both input and output: a[1][0] becomes 3 + 30 = 33,
    // and halving then turns a[0][1] = 2 + 20 into 11.
    qv::AddTwoMatrices(2, a.get(), b.get(), a.get());
    EXPECT_EQ(a[1][0], 33.0);
    qv::MultiplyMatrixByScalar(2, a.get(), 0.5, a.get());
    EXPECT_EQ(a[0][1], 11.0);
    // The source comes first and the destination second, so a[1][1] changes from 22 to 40.
    qv::CopyDoubleMatrices(2, b.get(), a.get());
    EXPECT_EQ(a[1][1], 40.0);
    qv::SetToIdentity(2, a.get());
    EXPECT_EQ(a[0][0], 1.0);
    EXPECT_EQ(a[0][1], 0.0);
}

TEST(MultiplyMatrices, ResultMayBeEitherOperand) {
    SquareMatrix a(2, {1, 2, 3, 4});
    SquareMatrix b(2, {0, 1, 1, 0});
    // Writing straight into a would store 7 in a[0][0] and then compute a[0][1] as 7 * 2 + 2 * 4 =
    // 22 instead of 1 * 2 + 2 * 4 = 10.
    qv::MultiplyMatrices(2, a.get(), a.get(), a.get());  // a x a, not a partial overwrite
    EXPECT_EQ(a[0][0], 7.0);
    EXPECT_EQ(a[0][1], 10.0);
    EXPECT_EQ(a[1][0], 15.0);
    EXPECT_EQ(a[1][1], 22.0);
    // Here the output is the right operand, and a already holds its square {7, 10, 15, 22}.
    // Swapping the columns gives {10, 7, 22, 15}.
    qv::MultiplyMatrices(2, a.get(), b.get(), b.get());  // columns swapped
    EXPECT_EQ(b[0][0], 10.0);
    EXPECT_EQ(b[1][1], 15.0);
}

TEST(MultiplyMatrices, LargerThanTheInlineScratch) {
    const int n = 40;
    SquareMatrix a(n), identity(n), result(n);
    qv::SetToIdentity(n, identity.get());
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) a[i][j] = std::sin(i + 2.0 * j);
    // Multiplying by the identity only adds zeros to each entry, so the result can be compared
    // exactly even at this size.
    qv::MultiplyMatrices(n, a.get(), identity.get(), result.get());
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) EXPECT_EQ(result[i][j], a[i][j]);
}

// For M = [[1 - a, a], [b, 1 - b]] with l = 1 - a - b:
// M^k = (1 / (a + b)) [[b + a l^k, a - a l^k], [b - b l^k, a + b l^k]].
TEST(MultiplyMatrixNTimes, PowersOfATwoStateChain) {
    // Here l is 0.55. For k = 2 the formula gives r[0][1] = (0.3 - 0.3 * 0.3025) / 0.45 = 0.465,
    // the same as the direct product 0.7 * 0.3 + 0.3 * 0.85.
    const QvlFlt a = 0.3, b = 0.15, l = 1.0 - a - b;
    for (int k : {1, 2, 3, 4, 7, 10, 11, 32, 63, 99}) {
        SquareMatrix m(2, {1 - a, a, b, 1 - b});
        SquareMatrix r(2);
        ASSERT_EQ(qv::MultiplyMatrixNTimes(2, m.get(), k, r.get()), 0);
        const QvlFlt lk = std::pow(l, k);
        EXPECT_NEAR(r[0][0], (b + a * lk) / (a + b), 1e-14) << k;
        EXPECT_NEAR(r[0][1], (a - a * lk) / (a + b), 1e-14) << k;
        EXPECT_NEAR(r[1][0], (b - b * lk) / (a + b), 1e-14) << k;
        EXPECT_NEAR(r[1][1], (a + b * lk) / (a + b), 1e-14) << k;
        // The result may be the input.
        ASSERT_EQ(qv::MultiplyMatrixNTimes(2, m.get(), k, m.get()), 0);
        // Exact equality is expected, since both calls do the same arithmetic and differ only in
        // where the result goes. The call overwrote m, which is why m is rebuilt for each power.
        for (int i = 0; i < 2; i++)
            for (int j = 0; j < 2; j++) EXPECT_EQ(m[i][j], r[i][j]);
    }
}

TEST(MultiplyMatrixNTimes, MatchesRepeatedProducts) {
    const int n = 6;
    SquareMatrix a(n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) a[i][j] = 0.1 * std::cos(3.0 * i - j);
    // No entry exceeds 0.1 in magnitude, so each row sums to at most 0.6 and the powers shrink.
    // This keeps the absolute tolerance of 1e-15 within reach up to the 12th power.
    SquareMatrix repeated(a), power(n);
    for (int k = 1; k <= 12; k++) {
        // The running product starts as a itself, so k = 1 needs no multiplication, and at each
        // comparison it holds the k-th power.
        if (k > 1) qv::MultiplyMatrices(n, repeated.get(), a.get(), repeated.get());
        qv::MultiplyMatrixNTimes(n, a.get(), k, power.get());
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) EXPECT_NEAR(power[i][j], repeated[i][j], 1e-15) << k;
    }
    SquareMatrix zeroth(n);
    qv::MultiplyMatrixNTimes(n, a.get(), 0, zeroth.get());
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) EXPECT_EQ(zeroth[i][j], i == j ? 1.0 : 0.0);
}

TEST(MultiplyMatrixNTimes, NegativePowerLeavesTheResultAlone) {
    SquareMatrix a(2, {1, 2, 3, 4});
    // The nines are a marker: any write to the result before the power is rejected would show up
    // in the final loop.
    SquareMatrix r(2, {9, 9, 9, 9});
    qvtest::StdoutCapture capture;
    EXPECT_EQ(qv::MultiplyMatrixNTimes(2, a.get(), -1, r.get()), 1);
    EXPECT_EQ(capture.Text(), "   Error: Power cannot be a negative number.\n");
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++) EXPECT_EQ(r[i][j], 9.0);
}

TEST(Printers, Layouts) {
    SquareMatrix identity(2, {1, 0, 0, 1});
    EXPECT_EQ(Captured([&] { qv::PrintSquareDoubleMatrix(2, identity.get()); }),
              "1.000000 0.000000 \n0.000000 1.000000 \n");

    int** k = qv::AllocateSquareIntegerMatrix(2);
    // The two entries left unset print as 0 because the allocation is zero filled.
    k[0][1] = -3;
    k[1][0] = 12;
    EXPECT_EQ(Captured([&] { qv::PrintSquareIntegerMatrix(2, k); }), "0 -3 \n12 0 \n");
    qv::FreeSquareIntegerMatrix(k);

    qv::complex v[4] = {{1, 2}, {3, -4}, {0.5, 0}, {-1, 1}};
    // The line breaks after the second number, and the continuation is indented by four spaces.
    // The plus sign is fixed text, so a negative imaginary part prints as "+ -4.000000i".
    EXPECT_EQ(Captured([&] { qv::PrintComplexVector(4, v); }),
              "{1.000000 + 2.000000i, 3.000000 + -4.000000i, \n    0.500000 + 0.000000i, -1.000000 + 1.000000i}\n");

    qv_test::ComplexSquareMatrix c(2);
    c[0][0] = {1, 0};
    c[0][1] = {0, 1};
    c[1][0] = {2, 0};
    c[1][1] = {0, -2};
    EXPECT_EQ(Captured([&] { qv::PrintSquareComplexMatrix(2, c.get()); }),
              "{{1.000000 + 0.000000i, 0.000000 + 1.000000i},\n{2.000000 + 0.000000i, 0.000000 + -2.000000i}}\n");
}

}  // namespace
