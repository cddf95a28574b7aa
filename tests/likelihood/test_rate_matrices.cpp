// Rate matrices of the nucleotide, doublet, codon and amino-acid models,
// against matrices built by hand from the model definitions.
#include "include/model_settings.h"
#include "base/settings.h"
#include "model/aa_models.h"
#include "likelihood/tiprobs/rate_matrices.h"

#include "division_fixture.h"
#include "rate_matrix_refs.h"
#include "support/capture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using qv::QvlFlt;
using qv_test::SquareMatrix;
using namespace rate_refs;

// Exchangeabilities in the pair order A-C, A-G, A-T, C-G, C-T, G-T, as NucPairIndex numbers them.
// The six values differ, so a swapped pair shows up in a comparison. They add up to 13.2 and not
// to 1, which is allowed because the four-state matrix is scaled to a mean rate of 1 afterwards.
const std::vector<QvlFlt> kGtrRates = {1.3, 4.1, 0.7, 0.9, 5.2, 1.0};
// Frequencies in the order A, C, G, T. They add up to 1 and differ from one another, so mixing up
// source and target state changes the expected matrix.
const std::vector<QvlFlt> kPi4 = {0.32, 0.24, 0.16, 0.28};

// ---- Nucleotide pair rates and four states ----

TEST(NucPairRates, FollowTheSubstitutionFamily) {
    struct Case {
        int nst;
        std::vector<QvlFlt> want;
    };
    // The same six values go into each call, although just the last two cases may use them; for
    // nst 1 and 2 they must have no effect.
    const QvlFlt revMat[6] = {0.1, 0.2, 0.3, 0.15, 0.15, 0.1};
    const Case cases[] = {
        {1, {1, 1, 1, 1, 1, 1}},
        {2, {1, 3.5, 1, 1, 3.5, 1}},
        {6, {0.1, 0.2, 0.3, 0.15, 0.15, 0.1}},
        {qv::NST_MIXED, {0.1, 0.2, 0.3, 0.15, 0.15, 0.1}},
    };
    for (const Case& c : cases) {
        QvlFlt r[6];
        // The ratio 3.5 is passed in each case but may appear for nst 2 alone, at indices 1 and 4,
        // the transitions A-G and C-T. Six rates and the mixed setting copy revMat unchanged.
        qv::FillNucPairRates(c.nst, 3.5, revMat, r);
        for (int k = 0; k < 6; k++) EXPECT_DOUBLE_EQ(r[k], c.want[static_cast<std::size_t>(k)]) << "nst " << c.nst;
    }
    // Both directions of a substitution must find the same exchangeability, otherwise the matrix
    // would not be reversible. Equal states are skipped because they form no pair.
    for (int a = 0; a < 4; a++)
        for (int b = 0; b < 4; b++)
            if (a != b) {
                EXPECT_EQ(qv::NucPairIndex(a, b), qv::NucPairIndex(b, a));
            }
    EXPECT_EQ(qv::NucPairIndex(0, 2), 1);  // A-G
    EXPECT_EQ(qv::NucPairIndex(3, 1), 4);  // T-C
    EXPECT_EQ(qv::NucPairIndex(2, 3), 5);  // G-T
}

TEST(Nuc4QMatrix, EqualRatesAndFrequencies) {
    SquareMatrix q(4);
    const QvlFlt pi[4] = {0.25, 0.25, 0.25, 0.25}, r[6] = {1, 1, 1, 1, 1, 1};
    qv::FillNuc4QMatrix(q.get(), pi, r);
    // With equal rates an entry is c * 0.25 and a row leaves at 0.75c. A mean rate of 1 needs c =
    // 4/3, which gives 1/3 off the diagonal and -1 on it.
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) EXPECT_NEAR(q[i][j], i == j ? -1.0 : 1.0 / 3.0, 1e-15);
}

TEST(Nuc4QMatrix, MatchesHandBuiltGtr) {
    SquareMatrix q(4);
    qv::FillNuc4QMatrix(q.get(), kPi4.data(), kGtrRates.data());
    ExpectSameMatrix(q, qv_test::ReversibleRateMatrix(4, kGtrRates, kPi4), 1e-14, "GTR");
    // The number is the expected mean rate under the given frequencies: 1.0 for a scaled matrix,
    // whereas the codon test below passes the rate of an unscaled one.
    ExpectRateMatrix(q, kPi4, 1.0, "GTR");
    ExpectReversible(q, kPi4, "GTR");
}

// ---- Covarion ----

SquareMatrix NucOnBlock(const std::vector<QvlFlt>& r6, const std::vector<QvlFlt>& pi) {
    SquareMatrix on(4);
    // Cells hold exchangeability times target frequency, with no scaling: A to G under kGtrRates
    // and kPi4 is 4.1 * 0.16 = 0.656. The diagonal is not written here.
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            if (i != j) on[i][j] = PairRate(r6, i, j) * pi[static_cast<std::size_t>(j)];
    return on;
}

// Stationary distribution over the doubled state space, on states first and off states after them.
// Here a is the rate from off to on and b the rate from on to off, so the on share is a / (a + b).
// With 0.3 and 1.7 that is 0.15, and a state of frequency 0.32 splits into 0.048 on and 0.272 off.
// The sum a + b must not be zero.
std::vector<QvlFlt> CovarionStationary(const std::vector<QvlFlt>& phi, QvlFlt a, QvlFlt b) {
    std::vector<QvlFlt> s;
    for (QvlFlt f : phi) s.push_back(f * a / (a + b));
    for (QvlFlt f : phi) s.push_back(f * b / (a + b));
    return s;
}

// sum_i s_i Q[i][j] = 0 for every j.
void ExpectStationary(const SquareMatrix& q, const std::vector<QvlFlt>& s, const std::string& what) {
    for (int j = 0; j < q.size(); j++) {
        QvlFlt flow = 0.0;
        // The diagonal term is the loss of state j and the other terms are its gains, so an error
        // in a switching rate or in a diagonal entry leaves a nonzero flow.
        for (int i = 0; i < q.size(); i++) flow += s[static_cast<std::size_t>(i)] * q[i][j];
        EXPECT_NEAR(flow, 0.0, 1e-14) << what << " column " << j;
    }
}

TEST(NucCovarionQMatrix, EqualSwitchingRates) {
    SquareMatrix q(8);
    const std::vector<QvlFlt> r = HkyPairRates(2.0);
    qv::FillNucCovarionQMatrix(q.get(), kPi4.data(), r.data(), 1.0, 1.0, 1.0);
    // Two averages over the same on block: onRate weights by the nucleotide frequencies alone,
    // substitutions by the stationary distribution including the off states.
    QvlFlt onRate = 0.0, substitutions = 0.0;
    const std::vector<QvlFlt> s = CovarionStationary(kPi4, 1.0, 1.0);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            if (i != j) {
                onRate += kPi4[static_cast<std::size_t>(i)] * q[i][j];
                substitutions += s[static_cast<std::size_t>(i)] * q[i][j];
            }
    // Equal switching rates keep the process on half of the time, so the on block has to run at
    // 2.0 for the overall average to be 2.0 * 0.5 = 1.0.
    EXPECT_NEAR(onRate, 2.0, 1e-14);
    EXPECT_NEAR(substitutions, 1.0, 1e-14);
    for (int k = 0; k < 4; k++) {
        EXPECT_DOUBLE_EQ(q[k][4 + k], 1.0);
        EXPECT_DOUBLE_EQ(q[4 + k][k], 1.0);
        // The way back to the on state is the sole exit from an off state, so the diagonal is
        // minus that one rate.
        EXPECT_DOUBLE_EQ(q[4 + k][4 + k], -1.0);
        // An off state can neither substitute nor switch on into a different nucleotide; these
        // cells must be exactly zero.
        for (int j = 0; j < 8; j++)
            if (j != k && j != 4 + k) {
                EXPECT_EQ(q[4 + k][j], 0.0) << "off block row " << k << " col " << j;
            }
    }
    for (int i = 0; i < 8; i++) {
        QvlFlt row = 0.0;
        for (int j = 0; j < 8; j++) row += q[i][j];
        // For on rows this also checks that the diagonal includes the switch to off, not just the
        // substitutions.
        EXPECT_NEAR(row, 0.0, 1e-14);
    }
    ExpectStationary(q, s, "covarion a = b");
}

TEST(NucCovarionQMatrix, RateScalesSubstitutionsOnly) {
    const std::vector<QvlFlt> r = kGtrRates;
    SquareMatrix q1(8), q2(8);
    // The arguments after the exchangeabilities are the off-to-on rate, the on-to-off rate and the
    // rate of the category. The two switching rates differ here, so exchanging them would be
    // noticed.
    qv::FillNucCovarionQMatrix(q1.get(), kPi4.data(), r.data(), 0.3, 1.7, 1.0);
    qv::FillNucCovarionQMatrix(q2.get(), kPi4.data(), r.data(), 0.3, 1.7, 2.0);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            if (i != j) {
                // Doubling the category rate doubles the substitutions, while the switching rates
                // checked below keep their values. This is why a covarion matrix cannot be adapted
                // to a rate category by stretching the time.
                EXPECT_NEAR(q2[i][j], 2.0 * q1[i][j], 1e-14);
            }
    for (int k = 0; k < 4; k++) {
        EXPECT_DOUBLE_EQ(q2[k][4 + k], 1.7);
        EXPECT_DOUBLE_EQ(q2[4 + k][k], 0.3);
        EXPECT_DOUBLE_EQ(q2[4 + k][4 + k], -0.3);
    }
    ExpectSameMatrix(q2, CovarionRef(NucOnBlock(r, kPi4), kPi4, 0.3, 1.7, 2.0), 1e-13, "covarion rate 2");
    // Unequal switching leaves an on share of 0.3 / 2.0 = 0.15, so the stationary weights of the
    // two blocks differ.
    ExpectStationary(q1, CovarionStationary(kPi4, 0.3, 1.7), "covarion a != b");
}

// ---- Doublets ----

std::vector<QvlFlt> DoubletFreqs() { return RandomFreqs(16, 77u); }

TEST(DoubletQMatrix, ChangesAtOnePositionOnly) {
    const std::vector<QvlFlt> pi = DoubletFreqs();
    const std::vector<QvlFlt> r = HkyPairRates(3.0);
    SquareMatrix q(16);
    qv::FillDoubletQMatrix(q.get(), pi.data(), qv::doublet, r.data());
    // A doublet is numbered 4 * first + second with A, C, G, T as 0 to 3, so CA is 4 * 1 + 0 = 4.
    constexpr int AA = 0, AC = 1, AG = 2, CA = 4, CC = 5;
    EXPECT_EQ(q[AA][CC], 0.0);
    // AC and CA contain the same two nucleotides but differ at both positions, so a direct change
    // between them has rate zero just like AA to CC.
    EXPECT_EQ(q[AC][CA], 0.0);
    // A transition at the second position against a transversion.
    EXPECT_NEAR(q[AA][AG] / q[AA][AC], 3.0 * pi[AG] / pi[AC], 1e-12);
    ExpectRateMatrix(q, pi, 1.0, "doublet");
    ExpectReversible(q, pi, "doublet");
}

TEST(DoubletQMatrix, MatchesHandBuiltMatrices) {
    const std::vector<QvlFlt> pi = DoubletFreqs();
    // Equal rates, a transition ratio and six free rates in turn. The initializer list holds
    // copies that live until the loop ends, so the reference r stays valid.
    for (const std::vector<QvlFlt>& r : {std::vector<QvlFlt>(6, 1.0), HkyPairRates(3.0), kGtrRates}) {
        SquareMatrix q(16);
        qv::FillDoubletQMatrix(q.get(), pi.data(), qv::doublet, r.data());
        ExpectSameMatrix(q, DoubletRef(pi, r), 1e-14, "doublet");
    }
}

// ---- Codons ----

TEST(CodonQMatrix, MatchesHandBuiltMatrix) {
    const CodonTable t = MakeCodonTable();
    // The sizes below are fixed at 61, so a table of another size has to stop the test here.
    ASSERT_EQ(t.Size(), 61);
    const std::vector<QvlFlt> pi = RandomFreqs(61, 5u);
    for (const std::vector<QvlFlt>& r : {std::vector<QvlFlt>(6, 1.0), HkyPairRates(2.5), kGtrRates}) {
        SquareMatrix q(61);
        // Negative start values expose outputs that were not written: their sum would be -2, which
        // cannot match the mean rate of the matrix.
        QvlFlt nonsyn = -1.0, syn = -1.0;
        // The matrix is left unscaled, and its mean rate is returned in two parts, one for
        // nonsynonymous and one for synonymous changes.
        qv::FillCodonQMatrix(q.get(), 61, pi.data(), t.codonNucs, t.codonAAs, r.data(), 0.3, &nonsyn, &syn);
        ExpectSameMatrix(q, CodonRef(t, pi, r, 0.3, false), 1e-15, "unscaled codon");
        ExpectRateMatrix(q, pi, nonsyn + syn, "unscaled codon");
        // Scaling works in place, so the checks of the unscaled matrix have to come first.
        // Dividing by the sum of both parts brings the mean rate to 1.
        qv::ScaleQMatrix(q.get(), 61, 1.0 / (nonsyn + syn));
        ExpectSameMatrix(q, CodonRef(t, pi, r, 0.3), 1e-13, "codon");
        ExpectReversible(q, pi, "codon");
    }
}

TEST(CodonQMatrix, OmegaActsOnNonsynonymousChangesOnly) {
    const CodonTable t = MakeCodonTable();
    const std::vector<QvlFlt> pi = RandomFreqs(61, 9u);
    const std::vector<QvlFlt> r = HkyPairRates(2.0);
    struct Result {
        SquareMatrix q{61};
        QvlFlt nonsyn = 0.0, syn = 0.0;
    };
    Result w[3];
    // Zero switches nonsynonymous changes off altogether, and 1.5 is three times 0.5, which is
    // where the factor 3.0 in the checks comes from.
    const QvlFlt omegas[3] = {0.0, 0.5, 1.5};
    for (int k = 0; k < 3; k++)
        qv::FillCodonQMatrix(w[k].q.get(), 61, pi.data(), t.codonNucs, t.codonAAs, r.data(), omegas[k], &w[k].nonsyn,
                             &w[k].syn);
    EXPECT_EQ(w[0].nonsyn, 0.0);
    EXPECT_GT(w[0].syn, 0.0);
    EXPECT_NEAR(w[2].nonsyn, 3.0 * w[1].nonsyn, 1e-12);
    // The synonymous part must not move with omega. That holds because the matrices are unscaled;
    // scaling them to a mean rate of 1 would make synonymous entries depend on omega too.
    EXPECT_DOUBLE_EQ(w[1].syn, w[2].syn);
    int two = 0, synonymous = 0, nonsynonymous = 0;
    for (int i = 0; i < 61; i++)
        for (int j = 0; j < 61; j++) {
            if (i == j) continue;
            int diff = 0;
            // Each comparison adds 0 or 1, so diff is the number of codon positions that differ,
            // from 1 to 3 once i and j are different.
            for (int k = 0; k < 3; k++) diff += t.codonNucs[i][k] != t.codonNucs[j][k];
            if (diff > 1) {
                // Counts pairs with two or three differences; both kinds must have rate zero
                // whether or not the amino acid changes.
                two++;
                EXPECT_EQ(w[1].q[i][j], 0.0);
            } else if (t.codonAAs[i] == t.codonAAs[j]) {
                synonymous++;
                EXPECT_DOUBLE_EQ(w[1].q[i][j], w[2].q[i][j]);
                EXPECT_GT(w[0].q[i][j], 0.0);
            } else {
                nonsynonymous++;
                EXPECT_EQ(w[0].q[i][j], 0.0);
                EXPECT_NEAR(w[2].q[i][j], 3.0 * w[1].q[i][j], 1e-15);
            }
        }
    // The counters make sure that the loop met pairs of each kind, since otherwise the checks
    // inside it could pass without having run.
    EXPECT_GT(two, 0);
    EXPECT_GT(synonymous, 0);
    EXPECT_GT(nonsynonymous, 0);
}

// ---- SetNucQMatrix on the parameters of a chain ----

class SetNucQMatrixTest : public divtest::DivisionFixture {};

TEST_F(SetNucQMatrixTest, ReadsTheChainsSlot) {
    M().dataType = qv::DNA;
    M().nucModelId = qv::NUCMODEL_4BY4;
    M().nst = 6;
    M().numModelStates = 4;
    // The two numbers are the counts of values and of subvalues. Frequencies are stored as
    // subvalues, which is why SetValues gets true for them below.
    M().revMat = AddParam(6, 0);
    M().stateFreq = AddParam(4, 4);
    SetValues(M().revMat, kGtrRates);
    SetValues(M().stateFreq, kPi4, true);
    // Chain 1 in slot 1 has other exchangeabilities.
    const std::vector<QvlFlt> other = {1, 1, 1, 1, 1, 1};
    // The arguments after the parameter are the chain and its slot. Just this slot differs, so
    // chain 1 gives the expected matrix only if its own state index is followed.
    SetValuesIn(M().revMat, 1, 1, other, false);
    qv::state[1] = 1;
    SquareMatrix q0(4), q1(4);
    QvlFlt o1 = -1, o2 = -1;
    // The outputs start at -1 and are checked after both calls, to show that the four-state path
    // leaves them alone.
    EXPECT_EQ(qv::SetNucQMatrix(q0.get(), 4, 0, 0, 1.0, &o1, &o2), qv::NO_ERROR);
    EXPECT_EQ(qv::SetNucQMatrix(q1.get(), 4, 1, 0, 1.0, &o1, &o2), qv::NO_ERROR);
    ExpectSameMatrix(q0, qv_test::ReversibleRateMatrix(4, kGtrRates, kPi4), 1e-14, "chain 0");
    ExpectSameMatrix(q1, qv_test::ReversibleRateMatrix(4, other, kPi4), 1e-14, "chain 1 slot 1");
    EXPECT_EQ(o1, -1.0);  // not written for four states
}

TEST_F(SetNucQMatrixTest, CovarionAndDoublets) {
    M().dataType = qv::RNA;
    M().nucModelId = qv::NUCMODEL_4BY4;
    M().nst = 2;
    M().tRatio = AddParam(1, 0);
    M().stateFreq = AddParam(4, 4);
    M().switchRates = AddParam(2, 0);
    SetValues(M().tRatio, {2.5});
    SetValues(M().stateFreq, kPi4, true);
    SetValues(M().switchRates, {0.4, 1.1});
    SquareMatrix q(8);
    QvlFlt o1 = 0, o2 = 0;
    // Asking for 8 states with the four-by-four model selects the covarion matrix. The fifth
    // argument is then the rate of the category, which scales the substitutions.
    qv::SetNucQMatrix(q.get(), 8, 0, 0, 1.7, &o1, &o2);
    ExpectSameMatrix(q, CovarionRef(NucOnBlock(HkyPairRates(2.5), kPi4), kPi4, 0.4, 1.1, 1.7), 1e-13, "covarion");

    // The same division becomes a doublet model. Its transition ratio stays in use, but the
    // frequencies need a new parameter with 16 subvalues.
    M().nucModelId = qv::NUCMODEL_DOUBLET;
    qv::Param* freq16 = AddParam(16, 16);
    M().stateFreq = freq16;
    const std::vector<QvlFlt> pi16 = DoubletFreqs();
    SetValues(freq16, pi16, true);
    SquareMatrix d(16);
    qv::SetNucQMatrix(d.get(), 16, 0, 0, 1.0, &o1, &o2);
    ExpectSameMatrix(d, DoubletRef(pi16, HkyPairRates(2.5)), 1e-14, "doublet");
}

TEST_F(SetNucQMatrixTest, CodonScalingDependsOnTheOmegaClasses) {
    const CodonTable t = MakeCodonTable();
    // The number of bytes is taken from the table's own arrays, so the destination arrays must be
    // at least that large.
    std::memcpy(qv::modelParams[0].codonNucs, t.codonNucs, sizeof t.codonNucs);
    std::memcpy(qv::modelParams[0].codonAAs, t.codonAAs, sizeof t.codonAAs);
    M().dataType = qv::DNA;
    M().nucModelId = qv::NUCMODEL_CODON;
    M().nst = 1;
    M().stateFreq = AddParam(61, 61);
    const std::vector<QvlFlt> pi = RandomFreqs(61, 3u);
    SetValues(M().stateFreq, pi, true);
    const std::vector<QvlFlt> ones(6, 1.0);

    SquareMatrix q(61);
    QvlFlt nonsyn = 0, syn = 0;
    M().numOmegaCats = 1;
    // For codons the fifth argument is omega, not a category rate.
    qv::SetNucQMatrix(q.get(), 61, 0, 0, 0.25, &nonsyn, &syn);
    // With one class the matrix is scaled inside the call and both outputs are set to 1.0. They
    // are no rates in this case, so their sum must not be used as a scale.
    EXPECT_EQ(nonsyn, 1.0);
    EXPECT_EQ(syn, 1.0);
    ExpectSameMatrix(q, CodonRef(t, pi, ones, 0.25), 1e-13, "one class");
    ExpectRateMatrix(q, pi, 1.0, "one class");

    M().numOmegaCats = 3;
    // With several classes the scale depends on all of them together, so a class comes back
    // unscaled, along with its two partial rates for the caller to combine.
    qv::SetNucQMatrix(q.get(), 61, 0, 0, 0.25, &nonsyn, &syn);
    ExpectSameMatrix(q, CodonRef(t, pi, ones, 0.25, false), 1e-15, "class left unscaled");
    ExpectRateMatrix(q, pi, nonsyn + syn, "class left unscaled");
    QvlFlt nonsyn2 = 0, syn2 = 0;
    qv::SetNucQMatrix(q.get(), 61, 0, 0, 0.75, &nonsyn2, &syn2);
    // Omega went from 0.25 to 0.75, so the nonsynonymous part triples and the synonymous part
    // stays.
    EXPECT_NEAR(nonsyn2, 3.0 * nonsyn, 1e-12);
    EXPECT_DOUBLE_EQ(syn2, syn);
}

// ---- Amino acids ----

class AaQMatrix : public ::testing::Test {};

TEST_F(AaQMatrix, FixedModelsMatchTheirPublishedTables) {
    for (const qv::FixedAaModel& model : qv::fixedAaModels) {
        std::vector<QvlFlt> pi;
        const SquareMatrix ref = FixedAaRef(model, &pi);
        SquareMatrix q(20);
        // Fixed models bring their own frequencies and exchangeabilities, so both pointers may be
        // null.
        ASSERT_EQ(qv::FillProteinQMatrix(q.get(), model.id, nullptr, nullptr), qv::NO_ERROR);
        ExpectSameMatrix(q, ref, 1e-12, model.keyword);
        ExpectRateMatrix(q, pi, 1.0, model.keyword);
        ExpectReversible(q, pi, model.keyword);
        for (int i = 0; i < 20; i++) EXPECT_NEAR(model.pi[i], pi[static_cast<std::size_t>(i)], 1e-15) << model.keyword;
    }
}

TEST_F(AaQMatrix, PoissonEqualinAndGtrAgree) {
    SquareMatrix poisson(20), equalin(20), gtr(20);
    const std::vector<QvlFlt> equal(20, 0.05);
    ASSERT_EQ(qv::FillProteinQMatrix(poisson.get(), qv::AA_POISSON, nullptr, nullptr), qv::NO_ERROR);
    // Twenty equal frequencies of 0.05 leave a state at 19 * 0.05c = 0.95c. Scaling that to 1
    // gives 0.05 / 0.95 = 1/19 per target.
    for (int i = 0; i < 20; i++)
        for (int j = 0; j < 20; j++) EXPECT_DOUBLE_EQ(poisson[i][j], i == j ? -1.0 : 1.0 / 19.0);
    ASSERT_EQ(qv::FillProteinQMatrix(equalin.get(), qv::AA_EQUALIN, equal.data(), nullptr), qv::NO_ERROR);
    ExpectSameMatrix(equalin, poisson, 1e-14, "Equalin with equal frequencies");

    const std::vector<QvlFlt> pi = RandomFreqs(20, 11u);
    // Twenty states form 20 * 19 / 2 = 190 pairs. Equal exchangeabilities cancel in the scaling,
    // so GTR must reduce to Equalin whatever the common value is.
    const std::vector<QvlFlt> same(190, 1.0 / 190.0);
    ASSERT_EQ(qv::FillProteinQMatrix(equalin.get(), qv::AA_EQUALIN, pi.data(), nullptr), qv::NO_ERROR);
    ASSERT_EQ(qv::FillProteinQMatrix(gtr.get(), qv::AA_GTR, pi.data(), same.data()), qv::NO_ERROR);
    ExpectSameMatrix(gtr, equalin, 1e-14, "GTR with equal exchangeabilities");
    ExpectRateMatrix(equalin, pi, 1.0, "Equalin");

    std::vector<QvlFlt> r(190);
    // The fixed seed repeats the same rates on each run, and the lower bound of 0.01 keeps them
    // clear of zero.
    std::mt19937 rng(4);
    std::uniform_real_distribution<QvlFlt> u(0.01, 1.0);
    for (QvlFlt& x : r) x = u(rng);
    ASSERT_EQ(qv::FillProteinQMatrix(gtr.get(), qv::AA_GTR, pi.data(), r.data()), qv::NO_ERROR);
    ExpectSameMatrix(gtr, qv_test::ReversibleRateMatrix(20, r, pi), 1e-14, "GTR");
    ExpectReversible(gtr, pi, "GTR");
}

TEST_F(AaQMatrix, CovarionModels) {
    const std::vector<QvlFlt> pi = RandomFreqs(20, 21u);
    const std::vector<QvlFlt> same(190, 0.5);
    // Twenty on states are followed by twenty off states, the same layout as in the nucleotide
    // covarion matrix.
    SquareMatrix eq(40), gtr(40);
    ASSERT_EQ(qv::FillProteinCovarionQMatrix(eq.get(), qv::AA_EQUALIN, pi.data(), nullptr, 0.8, 0.8, 1.0),
              qv::NO_ERROR);
    ASSERT_EQ(qv::FillProteinCovarionQMatrix(gtr.get(), qv::AA_GTR, pi.data(), same.data(), 0.8, 0.8, 1.0),
              qv::NO_ERROR);
    ExpectSameMatrix(gtr, eq, 1e-14, "covarion GTR with equal exchangeabilities");
    QvlFlt onRate = 0.0;
    for (int i = 0; i < 20; i++)
        for (int j = 0; j < 20; j++)
            if (i != j) onRate += pi[static_cast<std::size_t>(i)] * eq[i][j];
    // As with nucleotides, equal switching means half of the time on, so the on block runs at
    // twice the average rate of 1.
    EXPECT_NEAR(onRate, 2.0, 1e-13);
    ExpectStationary(eq, CovarionStationary(pi, 0.8, 0.8), "covarion Equalin");

    for (int id : {qv::AA_POISSON, qv::AA_WAG, qv::AA_BLOSUM}) {
        // These equal frequencies serve Poisson; for the other two models FixedAaRef replaces them
        // with the model's own.
        std::vector<QvlFlt> phi(20, 0.05);
        SquareMatrix on = id == qv::AA_POISSON ? SquareMatrix(20) : FixedAaRef(FixedModel(id), &phi);
        if (id == qv::AA_POISSON)
            for (int i = 0; i < 20; i++)
                for (int j = 0; j < 20; j++) on[i][j] = i == j ? 0.0 : 0.05;
        SquareMatrix q(40);
        ASSERT_EQ(qv::FillProteinCovarionQMatrix(q.get(), id, nullptr, nullptr, 0.3, 1.2, 1.5), qv::NO_ERROR);
        ExpectSameMatrix(q, CovarionRef(on, phi, 0.3, 1.2, 1.5), 1e-13, "covarion " + std::to_string(id));
        ExpectStationary(q, CovarionStationary(phi, 0.3, 1.2), "covarion " + std::to_string(id));
    }
}

class SetProteinQMatrixTest : public divtest::DivisionFixture {};

TEST_F(SetProteinQMatrixTest, DrawnModelAndErrors) {
    M().dataType = qv::PROTEIN;
    M().numModelStates = 20;
    // With -1 the model is not fixed for the division but read from the aaModel parameter, where
    // it is stored as a floating-point number; 2.0 selects Dayhoff.
    M().aaModelId = -1;
    M().aaModel = AddParam(1, 10);
    SetValues(M().aaModel, {2.0});
    SquareMatrix q(20);
    ASSERT_EQ(qv::SetProteinQMatrix(q.get(), 20, 0, 0, 1.0), qv::NO_ERROR);
    ExpectSameMatrix(q, FixedAaRef(FixedModel(qv::AA_DAYHOFF)), 1e-12, "drawn Dayhoff");

    struct Case {
        int n;
        QvlFlt model;
        const char* message;
    };
    // The first case fails on the state count although its model number is valid. The other two
    // have valid counts, so an unknown model must be refused on the 20-state and on the 40-state
    // path.
    const Case cases[] = {
        {30, 2.0, "   ERROR: There should be 20 or 40 states for the aa model\n"},
        {20, 12.0, "   ERROR: Don't understand which amino acid model is needed\n"},
        {40, 13.0, "   ERROR: Don't understand which amino acid model is needed\n"},
    };
    M().switchRates = AddParam(2, 0);
    SetValues(M().switchRates, {1.0, 1.0});
    for (const Case& c : cases) {
        SetValues(M().aaModel, {c.model});
        // Forty rows are enough for each of the requested sizes.
        SquareMatrix m(40);
        // A new capture in each pass keeps the messages of the cases apart.
        qvtest::StdoutCapture capture;
        EXPECT_EQ(qv::SetProteinQMatrix(m.get(), c.n, 0, 0, 1.0), qv::ERROR);
        EXPECT_EQ(capture.Text(), c.message);
    }
}

TEST_F(SetProteinQMatrixTest, EstimatedModelsReadTheChainsValues) {
    M().dataType = qv::PROTEIN;
    M().aaModelId = qv::AA_GTR;
    M().stateFreq = AddParam(20, 20);
    M().revMat = AddParam(190, 0);
    M().switchRates = AddParam(2, 0);
    const std::vector<QvlFlt> pi = RandomFreqs(20, 8u);
    std::vector<QvlFlt> r(190);
    // The values climb from 0.20 to 0.56 and start again at k = 37, so neighbouring pairs differ
    // and a shifted index would be seen.
    for (int k = 0; k < 190; k++) r[static_cast<std::size_t>(k)] = 0.2 + 0.01 * (k % 37);
    SetValues(M().stateFreq, pi, true);
    SetValues(M().revMat, r);
    SetValues(M().switchRates, {0.5, 2.0});
    SquareMatrix q(20), c(40);
    ASSERT_EQ(qv::SetProteinQMatrix(q.get(), 20, 0, 0, 1.0), qv::NO_ERROR);
    ExpectSameMatrix(q, qv_test::ReversibleRateMatrix(20, r, pi), 1e-14, "GTR");
    ASSERT_EQ(qv::SetProteinQMatrix(c.get(), 40, 0, 0, 0.6), qv::NO_ERROR);
    SquareMatrix on(20);
    // The on block is taken from the 20-state matrix that was just checked, without its diagonal,
    // since the covarion diagonal must also include switching.
    for (int i = 0; i < 20; i++)
        for (int j = 0; j < 20; j++) on[i][j] = i == j ? 0.0 : q[i][j];
    ExpectSameMatrix(c, CovarionRef(on, pi, 0.5, 2.0, 0.6), 1e-13, "covarion GTR");
}

}  // namespace
