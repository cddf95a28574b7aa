// The closed forms of restriction sites and standard characters against the
// matrix exponential of their rate matrices, and the rate matrix of a
// multistate standard character.
#include "likelihood/tiprobs/rate_matrices.h"
#include "likelihood/tiprobs/tiprobs_std_forms.h"

#include "std_tiprobs_refs.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using qv::CLFlt;
using qv::QvlFlt;
using std_refs::SquareMatrix;

// Short, medium and long branches, and one long enough for every entry to
// reach its stationary value.
const QvlFlt kLengths[] = {0.0, 1e-4, 0.05, 0.4, 1.3, 4.0, 60.0};

struct FormCase {
    int k;
    bool ordered;
};

std::string Name(const FormCase& c) { return std::string(c.ordered ? "ordered " : "Mk ") + std::to_string(c.k); }

// The unordered form is tried for 2 to 10 states, the ordered one only for the sizes between the
// two limits, which are the ones its closed forms are called with here.
std::vector<FormCase> EveryEqualForm() {
    std::vector<FormCase> cases;
    for (int k = 2; k <= 10; k++) cases.push_back({k, false});
    for (int k = qv::kMinOrderedStates; k <= qv::kMaxOrderedStates; k++) cases.push_back({k, true});
    return cases;
}

TEST(StdClosedForms, EqualFrequencyFormsAreTheExponentialOfTheirRateMatrix) {
    for (const FormCase& c : EveryEqualForm()) {
        const SquareMatrix q = std_refs::EqualInputQ(c.k, std_refs::EqualFreqs(c.k), c.ordered);
        for (QvlFlt v : kLengths) {
            // Starting from -1, which is no probability, makes an entry that the form forgets to
            // write fail the comparison.
            std::vector<CLFlt> tiP(static_cast<std::size_t>(c.k * c.k), -1.0f);
            if (c.ordered)
                qv::FillOrderedTiProbs(tiP.data(), c.k, v);
            else
                qv::FillMkTiProbs(tiP.data(), c.k, v);
            std_refs::ExpectMatrix(tiP.data(), q, v, Name(c));
        }
    }
}

// At distance 0 no change has happened, so the matrix is the identity. At 500 the start state no
// longer matters and each entry is the equal frequency 1 / k, such as 0.2 for five states.
TEST(StdClosedForms, IdentityAtZeroAndUniformAtLargeDistance) {
    for (const FormCase& c : EveryEqualForm()) {
        std::vector<CLFlt> zero(static_cast<std::size_t>(c.k * c.k)), far(zero.size());
        if (c.ordered) {
            qv::FillOrderedTiProbs(zero.data(), c.k, 0.0);
            qv::FillOrderedTiProbs(far.data(), c.k, 500.0);
        } else {
            qv::FillMkTiProbs(zero.data(), c.k, 0.0);
            qv::FillMkTiProbs(far.data(), c.k, 500.0);
        }
        for (int i = 0; i < c.k; i++)
            for (int j = 0; j < c.k; j++) {
                EXPECT_NEAR(zero[static_cast<std::size_t>(i * c.k + j)], i == j ? 1.0 : 0.0, 1e-7) << Name(c);
                EXPECT_NEAR(far[static_cast<std::size_t>(i * c.k + j)], 1.0 / c.k, 1e-7) << Name(c);
            }
    }
}

// p[1], p[4], p[11] and p[14] are the changes 0-1, 1-0, 2-3 and 3-2, which are alike when the
// chain of states is turned round. Position 15 - t is the entry [3 - i][3 - j], so 1 pairs with
// 14. The comparisons are exact, so these entries must come out as the same float.
TEST(StdClosedForms, OrderedFourStatesKeepTheirSymmetries) {
    for (QvlFlt v : kLengths) {
        CLFlt p[16];
        qv::FillOrderedTiProbs(p, 4, v);
        EXPECT_EQ(p[1], p[4]) << v;
        EXPECT_EQ(p[1], p[11]) << v;
        EXPECT_EQ(p[1], p[14]) << v;
        for (int t = 0; t < 16; t++) EXPECT_EQ(p[t], p[15 - t]) << v << " " << t;
    }
}

TEST(StdClosedForms, TwoStateFormIsTheExponentialOfItsRateMatrix) {
    // The frequencies run from equal to very skewed; at 0.999 the other state has only 0.001.
    for (QvlFlt pi0 : {0.5, 0.1, 0.73, 0.999}) {
        const std::vector<QvlFlt> pi = {pi0, 1.0 - pi0};
        const SquareMatrix q = std_refs::EqualInputQ(2, pi, false);
        for (QvlFlt v : kLengths) {
            CLFlt p[4];
            qv::FillTwoStateTiProbs(p, pi[0], pi[1], v);
            std_refs::ExpectMatrix(p, q, v, "two states pi0=" + std::to_string(pi0));
        }
    }
}

TEST(StdClosedForms, TwoStateWithEqualFrequenciesIsMkOfTwoStates) {
    for (QvlFlt v : kLengths) {
        CLFlt two[4], mk[4];
        qv::FillTwoStateTiProbs(two, 0.5, 0.5, v);
        qv::FillMkTiProbs(mk, 2, v);
        // With equal frequencies and mean rate 1 both changes have rate 1, so the difference
        // between the states decays as exp(-2v). At v = 0.4 the probability of no net change is
        // 0.5 + 0.5 * 0.449 = 0.725.
        EXPECT_NEAR(two[0], 0.5 + 0.5 * std::exp(-2.0 * v), 1e-7) << v;
        for (int t = 0; t < 4; t++) EXPECT_NEAR(two[t], mk[t], 1e-7) << v << " " << t;
    }
}

TEST(StdRateMatrix, EqualInputMatricesWithTheirFrequencies) {
    std::vector<FormCase> cases;
    for (int k = 2; k <= 10; k++) cases.push_back({k, false});
    // Ordered characters start at three states, as with two there is no pair of states apart to
    // leave out.
    for (int k = 3; k <= 10; k++) cases.push_back({k, true});
    for (const FormCase& c : cases) {
        // The second argument depends on k alone, so the ordered and the unordered case of one
        // size get the same frequencies.
        const std::vector<QvlFlt> pi = rate_refs::RandomFreqs(c.k, 17u + static_cast<unsigned>(c.k));
        // The matrix is 10 x 10 for every case and filled with 99, so a write outside the k x k
        // corner can be seen.
        SquareMatrix q(10);
        for (int i = 0; i < 10; i++)
            for (int j = 0; j < 10; j++) q[i][j] = 99.0;
        EXPECT_EQ(qv::SetStdQMatrix(q.get(), c.k, pi.data(), c.ordered ? qv::ORDERED : qv::UNORDERED), qv::NO_ERROR);
        const SquareMatrix want = std_refs::EqualInputQ(c.k, pi, c.ordered);
        for (int i = 0; i < c.k; i++)
            for (int j = 0; j < c.k; j++) EXPECT_NEAR(q[i][j], want[i][j], 1e-13) << Name(c) << " " << i << "," << j;
        // Entries outside the m x m corner are left alone.
        if (c.k < 10) {
            // The first entry to the right of the corner. At k = 10 the corner fills the matrix
            // and there is no such column.
            EXPECT_EQ(q[0][c.k], 99.0) << Name(c);
        }
        // This checks the reference matrix itself, which q has just been matched to within 1e-13.
        rate_refs::ExpectRateMatrix(want, pi, 1.0, Name(c));
    }
}

TEST(StdRateMatrix, OrderedCharacterHasNoChangeBetweenStatesApart) {
    const std::vector<QvlFlt> pi = {0.2, 0.5, 0.3};
    SquareMatrix q(3);
    qv::SetStdQMatrix(q.get(), 3, pi.data(), qv::ORDERED);
    // Going from state 0 to state 2 has to pass through state 1, so these rates are exactly 0 and
    // not merely small.
    EXPECT_EQ(q[0][2], 0.0);
    EXPECT_EQ(q[2][0], 0.0);
    EXPECT_GT(q[0][1], 0.0);
    EXPECT_GT(q[2][1], 0.0);
}

}  // namespace
