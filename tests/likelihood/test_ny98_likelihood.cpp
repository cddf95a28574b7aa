// The codon models with several omega classes (Ny98, M3, M10) through a
// run's own set-up: the chain log likelihood and the positive-selection
// probabilities against a plainly written double-precision mixture of codon
// pruning computations, one per class, all classes sharing one scale factor.
#include "include/model_settings.h"
#include "run/compress.h"
#include "likelihood/loglike.h"
#include "likelihood/reports/pos_sel.h"
#include "likelihood/slots/gen_slots.h"
#include "likelihood/storage/like_storage.h"
#include "likelihood/tiprobs/tiprobs_gen.h"

#include "codon_alignment.h"
#include "gen_test_support.h"
#include "like_run_support.h"
#include "rate_matrix_refs.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using qv::CLFlt;
using qv::QvlFlt;

// The likelihood of every character in every class (not weighted by the
// class probabilities): pruning in double precision with P = exp(Q t),
// Q the class's matrix divided by the mean rate of the mixture, and a codon
// branch of length t taking time 3t.
std::vector<std::vector<QvlFlt>> ClassLikelihoods(const nuc4_test::TestTree& tree, const gen_test::Alignment& aln,
                                                  const rate_refs::CodonTable& t, const std::vector<QvlFlt>& pi,
                                                  QvlFlt kappa, const std::vector<QvlFlt>& omegas,
                                                  const std::vector<QvlFlt>& probs) {
    using std::size_t;
    // K classes share the n codon states. ni repeats the state count as an int, because the
    // matrices and the bit shifts below use int indexes.
    const size_t n = static_cast<size_t>(t.Size()), K = omegas.size();
    const size_t numNodes = static_cast<size_t>(2 * tree.numTaxa - 2), numTaxa = static_cast<size_t>(tree.numTaxa);
    const int ni = t.Size();
    std::vector<qv_test::SquareMatrix> q;
    QvlFlt meanRate = 0.0;
    for (size_t k = 0; k < K; k++) {
        q.push_back(rate_refs::CodonRef(t, pi, rate_refs::HkyPairRates(kappa), omegas[k], false));
        // The diagonal of a rate matrix is minus the total rate of leaving a state, so subtracting
        // it adds. The sum runs over all classes with their probabilities, which gives one mean
        // rate for the mixture. A separate mean for each class would erase the difference in speed
        // between low and high omega.
        for (int i = 0; i < ni; i++) meanRate -= probs[k] * pi[static_cast<size_t>(i)] * q.back()[i][i];
    }
    // P[v][k]: the matrices of the branch below node v.
    std::vector<std::vector<qv_test::SquareMatrix>> P(numNodes);
    // Node 0 is the root tip and has no branch of its own here, so P[0] stays empty and must not
    // be indexed. The branch that joins it to the tree is stored under the top node.
    for (size_t v = 1; v < numNodes; v++)
        for (size_t k = 0; k < K; k++) {
            qv_test::SquareMatrix pm(ni), f1(ni), f2(ni);
            // With a branch length of 0.3 and a mean rate of 2, the matrix is taken over time 3 *
            // 0.3 / 2 = 0.45. f1 and f2 are there because the call takes them; nothing here reads
            // them.
            qv::TiProbsUsingPadeApprox(ni, q[k].get(), 3.0 * tree.length[v] / meanRate, 1.0, pm.get(), f1.get(),
                                       f2.get());
            P[v].push_back(pm);
        }
    std::vector<std::vector<QvlFlt>> like(static_cast<size_t>(aln.NumChars()), std::vector<QvlFlt>(K));
    // One buffer serves every character and class. It needs no clearing, since each round rewrites
    // the tips first and then the interior nodes in post order. The values are plain products
    // without any scaler, unlike those of the run under test.
    std::vector<std::vector<QvlFlt>> cl(numNodes, std::vector<QvlFlt>(n));
    for (size_t x = 0; x < like.size(); x++)
        for (size_t k = 0; k < K; k++) {
            // Bit i of a tip's set says whether state i is compatible with the data. The shift
            // binds before the &, so a set of value 5 gives 1, 0, 1, 0 and so on; an ambiguous
            // codon thus has several ones.
            for (size_t v = 0; v < numTaxa; v++)
                for (size_t i = 0; i < n; i++) cl[v][i] = static_cast<QvlFlt>(aln.sets[v][x] >> i & 1);
            // Probability of the data under child, given state i at the upper end of its branch.
            // It reads the child's row of cl, so that row has to be filled for the current x and k
            // first.
            auto below = [&](int child, int i) {
                const qv_test::SquareMatrix& pm = P[static_cast<size_t>(child)][k];
                QvlFlt s = 0.0;
                for (int j = 0; j < ni; j++) s += pm[i][j] * cl[static_cast<size_t>(child)][static_cast<size_t>(j)];
                return s;
            };
            // Children come before their parents in this order, which is what below() relies on.
            for (int v : tree.postOrder) {
                const size_t l = static_cast<size_t>(v);
                for (int i = 0; i < ni; i++)
                    cl[l][static_cast<size_t>(i)] = below(tree.left[l], i) * below(tree.right[l], i);
            }
            // The root tip joins the top node through the top node's branch.
            const size_t top = static_cast<size_t>(tree.top);
            // The state frequencies enter once, at the top node. The root tip is then treated like
            // a third neighbour of that node, reached through P[top].
            QvlFlt sum = 0.0;
            for (int i = 0; i < ni; i++) {
                QvlFlt toRoot = 0.0;
                for (int j = 0; j < ni; j++) toRoot += P[top][k][i][j] * cl[0][static_cast<size_t>(j)];
                sum += pi[static_cast<size_t>(i)] * cl[top][static_cast<size_t>(i)] * toRoot;
            }
            like[x][k] = sum;
        }
    return like;
}

QvlFlt MixtureLnL(const std::vector<std::vector<QvlFlt>>& like, const std::vector<QvlFlt>& probs) {
    QvlFlt lnL = 0.0;
    for (const std::vector<QvlFlt>& c : like) {
        QvlFlt s = 0.0;
        for (std::size_t k = 0; k < c.size(); k++) s += probs[k] * c[k];
        lnL += std::log(s);
    }
    return lnL;
}

// Builds a codon run with known parameter values and computes the same quantities independently.
// BuildCodonRun has to come before Reference, because it fills pi_, the frequencies that both
// sides must share.
class Ny98Likelihood : public liketest::LikeRunTest {
protected:
    // The likelihood storage goes before the base class takes down the rest of the run. Tests that
    // free it themselves at the end of a case reach this call with nothing rebuilt since.
    void TearDown() override {
        qv::FreeLikelihoodStorage();
        liketest::LikeRunTest::TearDown();
    }

    // The run on the globin coding sequences, its omega classes set to the
    // given values in every chain copy (kappa 2); the codon frequencies of
    // the run (fixed ones), or random ones given to it.
    void BuildCodonRun(const std::vector<std::string>& commands, const std::vector<QvlFlt>& omegas,
                       const std::vector<QvlFlt>& probs, bool ownFreqs) {
        ASSERT_NO_FATAL_FAILURE(BuildRun(liketest::ReadFile(liketest::ExamplePath("abglobin.nex")), commands, 0.3));
        qv::ModelSettings& ms = qv::modelSettings[0];
        // The copies below write omegas.size() values into the parameter, so the run must have
        // exactly that many classes.
        ASSERT_EQ(ms.numOmegaCats, static_cast<int>(omegas.size()));
        ASSERT_NE(ms.omega, nullptr);
        const int n = ms.numModelStates;
        ASSERT_EQ(n, table_.Size());
        if (ownFreqs) {
            pi_ = rate_refs::RandomFreqs(n, 14u);
        } else {
            // Taken from chain 0, copy 0, so that the reference uses the very numbers the run
            // holds.
            const QvlFlt* f = qv::GetParamSubVals(ms.stateFreq, 0, 0);
            pi_.assign(f, f + n);
        }
        // Each chain keeps two copies of its values and state picks the current one. Setting both
        // makes the result independent of which one that is.
        for (int c = 0; c < qv::numLocalChains; c++)
            for (int s = 0; s < 2; s++) {
                qv::GetParamVals(ms.tRatio, c, s)[0] = 2.0;
                // The omegas are the parameter's main values and the class probabilities its
                // sub-values.
                std::copy(omegas.begin(), omegas.end(), qv::GetParamVals(ms.omega, c, s));
                std::copy(probs.begin(), probs.end(), qv::GetParamSubVals(ms.omega, c, s));
            }
        // An empty frequency vector leaves the run on its own fixed frequencies.
        SetEigenModel({}, ownFreqs ? pi_ : std::vector<QvlFlt>{}, 0.0, {}, 0.0);
    }

    // Reads the nucleotide matrix afresh and groups it into codons, so none of the run's
    // compression enters the reference. The tree is that of chain 0, and the 2.0 must stay equal
    // to the kappa set in BuildCodonRun.
    std::vector<std::vector<QvlFlt>> Reference(const std::vector<QvlFlt>& omegas, const std::vector<QvlFlt>& probs) {
        const gen_test::Alignment nuc = gen_test::ReadMatrix(liketest::ExamplePath("abglobin.nex"), false);
        return ClassLikelihoods(ReferenceTree(0), rate_refs::CodonAlignment(nuc, table_), table_, pi_, 2.0, omegas,
                                probs);
    }

    rate_refs::CodonTable table_ = rate_refs::MakeCodonTable();
    std::vector<QvlFlt> pi_;
};

// omegas and probs run in parallel, one entry per class, and their length must match the variant
// named in commands. ownFreqs is set where no command fixes the frequencies.
struct LnLCase {
    const char* name;
    std::vector<std::string> commands;
    std::vector<QvlFlt> omegas;
    std::vector<QvlFlt> probs;
    bool ownFreqs;
};

TEST_F(Ny98Likelihood, MixtureLogLikelihoods) {
    const std::string codon = "lset nucmodel=codon nst=2 omegavar=";
    // Four classes lie below 1 and four above. The probabilities sum to 4 * 0.15 + 4 * 0.1 = 1.
    const std::vector<QvlFlt> m10Omegas = {0.02, 0.2, 0.5, 0.9, 1.1, 1.6, 2.4, 6.0};
    const std::vector<QvlFlt> m10Probs = {0.15, 0.15, 0.15, 0.15, 0.1, 0.1, 0.1, 0.1};
    const std::string equal = "prset statefreqpr=fixed(equal);", empirical = "prset statefreqpr=fixed(empirical);";
    const std::vector<QvlFlt> m3 = {0.05, 0.6, 3.2}, m3Probs = {0.5, 0.3, 0.2};
    const std::vector<QvlFlt> ny98 = {0.2, 1.0, 4.0}, ny98Probs = {0.6, 0.3, 0.1};
    // The estimated-frequency case also repeats an omega, so two classes have identical matrices.
    const std::vector<LnLCase> cases = {
        {"M3, equal frequencies", {codon + "m3;", equal}, m3, m3Probs, false},
        {"M3, empirical frequencies", {codon + "m3;", empirical}, m3, m3Probs, false},
        {"M3, estimated frequencies", {codon + "m3;"}, {0.1, 0.1, 9.0}, {0.1, 0.2, 0.7}, true},
        {"Ny98, equal frequencies", {codon + "ny98;", equal}, ny98, ny98Probs, false},
        {"Ny98, empirical frequencies", {codon + "ny98;", empirical}, ny98, ny98Probs, false},
        {"M10, 4 + 4 categories", {codon + "m10;", empirical}, m10Omegas, m10Probs, false},
    };
    for (const LnLCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(BuildCodonRun(c.commands, c.omegas, c.probs, c.ownFreqs));
        const qv::ModelSettings& ms = qv::modelSettings[0];
        // Pins the calculators chosen at set-up; without this, agreement in the value could come
        // from a different code path.
        EXPECT_EQ(ms.Likelihood, qv::Likelihood_NY98);
        EXPECT_EQ(ms.TiProbs, qv::TiProbs_GenCov);
        EXPECT_EQ(ms.numTiCats, static_cast<int>(c.omegas.size()));
        // Reference returns unweighted class likelihoods, so the probabilities are applied here,
        // in addition to their use in the mean rate.
        const QvlFlt ref = MixtureLnL(Reference(c.omegas, c.probs), c.probs);
        EXPECT_NEAR(FullLnL(0), ref, nuc4_test::LnLTolerance(ref));
        // The same without rescaling.
        EXPECT_NEAR(FullLnL(0, false), ref, nuc4_test::LnLTolerance(ref));
        // The next case builds a whole new run over the same globals, so this one is released
        // first.
        qv::FreeLikelihoodStorage();
        qv::FreeChainMemory();
        qv::FreeMatrix();
    }
}

// One class of probability 1 is the model with a single omega.
TEST_F(Ny98Likelihood, M3WithOneClassIsM0) {
    // With probabilities 0, 1, 0 only omega 0.45 counts. The mean rate of the mixture then reduces
    // to that class's own rate, so branch lengths mean the same as in the single-omega run. The
    // omegas 0.1 and 2.5 must leave no trace, either in the sum or in the scale factor.
    ASSERT_NO_FATAL_FAILURE(
        BuildCodonRun({"lset nucmodel=codon nst=2 omegavar=m3;", "prset statefreqpr=fixed(empirical);"},
                      {0.1, 0.45, 2.5}, {0.0, 1.0, 0.0}, false));
    const QvlFlt m3 = FullLnL(0);
    qv::FreeLikelihoodStorage();
    qv::FreeChainMemory();
    qv::FreeMatrix();
    ASSERT_NO_FATAL_FAILURE(BuildRun(liketest::ReadFile(liketest::ExamplePath("abglobin.nex")),
                                     {"lset nucmodel=codon nst=2;", "prset statefreqpr=fixed(empirical);"}, 0.3));
    qv::ModelSettings& ms = qv::modelSettings[0];
    EXPECT_EQ(ms.Likelihood, qv::Likelihood_Gen);
    for (int c = 0; c < qv::numLocalChains; c++)
        for (int s = 0; s < 2; s++) {
            qv::GetParamVals(ms.tRatio, c, s)[0] = 2.0;
            qv::GetParamVals(ms.omega, c, s)[0] = 0.45;
        }
    SetEigenModel({}, {}, 0.0, {}, 0.0);
    const QvlFlt m0 = FullLnL(0);
    EXPECT_NEAR(m3, m0, nuc4_test::LnLTolerance(m0));
}

// Each character's posterior probability of the classes with omega above 1
// (a class with omega exactly 1 never counts), from the chain's current
// values at the top node.
TEST_F(Ny98Likelihood, PositiveSelectionProbabilities) {
    const struct {
        std::string variant;
        std::vector<QvlFlt> omegas, probs;
    } cases[] = {{"m3", {0.05, 0.6, 3.2}, {0.5, 0.3, 0.2}}, {"ny98", {0.2, 1.0, 4.0}, {0.6, 0.3, 0.1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        ASSERT_NO_FATAL_FAILURE(BuildCodonRun(
            {"lset nucmodel=codon nst=2 omegavar=" + c.variant + ";", "prset statefreqpr=fixed(empirical);"}, c.omegas,
            c.probs, false));
        // Called for its effect: it fills the conditional likelihoods at the top node, from which
        // the probabilities below are taken.
        FullLnL(0);
        const qv::ModelSettings& ms = qv::modelSettings[0];
        // The filler -10 lies far outside 0..1, so an entry that was never written fails the
        // comparison.
        std::vector<QvlFlt> probs(static_cast<std::size_t>(qv::numCompressedChars), -10.0);
        ASSERT_EQ(qv::PosSelProbs(TreeOf(0)->root->left, 0, 0, probs.data()), qv::NO_ERROR);
        const std::vector<std::vector<QvlFlt>> like = Reference(c.omegas, c.probs);
        // Reference characters are in matrix order; the run's are compressed.
        for (int i = 0; i < static_cast<int>(like.size()); i++) {
            const std::vector<QvlFlt>& l = like[static_cast<std::size_t>(i)];
            QvlFlt total = 0.0, positive = 0.0;
            for (std::size_t k = 0; k < l.size(); k++) {
                total += c.probs[k] * l[k];
                // The comparison is strict, so the ny98 class at exactly 1.0 adds to total but not
                // to positive.
                if (c.omegas[k] > 1.0) positive += c.probs[k] * l[k];
            }
            // Codon i covers nucleotide columns 3i to 3i + 2 and is looked up by its first: codon
            // 5 by column 15.
            const int x = qv::compCharPos[3 * i];
            // x indexes probs below, so a position outside the division ends the test before it is
            // used.
            ASSERT_GE(x, ms.compCharStart);
            ASSERT_LT(x, ms.compCharStart + ms.numChars);
            EXPECT_NEAR(probs[static_cast<std::size_t>(x)], positive / total, 1e-5) << "codon " << i;
        }
        qv::FreeLikelihoodStorage();
        qv::FreeChainMemory();
        qv::FreeMatrix();
    }
}

// The probability of one character from its class blocks: n = 2 states.
TEST(PosSelProbOfChar, EdgeCases) {
    const QvlFlt pi[2] = {0.5, 0.5};
    const QvlFlt p[3] = {0.6, 0.3, 0.1};
    const struct {
        const char* name;
        // Blocks of two states, one block after another for the three classes. In the last case
        // the class likelihoods are 0.5, 0.5 and 0.25, so the total is 0.3 + 0.15 + 0.025 = 0.475,
        // of which 0.025 belongs to omega 3.5.
        std::vector<CLFlt> cl;
        std::vector<QvlFlt> omegas;
        QvlFlt expected;
    } cases[] = {
        {"equal class likelihoods, omega 1 does not count", {0.2f, 0.4f, 0.4f, 0.2f, 0.3f, 0.3f}, {0.1, 1.0, 3.5}, 0.1},
        {"all omegas at most 1", {0.2f, 0.4f, 0.1f, 0.2f, 0.3f, 0.9f}, {0.1, 0.5, 1.0}, 0.0},
        {"all omegas above 1", {0.2f, 0.4f, 0.1f, 0.2f, 0.3f, 0.9f}, {1.5, 2.0, 3.5}, 1.0},
        {"every class underflowed", {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, {0.1, 1.0, 3.5}, 0.0},
        {"unequal classes", {1.0f, 0.0f, 0.0f, 1.0f, 0.25f, 0.25f}, {0.1, 1.0, 3.5}, 0.025 / 0.475},
    };
    for (const auto& c : cases) {
        const QvlFlt got = qv::PosSelProbOfChar(c.cl.data(), 3, 2, pi, p, c.omegas.data());
        // With every class at zero the quotient would be 0 / 0; the expected answer there is 0,
        // not NaN.
        EXPECT_FALSE(std::isnan(got)) << c.name;
        EXPECT_NEAR(got, c.expected, 1e-7) << c.name;
        // A character's scaler cancels: any common factor leaves it unchanged.
        std::vector<CLFlt> scaled = c.cl;
        // The factor keeps the nonzero values within the normal range of a float (0.1 becomes
        // 1e-31), so the ratios survive up to rounding, hence the wider tolerance.
        for (CLFlt& v : scaled) v *= 1.0e-30f;
        EXPECT_NEAR(qv::PosSelProbOfChar(scaled.data(), 3, 2, pi, p, c.omegas.data()), c.expected, 1e-6) << c.name;
    }
    // With no classes there is nothing to read, so null pointers are acceptable and the result is
    // exactly 0.
    EXPECT_EQ(qv::PosSelProbOfChar(nullptr, 0, 2, pi, p, nullptr), 0.0);
}

}  // namespace
