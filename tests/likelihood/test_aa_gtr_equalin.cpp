// The chain log likelihood of amino-acid runs under the two models whose
// rate matrices a run estimates, GTR (190 exchangeabilities and the
// frequencies) and Equalin (the frequencies), built through the program's
// set-up on the lysozyme alignment, against the independent
// double-precision reference: every kernel variant and chain, and the
// proposals that change the matrices, accepted and rejected.
#include "include/model_settings.h"
#include "model/aa_models.h"
#include "likelihood/slots/gen_slots.h"
#include "likelihood/tiprobs/tiprobs_gen.h"
#include "moves/proposals.h"

#include "eigen_seam.h"
#include "gen_test_support.h"
#include "like_run_support.h"
#include "rate_matrix_refs.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using qv::QvlFlt;

struct AaCase {
    const char* name;
    const char* model;  // aamodel keyword
    const char* rates;  // lset rates
    int aaModelId;
    bool invariable;
};

const AaCase kCases[] = {
    {"Gtr", "gtr", "equal", qv::AA_GTR, false},
    {"Gtr_G", "gtr", "gamma", qv::AA_GTR, false},
    {"Gtr_I_G", "gtr", "invgamma", qv::AA_GTR, true},
    {"Equalin", "equalin", "equal", qv::AA_EQUALIN, false},
    {"Equalin_G", "equalin", "gamma", qv::AA_EQUALIN, false},
    {"Equalin_I_G", "equalin", "invgamma", qv::AA_EQUALIN, true},
};

constexpr QvlFlt kAlpha = 0.45;
constexpr QvlFlt kPInvar = 0.2;

// Unequal exchangeabilities in the order A-R, A-N, ..., Y-V, summing to 1
// as the values of the Dirichlet parameter do.
std::vector<QvlFlt> Exchangeabilities() {
    std::vector<QvlFlt> r(static_cast<std::size_t>(qv::NUM_AA_PAIRS));
    QvlFlt sum = 0.0;
    for (int k = 0; k < qv::NUM_AA_PAIRS; k++) sum += r[static_cast<std::size_t>(k)] = 0.15 + 0.07 * ((k * 11) % 29);
    for (QvlFlt& x : r) x /= sum;
    return r;
}

class AaGtrEqualin : public liketest::LikeRunTest, public ::testing::WithParamInterface<int> {
protected:
    const AaCase& Case() const { return kCases[GetParam()]; }
    bool IsGtr() const { return Case().aaModelId == qv::AA_GTR; }

    void Build() {
        const AaCase& c = Case();
        ASSERT_NO_FATAL_FAILURE(
            BuildRun(liketest::ReadFile(liketest::ExamplePath("stewart.nex")),
                     {"mcmcp nruns=1 nchains=2;", std::string("prset aamodelpr=fixed(") + c.model + ");",
                      std::string("lset rates=") + c.rates + ";"},
                     0.15));
        const qv::ModelSettings& ms = qv::modelSettings[0];
        ASSERT_EQ(ms.aaModelId, c.aaModelId);
        ASSERT_EQ(ms.numModelStates, 20);
        EXPECT_EQ(ms.CondLikeDown, qv::CondLikeDown_Gen);
        EXPECT_EQ(ms.Likelihood, qv::Likelihood_Gen);
        EXPECT_EQ(ms.TiProbs, qv::TiProbs_Gen);
        ASSERT_NE(ms.stateFreq, nullptr);
        if (IsGtr()) {
            ASSERT_NE(ms.revMat, nullptr);
            ASSERT_EQ(ms.revMat->nValues, qv::NUM_AA_PAIRS);
        } else {
            EXPECT_EQ(ms.revMat, nullptr);
        }
        ASSERT_EQ(ms.pInvar != nullptr, c.invariable);
        aln_ = gen_test::ReadMatrix(liketest::ExamplePath("stewart.nex"), true);
        ASSERT_EQ(aln_.NumTaxa(), 6);
    }

    // The reference model of the values in the chain's current slot.
    gen_test::Model ReferenceModel(int chain) const {
        const qv::ModelSettings& ms = qv::modelSettings[0];
        const int s = qv::state[chain];
        gen_test::Model md;
        md.n = md.m = 20;
        const QvlFlt* pi = qv::GetParamSubVals(ms.stateFreq, chain, s);
        md.freqs.assign(pi, pi + 20);
        if (IsGtr()) {
            const QvlFlt* r = qv::GetParamVals(ms.revMat, chain, s);
            md.q.push_back(qv_test::ReversibleRateMatrix(20, std::vector<QvlFlt>(r, r + qv::NUM_AA_PAIRS), md.freqs));
        } else {
            md.q.push_back(rate_refs::FromRates(20, md.freqs, [](int, int) { return 1.0; }));
        }
        if (ms.shape != nullptr) {
            const QvlFlt* rates = qv::GetParamSubVals(ms.shape, chain, s);
            md.catRates.assign(rates, rates + ms.numGammaCats);
        }
        md.hasPInvar = ms.pInvar != nullptr;
        md.pInvar = md.hasPInvar ? qv::GetParamVals(ms.pInvar, chain, s)[0] : 0.0;
        return md;
    }

    QvlFlt Reference(int chain) const {
        return gen_test::ReferenceLnL(ReferenceTree(chain), aln_, ReferenceModel(chain));
    }

    gen_test::Alignment aln_;
};

// Every chain of the run under every n-state kernel variant the processor
// supports gives the reference value, and the variants agree within float
// rounding.
TEST_P(AaGtrEqualin, AgreesWithTheReference) {
    ASSERT_NO_FATAL_FAILURE(Build());
    const int cats = qv::modelSettings[0].numGammaCats;
    SetEigenModel(IsGtr() ? Exchangeabilities() : std::vector<QvlFlt>{}, rate_refs::RandomFreqs(20, 23u), kAlpha,
                  gen_test::GammaRates(cats, kAlpha), kPInvar);
    const QvlFlt ref = Reference(0);
    ASSERT_TRUE(std::isfinite(ref));
    std::vector<QvlFlt> byVariant;
    for (int v = 0; v < qv::NUM_KERNEL_VARIANTS; v++) {
        const char* name = qv::KernelVariantName(v);
        if (qv::SelectGenKernels(name) != qv::NO_ERROR) continue;
        for (int chain = 0; chain < qv::numLocalChains; chain++)
            EXPECT_NEAR(FullLnL(chain), ref, nuc4_test::LnLTolerance(ref)) << name << " chain " << chain;
        byVariant.push_back(FullLnL(0));
    }
    ASSERT_FALSE(byVariant.empty());
    for (QvlFlt x : byVariant) EXPECT_NEAR(x, byVariant[0], 1e-6 * std::fabs(byVariant[0]));
}

// The proposal on the model's estimated values (GTR: the exchangeabilities;
// Equalin: the frequencies), made as the chain loop makes it: the proposed
// state matches the reference of its values after one rebuild of the eigen
// system; rejected, the chain finds its old value and old system without a
// rebuild; accepted, the next generation shares the new system.
TEST_P(AaGtrEqualin, AProposalOnTheRateMatrixRebuildsItsEigenSystemOnce) {
    ASSERT_NO_FATAL_FAILURE(Build());
    const int cats = qv::modelSettings[0].numGammaCats;
    SetEigenModel(IsGtr() ? Exchangeabilities() : std::vector<QvlFlt>{}, rate_refs::RandomFreqs(20, 5u), kAlpha,
                  gen_test::GammaRates(cats, kAlpha), kPInvar);
    eigen_seam::CountingDecomposer decompositions;
    const int chain = 1;
    const QvlFlt before = FullLnL(chain);
    EXPECT_EQ(decompositions.Calls(), 1);
    EXPECT_NEAR(before, Reference(chain), nuc4_test::LnLTolerance(before));

    qv::ModelSettings& ms = qv::modelSettings[0];
    qv::Param* param = IsGtr() ? ms.revMat : ms.stateFreq;
    int seed = 77;
    for (int round = 0; round < 2; round++) {
        const bool accept = round == 1;
        SCOPED_TRACE(accept ? "accepted" : "rejected");
        StartMove(chain);
        ms.touched = 1;
        QvlFlt lnPrior = 0.0, lnProposal = 0.0;
        QvlFlt tuning[2] = {IsGtr() ? 0.5 : 20.0, 0.0};  // wide steps: a clear change of the value
        decompositions.ResetCount();
        ASSERT_EQ(
            (IsGtr() ? qv::Move_Revmat_Dir : qv::Move_Statefreqs)(param, chain, &seed, &lnPrior, &lnProposal, tuning),
            qv::NO_ERROR);
        const QvlFlt proposed = qv::LogLike(chain);
        EXPECT_EQ(decompositions.Calls(), 1);
        const QvlFlt ref = Reference(chain);
        EXPECT_NEAR(proposed, ref, nuc4_test::LnLTolerance(ref));
        EXPECT_GT(std::fabs(proposed - before), 100.0 * nuc4_test::LnLTolerance(ref));
        const int moved = qv::state[chain];
        EXPECT_NE(ms.cijkIndex[2 * chain + moved], ms.cijkIndex[2 * chain + 1 - moved]);

        decompositions.ResetCount();
        if (!accept) {
            qv::state[chain] = 1 - moved;
            ms.touched = 0;
            EXPECT_EQ(qv::LogLike(chain), before);
            EXPECT_NEAR(FullLnL(chain), before, 1e-8 * std::fabs(before));
            EXPECT_EQ(decompositions.Calls(), 0);
            continue;
        }
        // The next generation starts from the accepted state: both slots
        // share its system and nothing is rebuilt.
        StartMove(chain);
        EXPECT_EQ(ms.cijkIndex[2 * chain], ms.cijkIndex[2 * chain + 1]);
        EXPECT_EQ(ms.upDateCijk[2 * chain + qv::state[chain]], 0);
        EXPECT_NEAR(FullLnL(chain), proposed, 1e-8 * std::fabs(proposed));
        EXPECT_EQ(decompositions.Calls(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Models, AaGtrEqualin, ::testing::Range(0, static_cast<int>(std::size(kCases))),
                         [](const ::testing::TestParamInfo<int>& test) {
                             return std::string(kCases[test.param].name);
                         });

}  // namespace
