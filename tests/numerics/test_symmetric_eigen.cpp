// The symmetric eigen solver and the decomposition of reversible rate
// matrices through their symmetric form: A V = V Lambda with V orthogonal,
// repeated eigenvalues, the smallest and diagonal matrices, and the
// detailed-balance test that decides whether a rate matrix may take that
// path.
#include "numerics/eigen.h"
#include "numerics/random.h"
#include "numerics/reversible_eigen.h"
#include "numerics/symmetric_eigen.h"

#include "rate_matrix_fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

using qv::QvlFlt;
using qv_test::SquareMatrix;

// The running maximum starts at 0, so an empty matrix gives 0. A NaN entry fails the comparison
// inside std::max and is passed over, so the result cannot be used to detect one.
QvlFlt MaxAbs(const SquareMatrix& a) {
    QvlFlt m = 0.0;
    for (int i = 0; i < a.size(); i++)
        for (int j = 0; j < a.size(); j++) m = std::max(m, std::fabs(a[i][j]));
    return m;
}

// Checks A V = V diag(w) and V^T V = I, both to tol (relative to max |a|
// for the first).
void ExpectEigenSystem(const SquareMatrix& a, const std::vector<QvlFlt>& w, const SquareMatrix& v, QvlFlt tol,
                       const std::string& what) {
    const int n = a.size();
    // The floor of 1 keeps the tolerance from shrinking with the matrix: entries of at most 0.01
    // are still checked to tol itself, not to a hundredth of it.
    const QvlFlt scale = std::max(MaxAbs(a), 1.0);
    for (int i = 0; i < n; i++)
        for (int k = 0; k < n; k++) {
            // For each pair (i, k), av collects entry (i, k) of A V, and vtv the product of
            // columns i and k of V. Both rely on eigenvector k being column k of v, paired with
            // w[k].
            QvlFlt av = 0.0, vtv = 0.0;
            for (int j = 0; j < n; j++) {
                av += a[i][j] * v[j][k];
                vtv += v[j][i] * v[j][k];
            }
            EXPECT_NEAR(av, v[i][k] * w[static_cast<std::size_t>(k)], tol * scale)
                << what << " AV [" << i << "][" << k << "]";
            EXPECT_NEAR(vtv, i == k ? 1.0 : 0.0, tol) << what << " VtV [" << i << "][" << k << "]";
        }
}

// The constructor sizes w to n and v to n x n up front, because Solve passes their raw storage to
// the solver. ok stays false until the solver has returned.
struct Solved {
    bool ok = false;
    std::vector<QvlFlt> w;
    SquareMatrix v;
    explicit Solved(int n) : w(static_cast<std::size_t>(n)), v(n) {}
};

Solved Solve(const SquareMatrix& a) {
    Solved s(a.size());
    // The copy has to be taken before the call, since it is what the input is compared with
    // afterwards.
    const SquareMatrix before(a);
    s.ok = qv::SymmetricEigens(a.size(), a.get(), s.w.data(), s.v.get());
    // Bytes are compared instead of values because a NaN is unequal to itself. With ==, the NaN
    // input of the non-finite test would look changed even when untouched.
    for (int i = 0; i < a.size(); i++)
        EXPECT_EQ(std::memcmp(a[i], before[i], sizeof(QvlFlt) * static_cast<std::size_t>(a.size())), 0)
            << "the input is not changed";
    return s;
}

// The seed is a by-value parameter advanced in place by each draw, so the same n and seed give the
// same matrix and the caller's number does not move.
SquareMatrix RandomSymmetric(int n, int seed) {
    SquareMatrix a(n);
    // Only the lower triangle and the diagonal are drawn, n(n + 1)/2 numbers in all, and each is
    // written to both halves so that the symmetry is exact to the last bit. A draw of 0.75 becomes
    // an entry of 0.5.
    for (int i = 0; i < n; i++)
        for (int j = 0; j <= i; j++) a[i][j] = a[j][i] = 2.0 * qv::RandomNumber(&seed) - 1.0;
    return a;
}

// Works on its own copy, so the caller's eigenvalues keep the order that pairs them with the
// columns of v.
std::vector<QvlFlt> Sorted(std::vector<QvlFlt> w) {
    std::sort(w.begin(), w.end());
    return w;
}

TEST(SymmetricEigens, RandomMatrices) {
    for (int n : {3, 4, 7, 20, 40, 61, 64}) {
        const SquareMatrix a = RandomSymmetric(n, 1000 + n);
        const Solved s = Solve(a);
        ASSERT_TRUE(s.ok) << n;
        ExpectEigenSystem(a, s.w, s.v, 1e-12, "n " + std::to_string(n));
        // The trace is the sum of the eigenvalues.
        QvlFlt trace = 0.0, sum = 0.0;
        for (int i = 0; i < n; i++) {
            trace += a[i][i];
            sum += s.w[static_cast<std::size_t>(i)];
        }
        // The tolerance grows with n because both sums have n terms, each adding its own rounding.
        EXPECT_NEAR(trace, sum, 1e-12 * n) << n;
    }
}

TEST(SymmetricEigens, RepeatedEigenvalues) {
    struct Case {
        const char* name;
        SquareMatrix a;
        // Must be in ascending order, as it is compared position by position with the sorted
        // result.
        std::vector<QvlFlt> want;  // sorted
    };
    std::vector<Case> cases;
    // All ones: n once, 0 n - 1 times.
    {
        const int n = 20;
        SquareMatrix a(n);
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) a[i][j] = 1.0;
        // The n - 1 zeros go in first and n = 20 last, which is already ascending.
        std::vector<QvlFlt> want(n - 1, 0.0);
        want.push_back(n);
        cases.push_back({"all ones", std::move(a), want});
    }
    // The equal-rates rate matrix of 20 states: 0 once, -20/19 19 times.
    {
        const int n = 20;
        SquareMatrix a(n);
        // Each row sums to -1 + 19 * (1/19) = 0, which gives the eigenvalue 0. A vector whose
        // entries sum to 0 is multiplied by -1 - 1/19 = -20/19.
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) a[i][j] = i == j ? -1.0 : 1.0 / (n - 1);
        std::vector<QvlFlt> want(n - 1, -20.0 / 19.0);
        want.push_back(0.0);
        cases.push_back({"equal rates", std::move(a), want});
    }
    // Two copies of the same 3 x 3 block coupled by nothing: every
    // eigenvalue twice.
    {
        SquareMatrix a(6);
        const QvlFlt block[3][3] = {{2, 1, 0}, {1, 2, 1}, {0, 1, 2}};
        for (int b = 0; b < 2; b++)
            for (int i = 0; i < 3; i++)
                for (int j = 0; j < 3; j++) a[3 * b + i][3 * b + j] = block[i][j];
        // The 3 x 3 block has the eigenvalues 2 - sqrt 2, 2 and 2 + sqrt 2, and each is listed
        // twice, once for each copy of the block.
        const QvlFlt r = std::sqrt(2.0);
        cases.push_back({"two equal blocks", std::move(a), {2 - r, 2 - r, 2, 2, 2 + r, 2 + r}});
    }
    for (const Case& c : cases) {
        const Solved s = Solve(c.a);
        ASSERT_TRUE(s.ok) << c.name;
        // Repeated eigenvalues leave the choice of vectors within their space open, so the
        // defining equations are checked and no particular vectors are expected.
        ExpectEigenSystem(c.a, s.w, s.v, 1e-12, c.name);
        const std::vector<QvlFlt> got = Sorted(s.w);
        for (std::size_t k = 0; k < got.size(); k++) EXPECT_NEAR(got[k], c.want[k], 1e-12) << c.name << " " << k;
    }
}

TEST(SymmetricEigens, SmallAndDiagonalMatrices) {
    {
        SquareMatrix a(1, {-3.5});
        const Solved s = Solve(a);
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(s.w[0], -3.5);
        EXPECT_EQ(std::fabs(s.v[0][0]), 1.0);
    }
    {
        // [[2, 1], [1, 2]]: 1 and 3, vectors (1, -1) and (1, 1) / sqrt 2.
        SquareMatrix a(2, {2, 1, 1, 2});
        const Solved s = Solve(a);
        ASSERT_TRUE(s.ok);
        ExpectEigenSystem(a, s.w, s.v, 1e-14, "2 x 2");
        const std::vector<QvlFlt> w = Sorted(s.w);
        EXPECT_NEAR(w[0], 1.0, 1e-14);
        EXPECT_NEAR(w[1], 3.0, 1e-14);
        // Only magnitudes are compared, because an eigenvector may come back with either sign.
        // Each component of both vectors is 1 / sqrt 2 in size.
        for (int i = 0; i < 2; i++)
            for (int k = 0; k < 2; k++) EXPECT_NEAR(std::fabs(s.v[i][k]), std::sqrt(0.5), 1e-14);
    }
    {
        // A diagonal matrix with a repeated entry: its own diagonal, and unit
        // vectors (up to sign) as eigenvectors.
        const std::vector<QvlFlt> diag = {-1.5, 0.0, 4.0, -1.5, 2.25};
        SquareMatrix a(5);
        for (int i = 0; i < 5; i++) a[i][i] = diag[static_cast<std::size_t>(i)];
        const Solved s = Solve(a);
        ASSERT_TRUE(s.ok);
        // A tolerance of 0 demands exact equality. That is attainable here because the vectors
        // hold only 0 and 1 in size, so none of the products or sums has to round.
        ExpectEigenSystem(a, s.w, s.v, 0.0, "diagonal");
        EXPECT_EQ(Sorted(s.w), Sorted(diag));
        for (int i = 0; i < 5; i++)
            for (int k = 0; k < 5; k++) EXPECT_TRUE(s.v[i][k] == 0.0 || std::fabs(s.v[i][k]) == 1.0);
    }
}

TEST(SymmetricEigens, NonFiniteInputIsReportedNotLooped) {
    SquareMatrix a = RandomSymmetric(6, 5);
    // Both mirrored entries are set, so the matrix stays symmetric in its pattern and the NaN is
    // its only defect.
    a[2][3] = a[3][2] = std::numeric_limits<QvlFlt>::quiet_NaN();
    EXPECT_FALSE(Solve(a).ok);
    // Overwrites the same two entries, so the second call meets infinity alone and not a leftover
    // NaN.
    a[2][3] = a[3][2] = std::numeric_limits<QvlFlt>::infinity();
    EXPECT_FALSE(Solve(a).ok);
}

// ---- Reversible rate matrices ----

struct RateMatrixCase {
    // The frequencies that q was built from, summing to 1. The two belong together: q satisfies
    // detailed balance with respect to this pi.
    std::vector<QvlFlt> pi;
    SquareMatrix q;
};

RateMatrixCase RandomReversible(int n, int seed) {
    std::vector<QvlFlt> r, pi;
    // One rate for each unordered pair of states, 190 of them for n = 20. The offset keeps them
    // away from zero: a draw of 0 gives 0.05 and a draw of 1 would give 5.
    for (int k = 0; k < n * (n - 1) / 2; k++) r.push_back(0.05 + 4.95 * qv::RandomNumber(&seed));
    QvlFlt total = 0.0;
    for (int k = 0; k < n; k++) {
        // The offset of 0.02 keeps every frequency positive, which matters because a zero
        // frequency is refused as not reversible. The values are divided by their total
        // afterwards, so they sum to 1.
        pi.push_back(0.02 + qv::RandomNumber(&seed));
        total += pi.back();
    }
    for (QvlFlt& p : pi) p /= total;
    SquareMatrix q = qv_test::ReversibleRateMatrix(n, r, pi);
    return {pi, std::move(q)};
}

TEST(ReversibleEigens, ReconstructTheRateMatrix) {
    for (int n : {2, 4, 20, 61}) {
        const RateMatrixCase c = RandomReversible(n, 77 + n);
        const SquareMatrix before(c.q);
        // wi starts at 9 so that the later check for 0 shows the call really writes the imaginary
        // parts.
        std::vector<QvlFlt> wr(static_cast<std::size_t>(n)), wi(static_cast<std::size_t>(n), 9.0);
        SquareMatrix u(n), uInv(n);
        ASSERT_EQ(qv::GetReversibleEigens(n, c.q.get(), c.pi.data(), wr.data(), wi.data(), u.get(), uInv.get()),
                  qv::EIGENS_REAL)
            << n;
        // Unlike in ExpectEigenSystem there is no floor of 1, so the tolerance follows the size of
        // the rates even when they are small.
        const QvlFlt scale = MaxAbs(c.q);
        for (int i = 0; i < n; i++) {
            EXPECT_EQ(wi[static_cast<std::size_t>(i)], 0.0);
            for (int j = 0; j < n; j++) {
                EXPECT_EQ(c.q[i][j], before[i][j]);
                QvlFlt q = 0.0, identity = 0.0;
                for (int k = 0; k < n; k++) {
                    // Sums entry (i, j) of U diag(wr) U^-1, which has to give back the rate
                    // matrix. The next line sums the same entry of U U^-1.
                    q += u[i][k] * wr[static_cast<std::size_t>(k)] * uInv[k][j];
                    identity += u[i][k] * uInv[k][j];
                }
                EXPECT_NEAR(q, c.q[i][j], 1e-12 * scale) << n << " [" << i << "][" << j << "]";
                EXPECT_NEAR(identity, i == j ? 1.0 : 0.0, 1e-12) << n;
            }
        }
        // One eigenvalue 0 (the stationary state), the others negative.
        const std::vector<QvlFlt> w = Sorted(wr);
        EXPECT_NEAR(w.back(), 0.0, 1e-12) << n;
        // In ascending order the second-largest value sits at size - 2, which is index 0 for n =
        // 2. All rates are positive, so every state can reach every other and the eigenvalue 0
        // occurs once only.
        EXPECT_LT(w[w.size() - 2], -1e-6) << n;
    }
}

TEST(ReversibleEigens, DetailedBalanceDecidesThePath) {
    const int n = 5;
    const RateMatrixCase base = RandomReversible(n, 4);
    struct Case {
        const char* name;
        int row, col;  // entry of q multiplied by qFactor
        QvlFlt qFactor;
        int piIndex;  // entry of pi replaced by piValue (-1: none)
        QvlFlt piValue;
        bool reversible;
    };
    const QvlFlt nan = std::numeric_limits<QvlFlt>::quiet_NaN();
    // The two changes to the rate from 2 to 4 bracket the tolerance of the test: a relative change
    // of 1e-12 must pass and one of 1e-6 must not. Rows that alter only pi use a factor of 1,
    // which leaves q as it was.
    const Case cases[] = {
        {"as built", 0, 1, 1.0, -1, 0.0, true},
        {"rounding-sized change", 2, 4, 1.0 + 1e-12, -1, 0.0, true},
        {"one rate changed by 1e-6", 2, 4, 1.0 + 1e-6, -1, 0.0, false},
        {"one rate zero, its reverse not", 3, 1, 0.0, -1, 0.0, false},
        {"a frequency zero", 0, 1, 1.0, 1, 0.0, false},
        {"a frequency negative", 0, 1, 1.0, 4, -0.1, false},
        {"a frequency not a number", 0, 1, 1.0, 2, nan, false},
        {"frequencies of another matrix", 0, 1, 1.0, 0, 0.5, false},
    };
    for (const Case& c : cases) {
        // Both q and pi are copied for each case, so one case's damage does not carry over into
        // the next.
        SquareMatrix q(base.q);
        std::vector<QvlFlt> pi = base.pi;
        q[c.row][c.col] *= c.qFactor;
        if (c.piIndex >= 0) pi[static_cast<std::size_t>(c.piIndex)] = c.piValue;
        EXPECT_EQ(qv::IsReversible(n, q.get(), pi.data()), c.reversible) << c.name;
        std::vector<QvlFlt> wr(n), wi(n);
        SquareMatrix u(n), uInv(n);
        // The solver must reach the same verdict as IsReversible and return EIGENS_FAILED where
        // that returns false, so a caller can rely on the status alone.
        EXPECT_EQ(qv::GetReversibleEigens(n, q.get(), pi.data(), wr.data(), wi.data(), u.get(), uInv.get()),
                  c.reversible ? qv::EIGENS_REAL : qv::EIGENS_FAILED)
            << c.name;
    }
    // A cycle has no reversible equilibrium, whatever the frequencies.
    SquareMatrix cycle(3, {-1, 1, 0, 0, -1, 1, 1, 0, -1});
    // Equal frequencies are the stationary ones for this cycle, yet balance still fails: the flow
    // from state 0 to 1 is 1/3 * 1, and the flow back is 1/3 * 0.
    const std::vector<QvlFlt> third(3, 1.0 / 3.0);
    EXPECT_FALSE(qv::IsReversible(3, cycle.get(), third.data()));
}

}  // namespace
