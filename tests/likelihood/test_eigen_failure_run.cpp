// An eigen decomposition that fails in the middle of a run: the proposal
// that asked for the new system leaves the chain in an impossible state
// (minus infinity, as LogLike rules for any failed slot), never a value
// computed from the old system or from part of the new one; the old system
// survives for the rejection, and the next request rebuilds. Runs built
// through the program's set-up, proposals made by the program's own
// proposal function, values against the double-precision reference.
#include "include/model_settings.h"
#include "numerics/eigen.h"
#include "likelihood/storage/like_storage.h"
#include "moves/proposals.h"

#include "eigen_seam.h"
#include "gen_test_support.h"
#include "like_run_support.h"
#include "rate_matrix_refs.h"
#include "support/capture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using qv::QvlFlt;

struct FailureCase {
    const char* name;
    const char* example;
    const char* model;
    bool protein;
    int systems;     // eigen systems of the division
    int failAfter;   // decompositions that still succeed in the failing rebuild
    int failResult;  // what the failing decomposition reports
};

const FailureCase kCases[] = {
    {"gtr_gamma", "lungfish.nex", "lset nst=6 rates=gamma;", false, 1, 0, qv::EIGENS_COMPLEX},
    // One system per gamma category; the third of four fails, after two
    // were written.
    {"covarion_gtr_gamma", "lungfish.nex", "lset nst=6 covarion=yes rates=gamma;", false, 4, 2, qv::EIGENS_FAILED},
    {"amino_acid_gtr", "stewart.nex", "prset aamodelpr=fixed(gtr); lset rates=gamma;", true, 1, 0, qv::EIGENS_FAILED},
};

class EigenFailureInARun : public liketest::LikeRunTest, public ::testing::WithParamInterface<int> {
protected:
    const FailureCase& Case() const { return kCases[GetParam()]; }

    void Build() {
        const FailureCase& c = Case();
        ASSERT_NO_FATAL_FAILURE(
            BuildRun(liketest::ReadFile(liketest::ExamplePath(c.example)), {"mcmcp nruns=1 nchains=1;", c.model}));
        const qv::ModelSettings& ms = qv::modelSettings[0];
        ASSERT_NE(ms.revMat, nullptr);
        ASSERT_EQ(ms.nCijkParts, c.systems);
        aln_ = gen_test::ReadMatrix(liketest::ExamplePath(c.example), c.protein);
        const int pairs = c.protein ? 190 : 6;
        std::vector<QvlFlt> r(static_cast<std::size_t>(pairs));
        QvlFlt sum = 0.0;
        for (int k = 0; k < pairs; k++) sum += r[static_cast<std::size_t>(k)] = 0.3 + 0.11 * ((k * 5) % 13);
        for (QvlFlt& x : r) x /= sum;
        SetEigenModel(r, rate_refs::RandomFreqs(c.protein ? 20 : 4, 3u), 0.6,
                      gen_test::GammaRates(ms.numGammaCats, 0.6), 0.0);
    }

    // The reference model of the values in the chain's current slot.
    gen_test::Model ReferenceModel(int chain) const {
        const qv::ModelSettings& ms = qv::modelSettings[0];
        const int s = qv::state[chain];
        const int m = Case().protein ? 20 : 4;
        const QvlFlt* pi = qv::GetParamSubVals(ms.stateFreq, chain, s);
        const std::vector<QvlFlt> freqs(pi, pi + m);
        const QvlFlt* r = qv::GetParamVals(ms.revMat, chain, s);
        const std::vector<QvlFlt> exch(r, r + ms.revMat->nValues);
        const QvlFlt* catRates = qv::GetParamSubVals(ms.shape, chain, s);
        gen_test::Model md;
        md.m = m;
        if (ms.switchRates == nullptr) {
            md.n = m;
            md.freqs = freqs;
            md.q.push_back(qv_test::ReversibleRateMatrix(m, exch, freqs));
            md.catRates.assign(catRates, catRates + ms.numGammaCats);
            return md;
        }
        // Covarion: one matrix per category with the category's rate inside
        // it; the hidden classes weighted by the switching rates.
        const QvlFlt a = qv::GetParamVals(ms.switchRates, chain, s)[0],
                     b = qv::GetParamVals(ms.switchRates, chain, s)[1];
        md.n = 2 * m;
        for (int i = 0; i < m; i++) md.freqs.push_back(freqs[static_cast<std::size_t>(i)] * a / (a + b));
        for (int i = 0; i < m; i++) md.freqs.push_back(freqs[static_cast<std::size_t>(i)] * b / (a + b));
        qv_test::SquareMatrix on(m);
        for (int i = 0; i < m; i++)
            for (int j = 0; j < m; j++)
                if (i != j) on[i][j] = rate_refs::PairRate(exch, i, j) * freqs[static_cast<std::size_t>(j)];
        for (int k = 0; k < ms.numGammaCats; k++) md.q.push_back(rate_refs::CovarionRef(on, freqs, a, b, catRates[k]));
        md.catRates.assign(static_cast<std::size_t>(ms.numGammaCats), 1.0);
        return md;
    }

    QvlFlt Reference(int chain) const {
        return gen_test::ReferenceLnL(ReferenceTree(chain), aln_, ReferenceModel(chain));
    }

    // The start of a generation and the exchangeability proposal, as the
    // chain loop makes them.
    static void ProposeExchangeabilities(int chain, int* seed) {
        StartMove(chain);
        qv::ModelSettings& ms = qv::modelSettings[0];
        ms.touched = 1;
        QvlFlt lnPrior = 0.0, lnProposal = 0.0;
        QvlFlt tuning[2] = {20.0, 0.0};  // wide steps: a clear change of the value
        ASSERT_EQ(qv::Move_Revmat_Dir(ms.revMat, chain, seed, &lnPrior, &lnProposal, tuning), qv::NO_ERROR);
        ASSERT_EQ(ms.upDateCijk[2 * chain + qv::state[chain]], 1);
    }

    // LogLike with its printed text.
    static QvlFlt LogLikePrinting(int chain, std::string* out) {
        qv::echoQV = 1;
        qvtest::StdoutCapture capture;
        const QvlFlt lnL = qv::LogLike(chain);
        *out = capture.Text();
        qv::echoQV = 0;
        return lnL;
    }

    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
        return n;
    }

    gen_test::Alignment aln_;
};

TEST_P(EigenFailureInARun, TheStateIsImpossibleAndNoStaleSystemIsUsed) {
    ASSERT_NO_FATAL_FAILURE(Build());
    const FailureCase& c = Case();
    qv::ModelSettings& ms = qv::modelSettings[0];
    eigen_seam::CountingDecomposer decompositions;
    const int chain = 0;
    const QvlFlt before = FullLnL(chain);
    EXPECT_EQ(decompositions.Calls(), c.systems);
    ASSERT_NEAR(before, Reference(chain), nuc4_test::LnLTolerance(before));

    int seed = 41;
    ASSERT_NO_FATAL_FAILURE(ProposeExchangeabilities(chain, &seed));
    const int moved = qv::state[chain], old = 1 - moved;
    const int oldCopy = ms.cijkIndex[2 * chain + old];
    ASSERT_EQ(ms.cijkIndex[2 * chain + moved], oldCopy);
    const QvlFlt* oldBlock = qv::cijks[chain] + static_cast<long>(oldCopy) * qv::cijkRowSize;
    const std::vector<QvlFlt> oldSystems(oldBlock, oldBlock + qv::cijkRowSize);

    // The rebuild fails, once and again when the state is evaluated anew:
    // each time minus infinity after one message, the decompositions
    // stopping at the failing one, and the slot still selecting the old
    // copy with its update flag raised.
    for (int attempt = 0; attempt < 2; attempt++) {
        SCOPED_TRACE(attempt);
        decompositions.FailAfter(c.failAfter, c.failResult);
        if (attempt == 1) {
            ms.touched = 1;
            qv::TouchAllTreeNodes(TreeOf(chain));
        }
        std::string out;
        const QvlFlt lnL = LogLikePrinting(chain, &out);
        EXPECT_TRUE(std::isinf(lnL) && lnL < 0.0) << lnL;
        EXPECT_TRUE(std::isinf(ms.lnLike[2 * chain + moved]) && ms.lnLike[2 * chain + moved] < 0.0);
        EXPECT_EQ(Count(out, "   ERROR: Complex eigenvalues found!\n"), 1) << out;
        EXPECT_EQ(decompositions.Calls(), c.failAfter + 1);
        EXPECT_EQ(ms.upDateCijk[2 * chain + moved], 1);
        EXPECT_EQ(ms.cijkIndex[2 * chain + moved], oldCopy);
        EXPECT_EQ(std::vector<QvlFlt>(oldBlock, oldBlock + qv::cijkRowSize), oldSystems);
    }

    // The state that failed, evaluated again once the decomposition works:
    // its own new system, not the old one, written beside the old one.
    decompositions.Heal();
    const QvlFlt proposed = FullLnL(chain);
    EXPECT_EQ(decompositions.Calls(), c.systems);
    EXPECT_EQ(ms.upDateCijk[2 * chain + moved], 0);
    EXPECT_NE(ms.cijkIndex[2 * chain + moved], oldCopy);
    const QvlFlt ref = Reference(chain);
    EXPECT_NEAR(proposed, ref, nuc4_test::LnLTolerance(ref));
    EXPECT_GT(std::fabs(ref - before), 100.0 * nuc4_test::LnLTolerance(ref));
    EXPECT_EQ(std::vector<QvlFlt>(oldBlock, oldBlock + qv::cijkRowSize), oldSystems);

    // Rejected, as the chain loop rejects an impossible state: the old slot
    // has its value and its system, and a full recomputation there
    // decomposes nothing.
    decompositions.ResetCount();
    qv::state[chain] = old;
    ms.touched = 0;
    EXPECT_EQ(qv::LogLike(chain), before);
    EXPECT_NEAR(FullLnL(chain), before, 1e-8 * std::fabs(before));
    EXPECT_EQ(decompositions.Calls(), 0);

    // The chain goes on from the old state: the next proposal rebuilds into
    // the copy the old state does not use.
    decompositions.ResetCount();
    ASSERT_NO_FATAL_FAILURE(ProposeExchangeabilities(chain, &seed));
    const QvlFlt next = qv::LogLike(chain);
    EXPECT_EQ(decompositions.Calls(), c.systems);
    const QvlFlt nextRef = Reference(chain);
    EXPECT_NEAR(next, nextRef, nuc4_test::LnLTolerance(nextRef));
    EXPECT_EQ(std::vector<QvlFlt>(oldBlock, oldBlock + qv::cijkRowSize), oldSystems);
}

// The very first evaluation of a run, where both slots of the chain share
// one copy that holds no system yet, fails the same way and leaves nothing
// behind that a later evaluation could take for a system.
TEST_P(EigenFailureInARun, AFailureAtTheFirstEvaluationLeavesTheSystemsToBeBuilt) {
    ASSERT_NO_FATAL_FAILURE(Build());
    const FailureCase& c = Case();
    qv::ModelSettings& ms = qv::modelSettings[0];
    eigen_seam::CountingDecomposer decompositions;
    decompositions.FailAfter(c.failAfter, c.failResult);
    const int chain = 0, s = qv::state[chain];
    const int copy = ms.cijkIndex[2 * chain + s];
    qv::TouchAllTreeNodes(TreeOf(chain));
    qv::PlaceScalerNodes(TreeOf(chain));
    ms.touched = 1;
    std::string out;
    const QvlFlt lnL = LogLikePrinting(chain, &out);
    EXPECT_TRUE(std::isinf(lnL) && lnL < 0.0) << lnL;
    EXPECT_EQ(Count(out, "Complex eigenvalues found!"), 1) << out;
    EXPECT_EQ(ms.upDateCijk[2 * chain + s], 1);
    EXPECT_EQ(ms.cijkIndex[2 * chain + s], copy);

    decompositions.Heal();
    const QvlFlt lnL2 = FullLnL(chain);
    EXPECT_EQ(decompositions.Calls(), c.systems);
    const QvlFlt ref = Reference(chain);
    EXPECT_NEAR(lnL2, ref, nuc4_test::LnLTolerance(ref));
}

INSTANTIATE_TEST_SUITE_P(Models, EigenFailureInARun, ::testing::Range(0, static_cast<int>(std::size(kCases))),
                         [](const ::testing::TestParamInfo<int>& test) {
                             return std::string(kCases[test.param].name);
                         });

}  // namespace
