// LU decomposition, inversion and Gaussian elimination of real and complex
// matrices, and the complex arithmetic.
#include "numerics/complex_numbers.h"
#include "numerics/linear_algebra.h"

#include "rate_matrix_fixtures.h"
#include "support/capture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using qv::complex;
using qv::QvlFlt;
using qv_test::ComplexSquareMatrix;
using qv_test::SquareMatrix;

// A well-conditioned but unsymmetric test matrix.
SquareMatrix TestMatrix(int n) {
    SquareMatrix a(n);
    // Adding n to the diagonal outweighs the sines. A diagonal entry is at least n - 1, and the
    // other n - 1 entries of its row add up to at most n - 1 in magnitude. For n = 1 the single
    // entry is sin(1) + 1, about 1.84.
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) a[i][j] = std::sin(1.0 + i * 1.7 + j * j * 0.3) + (i == j ? n : 0.0);
    return a;
}

// Returns the largest absolute entry of a x b - I. The product is summed here by hand, so the
// check does not depend on the library's own matrix product.
QvlFlt MaxDistanceFromIdentityOfProduct(int n, QvlFlt** a, QvlFlt** b) {
    QvlFlt worst = 0.0;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            QvlFlt sum = 0.0;
            for (int k = 0; k < n; k++) sum += a[i][k] * b[k][j];
            worst = std::max(worst, std::fabs(sum - (i == j ? 1.0 : 0.0)));
        }
    return worst;
}

TEST(LUDecompose, ExchangesRowsAndReportsParity) {
    // The zero in the top left corner cannot serve as a pivot, so rows 0 and 1 must change places.
    // That single exchange gives indx[0] = 1 (row numbers count from zero) and the parity -1.
    SquareMatrix a(2, {0, 1, 1, 0});
    QvlFlt vv[2], d = 0.0;
    int indx[2];
    ASSERT_EQ(qv::LUDecompose(2, a.get(), vv, indx, &d), 0);
    EXPECT_EQ(indx[0], 1);
    EXPECT_EQ(d, -1.0);
    // The determinant is the parity times the product of the pivots.
    SquareMatrix b(3, {2, -1, 0, -1, 2, -1, 0, -1, 2});
    // Starting at -1 makes the later check for 0 prove that the routine wrote the count itself.
    int indx3[3], tiny = -1;
    QvlFlt vv3[3];
    ASSERT_EQ(qv::LUDecompose(3, b.get(), vv3, indx3, &d, &tiny), 0);
    // Elimination in row order gives the pivots 2, 3/2 and 4/3, whose product is 4. Because d
    // still held -1 from the first call, the check also needs the parity to be set afresh on each
    // call.
    EXPECT_NEAR(d * b[0][0] * b[1][1] * b[2][2], 4.0, 1e-14);
    EXPECT_EQ(tiny, 0);
}

TEST(LUDecompose, ZeroRowFailsWithMessage) {
    // Had elimination started, the 4 in column 0 would have brought row 2 to the top and a[0][1]
    // would read 5. The 2 found there shows that the failure is detected before rows move.
    SquareMatrix a(3, {1, 2, 3, 0, 0, 0, 4, 5, 6});
    QvlFlt vv[3];
    int indx[3];
    qvtest::StdoutCapture capture;
    EXPECT_EQ(qv::LUDecompose(3, a.get(), vv, indx, nullptr), 1);
    EXPECT_EQ(capture.Text(), "   Error: Problem in LUDecompose\n");
    EXPECT_EQ(a[0][1], 2.0);  // untouched
}

TEST(LUDecompose, SingularMatrixGetsATinyPivotAndIsCounted) {
    // Eliminating the second row leaves 1 - 1 * 1 = 0 as the last pivot, which is replaced by
    // 1e-20. The return value is still 0, so a caller learns of the singularity only through the
    // count.
    SquareMatrix a(2, {1, 1, 1, 1});
    QvlFlt vv[2];
    int indx[2], tiny = 0;
    EXPECT_EQ(qv::LUDecompose(2, a.get(), vv, indx, nullptr, &tiny), 0);
    EXPECT_EQ(tiny, 1);
    EXPECT_EQ(a[1][1], 1e-20);
}

TEST(InvertMatrix, IdentityDiagonalAndDense) {
    SquareMatrix identity(3, {1, 0, 0, 0, 1, 0, 0, 0, 1}), inverse(3);
    QvlFlt col[3];
    int indx[3];
    ASSERT_EQ(qv::InvertMatrix(3, identity.get(), col, indx, inverse.get()), 0);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) EXPECT_EQ(inverse[i][j], i == j ? 1.0 : 0.0);

    // The work arrays of length 3 are reused for a 2 x 2 matrix; they may be longer than n. Both
    // reciprocals are exact in binary, which permits exact comparison.
    SquareMatrix diagonal(2, {2, 0, 0, 4}), diagonalInverse(2);
    ASSERT_EQ(qv::InvertMatrix(2, diagonal.get(), col, indx, diagonalInverse.get()), 0);
    EXPECT_EQ(diagonalInverse[0][0], 0.5);
    EXPECT_EQ(diagonalInverse[1][1], 0.25);
    EXPECT_EQ(diagonalInverse[0][1], 0.0);

    for (int n : {1, 4, 20, 64}) {
        // The inversion gets its own copy, so the product below uses a matrix that the call cannot
        // have changed.
        SquareMatrix a = TestMatrix(n), copy = TestMatrix(n), aInv(n);
        std::vector<QvlFlt> c(static_cast<std::size_t>(n));
        std::vector<int> ix(static_cast<std::size_t>(n));
        ASSERT_EQ(qv::InvertMatrix(n, copy.get(), c.data(), ix.data(), aInv.get()), 0);
        EXPECT_LT(MaxDistanceFromIdentityOfProduct(n, a.get(), aInv.get()), 1e-13) << n;
    }
}

TEST(LUBackSubstitution, SolvesAPermutedSystem) {
    // The leading zero forces a row exchange, so the solution comes out right only if the
    // substitution applies the recorded permutation to b.
    SquareMatrix a(3, {0, 2, 1, 1, 1, 1, 3, 0, 2});
    QvlFlt vv[3];
    int indx[3];
    ASSERT_EQ(qv::LUDecompose(3, a.get(), vv, indx, nullptr), 0);
    QvlFlt b[3] = {2 * 2 + 3, 1 + 2 + 3, 3 + 2 * 3};  // x = (1, 2, 3)
    // Needs the factors and indx exactly as LUDecompose left them. The right-hand side (7, 6, 9)
    // is overwritten with the solution.
    qv::LUBackSubstitution(3, a.get(), indx, b);
    EXPECT_NEAR(b[0], 1.0, 1e-14);
    EXPECT_NEAR(b[1], 2.0, 1e-14);
    EXPECT_NEAR(b[2], 3.0, 1e-14);
}

TEST(GaussianElimination, SolvesForEveryColumn) {
    const int n = 5;
    SquareMatrix a = TestMatrix(n), copy = TestMatrix(n), x(n), identity(n);
    // With the identity as right-hand side, the solution x is the inverse of a, so the same
    // product check applies.
    qv::SetToIdentity(n, identity.get());
    qv::GaussianElimination(n, copy.get(), identity.get(), x.get());
    EXPECT_LT(MaxDistanceFromIdentityOfProduct(n, a.get(), x.get()), 1e-13);

    // The factors come without row exchanges: the multiplier is 6 / 4 = 1.5 and the last pivot 3 -
    // 1.5 * 3 = -1.5. Moving the larger 6 to the top would give a multiplier of 2/3 instead.
    SquareMatrix l(2), u(2), m(2, {4, 3, 6, 3});
    qv::ComputeLandU(2, m.get(), l.get(), u.get());
    EXPECT_EQ(l[0][0], 1.0);
    EXPECT_EQ(l[0][1], 0.0);
    EXPECT_EQ(l[1][0], 1.5);
    EXPECT_EQ(u[1][0], 0.0);
    EXPECT_EQ(u[0][1], 3.0);
    EXPECT_EQ(u[1][1], -1.5);
}

TEST(ComplexArithmetic, Table) {
    struct Case {
        const char* what;
        complex actual, expected;
    };
    // The expected values fix the branches. Square roots have a real part that is not negative, so
    // sqrt(-3 - 4i) is 1 - 2i and not -1 + 2i. The logarithm of -1 has the imaginary part +pi, and
    // that of -2i has -pi/2.
    const Case cases[] = {
        {"sqrt(-4)", qv::ComplexSquareRoot({-4, 0}), {0, 2}},
        {"sqrt(-2i)", qv::ComplexSquareRoot({0, -2}), {1, -1}},
        {"sqrt(3 + 4i)", qv::ComplexSquareRoot({3, 4}), {2, 1}},
        {"sqrt(-3 - 4i)", qv::ComplexSquareRoot({-3, -4}), {1, -2}},
        {"sqrt(0)", qv::ComplexSquareRoot({0, 0}), {0, 0}},
        {"1 / i", qv::ComplexDivision({1, 0}, {0, 1}), {0, -1}},
        {"(1 + 2i) / (3 - 4i)", qv::ComplexDivision({1, 2}, {3, -4}), {-0.2, 0.4}},
        {"(1 + 2i) / (0.5 + 4i)", qv::ComplexDivision({1, 2}, {0.5, 4}), {8.5 / 16.25, -3.0 / 16.25}},
        {"(1 + 2i)(3 - 4i)", qv::ComplexMultiplication({1, 2}, {3, -4}), {11, 2}},
        {"sum", qv::ComplexAddition({1, 2}, {3, -4}), {4, -2}},
        {"difference", qv::ComplexSubtraction({1, 2}, {3, -4}), {-2, 6}},
        {"conjugate", qv::ComplexConjugate({1, 2}), {1, -2}},
        {"2.5 (1 - i)", qv::ProductOfRealAndComplex(2.5, {1, -1}), {2.5, -2.5}},
        {"exp(i pi / 2)", qv::ComplexExponentiation({0, M_PI / 2}), {0, 1}},
        {"exp(1)", qv::ComplexExponentiation({1, 0}), {M_E, 0}},
        {"log(-1)", qv::ComplexLog({-1, 0}), {0, M_PI}},
        {"log(2i)", qv::ComplexLog({0, 2}), {std::log(2.0), M_PI / 2}},
        {"log(-2i)", qv::ComplexLog({0, -2}), {std::log(2.0), -M_PI / 2}},
    };
    for (const Case& c : cases) {
        // The tolerance is absolute because some expected parts are 0: the cosine of the rounded
        // pi / 2 is about 6e-17, not exactly zero.
        EXPECT_NEAR(c.actual.re, c.expected.re, 1e-15) << c.what;
        EXPECT_NEAR(c.actual.im, c.expected.im, 1e-15) << c.what;
    }
    QvlFlt re = 0.0, im = 0.0;
    qv::ComplexDivision2({1, 2}, {3, -4}, &re, &im);
    EXPECT_NEAR(re, -0.2, 1e-15);
    EXPECT_NEAR(im, 0.4, 1e-15);
    EXPECT_DOUBLE_EQ(qv::ComplexAbsoluteValue({3, -4}), 5.0);
    EXPECT_EQ(qv::ComplexAbsoluteValue({0, -7}), 7.0);
    EXPECT_EQ(qv::ComplexAbsoluteValue({-7, 0}), 7.0);
    // Squaring 1e300 directly would overflow a double, so the modulus has to be computed without
    // forming the plain sum of squares.
    EXPECT_DOUBLE_EQ(qv::ComplexAbsoluteValue({1e300, 1e300}), 1e300 * std::sqrt(2.0));
    // exp and log are inverse on the whole plane off the negative real axis.
    for (complex z : {complex{0, -2}, complex{-1, 0.5}, complex{2, -3}}) {
        // The logarithm is taken first: in the other order, an imaginary part outside the
        // principal range would come back shifted by a multiple of 2 pi.
        const complex back = qv::ComplexExponentiation(qv::ComplexLog(z));
        EXPECT_NEAR(back.re, z.re, 1e-14);
        EXPECT_NEAR(back.im, z.im, 1e-14);
    }
}

TEST(ComplexInvertMatrix, ProductWithTheInverseIsTheIdentity) {
    const int n = 4;
    ComplexSquareMatrix a(n), copy(n), inverse(n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            a[i][j] = {std::sin(i + 2.0 * j) + (i == j ? 3.0 : 0.0), std::cos(3.0 * i - j)};
            copy[i][j] = a[i][j];
        }
    QvlFlt vv[n];
    int indx[n], tiny = -1;
    complex col[n];
    ASSERT_EQ(qv::ComplexInvertMatrix(n, copy.get(), vv, indx, inverse.get(), col, &tiny), 0);
    EXPECT_EQ(tiny, 0);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            complex sum = {0, 0};
            for (int k = 0; k < n; k++)
                sum = qv::ComplexAddition(sum, qv::ComplexMultiplication(a[i][k], inverse[k][j]));
            // The real parts carry the identity, while the imaginary parts must vanish everywhere,
            // the diagonal included.
            EXPECT_NEAR(sum.re, i == j ? 1.0 : 0.0, 1e-13);
            EXPECT_NEAR(sum.im, 0.0, 1e-13);
        }
}

TEST(ComplexLUDecompose, ZeroRowAndSingularMatrix) {
    ComplexSquareMatrix zeroRow(2);
    // Only this entry is set; the test relies on a new matrix being zero filled, which makes row 1
    // the zero row.
    zeroRow[0][0] = {1, 1};
    QvlFlt vv[2];
    int indx[2], tiny = 0;
    qvtest::StdoutCapture capture;
    EXPECT_EQ(qv::ComplexLUDecompose(2, zeroRow.get(), vv, indx, nullptr), 1);
    EXPECT_EQ(capture.Text(), "   Error: Problem in ComplexLUDecompose\n");

    ComplexSquareMatrix singular(2);
    // Both rows are equal, so the second pivot becomes i - 1 * i = 0. The replacement puts 1e-20
    // into the real and the imaginary part, and the call still returns 0.
    singular[0][0] = singular[1][0] = {1, 2};
    singular[0][1] = singular[1][1] = {0, 1};
    EXPECT_EQ(qv::ComplexLUDecompose(2, singular.get(), vv, indx, nullptr, &tiny), 0);
    EXPECT_EQ(tiny, 1);
    EXPECT_EQ(singular[1][1].re, 1e-20);
    EXPECT_EQ(singular[1][1].im, 1e-20);
}

}  // namespace
