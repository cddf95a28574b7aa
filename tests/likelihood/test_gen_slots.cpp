// A run's chain log likelihood through the eigen-based slots (GTR with the
// four-state kernels, amino-acid models with the n-state kernels), against
// the independent double-precision reference.
#include "include/model_settings.h"
#include "model/aa_models.h"
#include "likelihood/loglike.h"
#include "likelihood/slots/gen_slots.h"
#include "likelihood/slots/nuc4_slots.h"
#include "likelihood/storage/like_storage.h"
#include "likelihood/tiprobs/tiprobs_gen.h"

#include "codon_alignment.h"
#include "gen_test_support.h"
#include "like_run_support.h"
#include "rate_matrix_refs.h"
#include "support/capture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using qv::QvlFlt;

class GenSlots : public liketest::LikeRunTest {
protected:
    void ExpectRunLnL(const gen_test::Alignment& aln, const gen_test::Model& md) {
        const QvlFlt ref = gen_test::ReferenceLnL(ReferenceTree(0), aln, md);
        const QvlFlt got = FullLnL(0);
        EXPECT_NEAR(got, ref, nuc4_test::LnLTolerance(ref));
    }
};

TEST_F(GenSlots, GtrWithInvariableSitesAndGammaOnLungfish) {
    ASSERT_NO_FATAL_FAILURE(
        BuildRun(liketest::ReadFile(liketest::ExamplePath("lungfish.nex")), {"lset nst=6 rates=invgamma;"}));
    const qv::ModelSettings& ms = qv::modelSettings[0];
    EXPECT_EQ(ms.CondLikeDown, qv::CondLikeDown_NUC4);
    EXPECT_EQ(ms.TiProbs, qv::TiProbs_Gen);
    const std::vector<QvlFlt> r6 = {1.3, 4.1, 0.7, 0.9, 5.2, 1.0}, pi = {0.32, 0.24, 0.16, 0.28};
    gen_test::Model md;
    md.n = md.m = 4;
    md.q.push_back(qv_test::ReversibleRateMatrix(4, r6, pi));
    md.freqs = pi;
    md.catRates = gen_test::GammaRates(ms.numGammaCats, 0.6);
    md.hasPInvar = true;
    md.pInvar = 0.3;
    SetEigenModel(r6, pi, 0.6, md.catRates, md.pInvar);
    ExpectRunLnL(gen_test::ReadMatrix(liketest::ExamplePath("lungfish.nex"), false), md);
}

TEST_F(GenSlots, FixedAminoAcidModelsOnStewart) {
    struct Case {
        const char* name;
        int id;
        bool invariable;
    };
    const Case cases[] = {{"wag", qv::AA_WAG, true}, {"jones", qv::AA_JONES, false}, {"dayhoff", qv::AA_DAYHOFF, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string rates = c.invariable ? "invgamma" : "gamma";
        ASSERT_NO_FATAL_FAILURE(
            BuildRun(liketest::ReadFile(liketest::ExamplePath("stewart.nex")),
                     {std::string("prset aamodelpr=fixed(") + c.name + ");", "lset rates=" + rates + ";"}));
        const qv::ModelSettings& ms = qv::modelSettings[0];
        EXPECT_EQ(ms.CondLikeDown, qv::CondLikeDown_Gen);
        EXPECT_EQ(ms.Likelihood, qv::Likelihood_Gen);
        EXPECT_EQ(ms.TiProbs, qv::TiProbs_Gen);
        gen_test::Model md;
        md.n = md.m = 20;
        md.q.push_back(rate_refs::FixedAaRef(rate_refs::FixedModel(c.id), &md.freqs));
        md.catRates = gen_test::GammaRates(ms.numGammaCats, 0.5);
        md.hasPInvar = c.invariable;
        md.pInvar = c.invariable ? 0.2 : 0.0;
        SetEigenModel({}, {}, 0.5, md.catRates, md.pInvar);
        ExpectRunLnL(gen_test::ReadMatrix(liketest::ExamplePath("stewart.nex"), true), md);
        qv::FreeLikelihoodStorage();
        qv::FreeChainMemory();
        qv::FreeMatrix();
    }
}

// Codons with one omega on the globin coding sequences (nst 2: kappa and
// omega).
TEST_F(GenSlots, CodonsWithOneOmegaOnAbglobin) {
    ASSERT_NO_FATAL_FAILURE(
        BuildRun(liketest::ReadFile(liketest::ExamplePath("abglobin.nex")), {"lset nucmodel=codon nst=2;"}, 0.3));
    qv::ModelSettings& ms = qv::modelSettings[0];
    EXPECT_EQ(ms.CondLikeDown, qv::CondLikeDown_Gen);
    EXPECT_EQ(ms.TiProbs, qv::TiProbs_Gen);
    ASSERT_NE(ms.tRatio, nullptr);
    ASSERT_NE(ms.omega, nullptr);
    const rate_refs::CodonTable t = rate_refs::MakeCodonTable();
    ASSERT_EQ(ms.numModelStates, t.Size());
    const std::vector<QvlFlt> pi = rate_refs::RandomFreqs(t.Size(), 14u);
    for (int c = 0; c < qv::numLocalChains; c++)
        for (int s = 0; s < 2; s++) {
            qv::GetParamVals(ms.tRatio, c, s)[0] = 2.0;
            qv::GetParamVals(ms.omega, c, s)[0] = 0.35;
        }
    SetEigenModel({}, pi, 0.0, {}, 0.0);
    gen_test::Model md;
    md.n = md.m = t.Size();
    md.freqs = pi;
    md.q.push_back(rate_refs::CodonRef(t, pi, rate_refs::HkyPairRates(2.0), 0.35));
    md.catRates = {3.0};  // codon branch lengths count substitutions per nucleotide
    const gen_test::Alignment nuc = gen_test::ReadMatrix(liketest::ExamplePath("abglobin.nex"), false);
    ExpectRunLnL(rate_refs::CodonAlignment(nuc, t), md);
}

// The covarion models and doublets run: the n-state slots, one eigen
// system per gamma category for the covarion models, and a finite log
// likelihood that a second evaluation reproduces (up to the float rounding
// of taking the old scalers out of the tree scalers).
TEST_F(GenSlots, CovarionAndDoubletDivisionsRun) {
    struct Case {
        const char* name;
        std::string nexus;
        std::vector<std::string> commands;
        int states;
        bool perCategory;
    };
    const std::vector<Case> cases = {
        {"dna covarion",
         liketest::ReadFile(liketest::ExamplePath("lungfish.nex")),
         {"lset covarion=yes rates=gamma;"},
         8,
         true},
        {"protein covarion",
         liketest::ReadFile(liketest::ExamplePath("stewart.nex")),
         {"prset aamodelpr=fixed(wag);", "lset covarion=yes;"},
         40,
         false},
        {"doublet",
         runtest::DataBlock("datatype=dna", {"ACGTAC", "ACGTTC", "CCGTAC", "ACGAAG", "GCTTAC"}),
         {"pairs 1:2, 3:4, 5:6;", "lset nucmodel=doublet rates=gamma;"},
         16,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(BuildRun(c.nexus, c.commands));
        const qv::ModelSettings& ms = qv::modelSettings[0];
        EXPECT_EQ(ms.numModelStates, c.states);
        EXPECT_EQ(ms.Likelihood, qv::Likelihood_Gen);
        EXPECT_EQ(ms.CondLikeRoot, qv::CondLikeRoot_Gen);
        EXPECT_EQ(ms.TiProbs, c.perCategory ? qv::TiProbs_GenCov : qv::TiProbs_Gen);
        const QvlFlt first = FullLnL(0);
        EXPECT_TRUE(std::isfinite(first)) << first;
        EXPECT_LT(first, 0.0);
        EXPECT_NEAR(FullLnL(0), first, 1e-6 * std::fabs(first));
        qv::FreeLikelihoodStorage();
        qv::FreeChainMemory();
        qv::FreeMatrix();
    }
}

// The up pass of the n-state slots: the top node keeps its values, and
// under the Poisson model (symmetric matrices, equal frequencies) every
// node's values given all data give the site likelihood.
TEST_F(GenSlots, TheUpPassConditionsEveryNodeOnAllData) {
    ASSERT_NO_FATAL_FAILURE(BuildRun(liketest::ReadFile(liketest::ExamplePath("stewart.nex")),
                                     {"prset aamodelpr=fixed(poisson);", "lset rates=gamma;"}));
    ASSERT_TRUE(std::isfinite(FullLnL(0, false)));
    ExpectUpPassGivesTheSiteLikelihood(qv::CondLikeUp_Gen, 7);
}

// On a four-state division the up pass of the n-state slots (any number of
// states) gives the bits of the four-state slots (four states fixed): the
// slot layer runs the same sums in the same order for both.
TEST_F(GenSlots, TheUpPassOfBothFamiliesGivesTheSameBits) {
    ASSERT_NO_FATAL_FAILURE(
        BuildRun(liketest::ReadFile(liketest::ExamplePath("lungfish.nex")), {"lset nst=2 rates=gamma;"}));
    ASSERT_TRUE(std::isfinite(FullLnL(0)));
    qv::Tree* t = TreeOf(0);
    const qv::ModelSettings& m = qv::modelSettings[0];
    const long size = static_cast<long>(m.numChars) * m.numGammaCats * 4;
    std::vector<std::vector<qv::CLFlt>> fourState;
    for (int i = t->nIntNodes - 1; i >= 0; i--) {
        qv::TreeNode* p = t->intDownPass[i];
        ASSERT_EQ(qv::CondLikeUp_NUC4(p, 0, 0), qv::NO_ERROR);
        const qv::CLFlt* up = qv::CondLikesOf(p, 0, 0, 1 - qv::DivisionBit(p->clSpace, 0));
        fourState.emplace_back(up, up + size);
    }
    for (int i = t->nIntNodes - 1, k = 0; i >= 0; i--, k++) {
        qv::TreeNode* p = t->intDownPass[i];
        ASSERT_EQ(qv::CondLikeUp_Gen(p, 0, 0), qv::NO_ERROR);
        const qv::CLFlt* up = qv::CondLikesOf(p, 0, 0, 1 - qv::DivisionBit(p->clSpace, 0));
        ASSERT_EQ(std::memcmp(up, fourState[static_cast<std::size_t>(k)].data(), size * sizeof(qv::CLFlt)), 0)
            << "node " << p->index;
    }
}

// A character whose likelihood is 0 makes the division impossible: one
// warning, minus infinity, and nothing read from the console.
TEST_F(GenSlots, ALikelihoodBelowTheFloorIsAnImpossibleState) {
    ASSERT_NO_FATAL_FAILURE(
        BuildRun(liketest::ReadFile(liketest::ExamplePath("stewart.nex")), {"prset aamodelpr=fixed(jones);"}));
    ASSERT_TRUE(std::isfinite(FullLnL(0)));
    const qv::ModelSettings& ms = qv::modelSettings[0];
    qv::TreeNode* top = TreeOf(0)->root->left;
    qv::CLFlt* cl = qv::CurrentCondLikes(top, 0, 0);
    std::fill(cl, cl + static_cast<long>(ms.numChars) * ms.numGammaCats * ms.numModelStates, 0.0f);
    QvlFlt lnL = 0.0;
    qv::echoQV = 1;
    qvtest::StdoutCapture capture;
    const int status = qv::Likelihood_Gen(top, 0, 0, &lnL, 0);
    const std::string out = capture.Text();
    EXPECT_EQ(status, qv::ERROR);
    EXPECT_EQ(lnL, -HUGE_VAL);
    EXPECT_EQ(out.rfind("   WARNING: In LIKE_EPSILON - for division 0 char 0 has like = 0.000", 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
}

}  // namespace
