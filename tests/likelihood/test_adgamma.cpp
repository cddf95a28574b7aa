// The autocorrelated gamma model in a run: the chain log likelihood against
// the double-precision forward algorithm (adgamma_reference.h) for one and
// several divisions and models, with data breaks and excluded characters;
// moves that touch only some divisions of a model, or only the correlation;
// and the set-up refusals.
#include "include/model_settings.h"
#include "numerics/rate_categories.h"
#include "model/aa_models.h"
#include "run/run_params.h"
#include "tree/tree_utils.h"
#include "likelihood/adgamma.h"
#include "likelihood/fresh_loglike.h"
#include "likelihood/loglike.h"
#include "likelihood/slots/gen_slots.h"
#include "likelihood/storage/like_storage.h"
#include "moves/proposals.h"

#include "adgamma_reference.h"
#include "gen_test_support.h"
#include "like_run_support.h"
#include "rate_matrix_refs.h"
#include "support/capture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using adgamma_test::HmmChar;
using adgamma_test::Matrix;
using qv::QvlFlt;

constexpr int kTaxa = 8;
constexpr int kChars = 40;

// Random DNA characters in which some columns repeat others at other
// places (one pattern, several positions).
gen_test::Alignment TestAlignment() {
    gen_test::Alignment a = gen_test::RandomAlignment(kTaxa, kChars, 4, 41u, 0.05, 0.05);
    for (auto& row : a.sets) {
        row[17] = row[3];
        row[30] = row[31] = row[5];
    }
    return a;
}

std::string NexusOf(const gen_test::Alignment& a) {
    nuc4_test::Alignment n;
    n.numTaxa = a.NumTaxa();
    n.numChars = a.NumChars();
    for (const auto& row : a.sets) n.sets.emplace_back(row.begin(), row.end());
    return liketest::NexusOf(n);
}

class Adgamma : public liketest::LikeRunTest {
protected:
    // rho and its transition matrix in every chain copy of every
    // correlation parameter.
    static void SetCorrelation(QvlFlt rho) {
        for (int i = 0; i < qv::numParams; i++) {
            qv::Param& p = qv::params[i];
            if (p.paramType != qv::PARAM_CORRELATION) continue;
            const int K = qv::modelSettings[p.relParts[0]].numGammaCats;
            for (int c = 0; c < qv::numLocalChains; c++)
                for (int s = 0; s < 2; s++) {
                    qv::GetParamVals(&p, c, s)[0] = rho;
                    qv::AutodGamma(qv::GetParamSubVals(&p, c, s), rho, K);
                }
        }
    }

    // The gamma shape of division d and its category rates in every copy.
    static void SetShape(int d, QvlFlt alpha) {
        const qv::ModelSettings& m = qv::modelSettings[d];
        const std::vector<QvlFlt> rates = gen_test::GammaRates(m.numGammaCats, alpha);
        for (int c = 0; c < qv::numLocalChains; c++)
            for (int s = 0; s < 2; s++) {
                qv::GetParamVals(m.shape, c, s)[0] = alpha;
                std::copy(rates.begin(), rates.end(), qv::GetParamSubVals(m.shape, c, s));
            }
    }

    // The HKY model of division d in the chain's current slot.
    static gen_test::Model HkyOf(int d, int chain) {
        const qv::ModelSettings& m = qv::modelSettings[d];
        const int s = qv::state[chain];
        const QvlFlt* pi = qv::GetParamSubVals(m.stateFreq, chain, s);
        const QvlFlt* rates = qv::GetParamSubVals(m.shape, chain, s);
        gen_test::Model md;
        md.n = md.m = 4;
        md.freqs.assign(pi, pi + 4);
        md.q.push_back(qv_test::HkyRateMatrix(qv::GetParamVals(m.tRatio, chain, s)[0], md.freqs));
        md.catRates.assign(rates, rates + m.numGammaCats);
        return md;
    }

    // The reference log likelihood of the chain's current state: the
    // division of each character in `divisions` (from 1; empty: one
    // division), `hmmOf` the model of each division (from 0), `models` the
    // substitution model of each division; exclusions and data breaks as
    // the data commands left them.
    static QvlFlt Reference(int chain, const gen_test::Alignment& aln, const std::vector<int>& divisions,
                            const std::vector<int>& hmmOf, const std::vector<gen_test::Model>& models) {
        const gen_test::TestTree tree = ReferenceTree(chain);
        std::vector<Matrix> likes;
        for (const gen_test::Model& md : models) likes.push_back(adgamma_test::CategoryLikes(tree, aln, md));
        std::vector<bool> breakAfter;
        for (int c = 0; c < aln.NumChars(); c++) breakAfter.push_back(qv::charInfo[c].breakAfter == 1);
        std::map<int, std::vector<HmmChar>> chars;
        std::map<int, Matrix> transitions;
        for (int c = 0; c < aln.NumChars(); c++) {
            if (qv::charInfo[c].isExcluded == 1) continue;
            const int d = divisions.empty() ? 0 : divisions[static_cast<std::size_t>(c)] - 1;
            const int h = hmmOf[static_cast<std::size_t>(d)];
            chars[h].push_back({c, likes[static_cast<std::size_t>(d)][static_cast<std::size_t>(c)]});
            const qv::Param* corr = qv::modelSettings[d].correlation;
            transitions[h] = adgamma_test::BinormalClasses(qv::GetParamVals(corr, chain, qv::state[chain])[0],
                                                           models[static_cast<std::size_t>(d)].NumCats());
        }
        QvlFlt lnL = 0.0;
        for (const auto& [h, list] : chars) lnL += adgamma_test::ForwardLnL(list, breakAfter, transitions[h]);
        return lnL;
    }

    static std::vector<gen_test::Model> HkyModels(int chain) {
        std::vector<gen_test::Model> models;
        for (int d = 0; d < qv::numCurrentDivisions; d++) models.push_back(HkyOf(d, chain));
        return models;
    }

    void Release() {
        qv::FreeLikelihoodStorage();
        qv::FreeChainMemory();
        qv::FreeMatrix();
    }
};

// The log likelihood of HKY with autocorrelated gamma rates in a table of
// set-ups: the correlation (0 is the independent gamma model), the number
// of categories, data breaks (one after an excluded character), excluded
// characters (the recursion joins the included neighbours by the power of
// their distance), two divisions of one model (by codon position), and two
// models that share rho but not the shape, one of them with distances above
// ten.
TEST_F(Adgamma, LogLikelihoodEqualsTheForwardAlgorithm) {
    const gen_test::Alignment aln = TestAlignment();
    std::vector<int> byCodon(kChars), sparse(kChars, 1);
    for (int c = 0; c < kChars; c++) byCodon[static_cast<std::size_t>(c)] = c % 3 == 2 ? 2 : 1;
    for (int c : {2, 15, 16, 31}) sparse[static_cast<std::size_t>(c)] = 2;
    struct Case {
        const char* what;
        std::vector<std::string> commands;
        std::vector<int> divisions;
        std::vector<int> hmmOf;
        int K;
        QvlFlt rho;
    };
    const std::string hky = "lset nst=2 rates=adgamma";
    const std::vector<Case> cases = {
        {"rho 0", {hky + ";"}, {}, {0}, 4, 0.0},
        {"rho 0.5", {hky + ";"}, {}, {0}, 4, 0.5},
        {"rho -0.3, eight categories", {hky + " ngammacat=8;"}, {}, {0}, 8, -0.3},
        {"rho 0.5, eight categories", {hky + " ngammacat=8;"}, {}, {0}, 8, 0.5},
        {"data breaks", {hky + ";", "databreaks 12 25;"}, {}, {0}, 4, 0.5},
        {"excluded characters", {hky + ";", "exclude 4-6 9 20 40;", "databreaks 20;"}, {}, {0}, 4, 0.7},
        {"two divisions of one model", {hky + ";"}, byCodon, {0, 0}, 4, 0.5},
        {"two models", {hky + ";", "unlink shape=(all);"}, sparse, {0, 1}, 4, 0.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(BuildRun(NexusOf(aln), c.commands, 0.15, c.divisions));
        ASSERT_EQ(qv::chainHasAdgamma, 1);
        for (int d = 0; d < qv::numCurrentDivisions; d++) {
            EXPECT_EQ(qv::modelSettings[d].Likelihood, qv::Likelihood_Adgamma);
            EXPECT_EQ(qv::modelSettings[d].numGammaCats, c.K);
        }
        if (qv::numCurrentDivisions == 2) {
            EXPECT_EQ(qv::InSameHmmModel(0, 1), c.hmmOf[0] == c.hmmOf[1]);
        }
        SetModel({nuc4_test::ModelKind::HKY, {0.3, 0.2, 0.15, 0.35}, 3.0, c.K, 0.4});
        if (qv::numCurrentDivisions == 2 && c.hmmOf[1] != c.hmmOf[0]) SetShape(1, 1.7);
        SetCorrelation(c.rho);
        const QvlFlt got = FullLnL(0);
        const QvlFlt ref = Reference(0, aln, c.divisions, c.hmmOf, HkyModels(0));
        EXPECT_NEAR(got, ref, nuc4_test::LnLTolerance(ref));
        if (c.rho == 0.0) {
            // Independent gamma rates: the plain pruning reference.
            nuc4_test::Alignment plain;
            plain.numTaxa = kTaxa;
            plain.numChars = kChars;
            for (const auto& row : aln.sets) plain.sets.emplace_back(row.begin(), row.end());
            EXPECT_NEAR(got, nuc4_test::ReferenceLnL(ReferenceTree(0), plain, model_), nuc4_test::LnLTolerance(ref));
        }
        // The model enters once, through its first division.
        const int copy = 2 * 0 + qv::state[0];
        if (qv::numCurrentDivisions == 2 && c.hmmOf[0] == c.hmmOf[1]) {
            EXPECT_EQ(qv::modelSettings[1].lnLike[copy], 0.0);
            EXPECT_EQ(qv::modelSettings[0].lnLike[copy], got);
        }
        Release();
    }
}

// One correlation shared by divisions of four and eight categories (two
// models, as their shapes differ): the parameter's matrix is the first
// division's; the other model makes its own from rho.
TEST_F(Adgamma, ACorrelationSharedByDivisionsOfDifferentCategoryCounts) {
    const gen_test::Alignment aln = TestAlignment();
    std::vector<int> byCodon(kChars);
    for (int c = 0; c < kChars; c++) byCodon[static_cast<std::size_t>(c)] = c % 3 == 2 ? 2 : 1;
    ASSERT_NO_FATAL_FAILURE(
        BuildRun(NexusOf(aln), {"lset nst=2 rates=adgamma;", "lset applyto=(2) ngammacat=8;"}, 0.15, byCodon));
    ASSERT_EQ(qv::modelSettings[0].correlation, qv::modelSettings[1].correlation);
    ASSERT_EQ(qv::modelSettings[0].numGammaCats, 4);
    ASSERT_EQ(qv::modelSettings[1].numGammaCats, 8);
    EXPECT_FALSE(qv::InSameHmmModel(0, 1));
    const std::vector<QvlFlt> pi = {0.3, 0.2, 0.15, 0.35};
    for (int d = 0; d < 2; d++) {
        const qv::ModelSettings& m = qv::modelSettings[d];
        for (int c = 0; c < qv::numLocalChains; c++)
            for (int s = 0; s < 2; s++) {
                std::copy(pi.begin(), pi.end(), qv::GetParamSubVals(m.stateFreq, c, s));
                qv::GetParamVals(m.tRatio, c, s)[0] = 3.0;
            }
        SetShape(d, d == 0 ? 0.4 : 1.2);
    }
    SetCorrelation(0.6);
    const QvlFlt ref = Reference(0, aln, byCodon, {0, 1}, HkyModels(0));
    EXPECT_NEAR(FullLnL(0), ref, nuc4_test::LnLTolerance(ref));
}

// Amino acids (WAG) and the nucleotide covarion model, whose n-state
// conditional likelihoods and (covarion) split frequencies give the rate
// probabilities.
TEST_F(Adgamma, AminoAcidAndCovarionDivisions) {
    {
        SCOPED_TRACE("amino acids");
        ASSERT_NO_FATAL_FAILURE(BuildRun(liketest::ReadFile(liketest::ExamplePath("stewart.nex")),
                                         {"prset aamodelpr=fixed(wag);", "lset rates=adgamma;"}));
        const qv::ModelSettings& ms = qv::modelSettings[0];
        EXPECT_EQ(ms.CondLikeDown, qv::CondLikeDown_Gen);
        EXPECT_EQ(ms.Likelihood, qv::Likelihood_Adgamma);
        gen_test::Model md;
        md.n = md.m = 20;
        md.q.push_back(rate_refs::FixedAaRef(rate_refs::FixedModel(qv::AA_WAG), &md.freqs));
        md.catRates = gen_test::GammaRates(ms.numGammaCats, 0.8);
        SetEigenModel({}, {}, 0.8, md.catRates, 0.0);
        SetCorrelation(0.45);
        const gen_test::Alignment aln = gen_test::ReadMatrix(liketest::ExamplePath("stewart.nex"), true);
        const QvlFlt ref = Reference(0, aln, {}, {0}, {md});
        EXPECT_NEAR(FullLnL(0), ref, nuc4_test::LnLTolerance(ref));
        Release();
    }
    {
        SCOPED_TRACE("nucleotide covarion");
        const gen_test::Alignment aln = TestAlignment();
        ASSERT_NO_FATAL_FAILURE(BuildRun(NexusOf(aln), {"lset nst=2 covarion=yes rates=adgamma;"}, 0.2));
        const qv::ModelSettings& ms = qv::modelSettings[0];
        EXPECT_EQ(ms.numModelStates, 8);
        EXPECT_EQ(ms.Likelihood, qv::Likelihood_Adgamma);
        const std::vector<QvlFlt> pi = {0.3, 0.2, 0.15, 0.35};
        const QvlFlt kappa = 2.5, a = 0.6, b = 1.4;
        SetModel({nuc4_test::ModelKind::HKY, pi, kappa, ms.numGammaCats, 0.5});
        for (int c = 0; c < qv::numLocalChains; c++)
            for (int s = 0; s < 2; s++) {
                qv::GetParamVals(ms.switchRates, c, s)[0] = a;
                qv::GetParamVals(ms.switchRates, c, s)[1] = b;
                qv::modelSettings[0].upDateCijk[2 * c + s] = 1;
            }
        SetCorrelation(-0.4);
        gen_test::Model md;
        md.n = 8;
        md.m = 4;
        for (QvlFlt p : pi) md.freqs.push_back(p * a / (a + b));
        for (QvlFlt p : pi) md.freqs.push_back(p * b / (a + b));
        qv_test::SquareMatrix on(4);
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++)
                if (i != j) on[i][j] = rate_refs::PairRate(rate_refs::HkyPairRates(kappa), i, j) * pi[j];
        for (QvlFlt rate : gen_test::GammaRates(ms.numGammaCats, 0.5))
            md.q.push_back(rate_refs::CovarionRef(on, pi, a, b, rate));
        md.catRates.assign(static_cast<std::size_t>(ms.numGammaCats), 1.0);
        const QvlFlt ref = Reference(0, aln, {}, {0}, {md});
        EXPECT_NEAR(FullLnL(0), ref, nuc4_test::LnLTolerance(ref));
        Release();
    }
}

// Two divisions of one model with kappa of their own: moves that change the
// second division's kappa touch only it, and are accepted or rejected in
// turn. Each evaluation must equal a full recomputation and the reference:
// the first division's rate probabilities are rewritten in the new slot,
// and the model's value is counted once.
TEST_F(Adgamma, AMoveOnOneDivisionOfAModelEqualsAFullRecomputation) {
    const gen_test::Alignment aln = TestAlignment();
    std::vector<int> byCodon(kChars);
    for (int c = 0; c < kChars; c++) byCodon[static_cast<std::size_t>(c)] = c % 3 == 2 ? 2 : 1;
    ASSERT_NO_FATAL_FAILURE(
        BuildRun(NexusOf(aln), {"lset nst=2 rates=adgamma;", "unlink tratio=(all);"}, 0.15, byCodon));
    ASSERT_TRUE(qv::InSameHmmModel(0, 1));
    ASSERT_NE(qv::modelSettings[0].tRatio, qv::modelSettings[1].tRatio);
    SetModel({nuc4_test::ModelKind::HKY, {0.3, 0.2, 0.15, 0.35}, 3.0, 4, 0.4});
    SetCorrelation(0.5);
    QvlFlt current = FullLnL(0);
    const QvlFlt kappas[] = {1.5, 6.0, 2.2, 4.4, 0.9};
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        StartMove(0);
        qv::GetParamVals(qv::modelSettings[1].tRatio, 0, qv::state[0])[0] = kappas[i];
        qv::modelSettings[1].touched = 1;
        qv::TouchAllTreeNodes(TreeOf(0));
        const QvlFlt lnL = qv::LogLike(0);
        const int copy = 2 * 0 + qv::state[0];
        EXPECT_EQ(qv::modelSettings[0].lnLike[copy], lnL);
        EXPECT_EQ(qv::modelSettings[1].lnLike[copy], 0.0);
        const QvlFlt ref = Reference(0, aln, byCodon, {0, 0}, HkyModels(0));
        EXPECT_NEAR(lnL, ref, nuc4_test::LnLTolerance(ref));
        if (i % 2 == 1) {
            qv::state[0] ^= 1;  // rejected: back to the untouched copy
            EXPECT_EQ(qv::modelSettings[0].lnLike[2 * 0 + qv::state[0]], current);
        } else {
            // Accepted. (The recomputation works in the spare slot, which
            // the next move overwrites anyway.)
            EXPECT_NEAR(lnL, qv::RecomputedLogLike(0), 1e-6 * std::fabs(lnL));
            current = lnL;
        }
    }
}

// A move of the correlation alone marks no node: no conditional likelihood
// is recomputed, and the recursion with the new rho gives the new value.
TEST_F(Adgamma, ACorrelationMoveRunsOnlyTheRecursion) {
    const gen_test::Alignment aln = TestAlignment();
    ASSERT_NO_FATAL_FAILURE(BuildRun(NexusOf(aln), {"lset nst=2 rates=adgamma;", "databreaks 20;"}, 0.15));
    SetModel({nuc4_test::ModelKind::HKY, {0.3, 0.2, 0.15, 0.35}, 3.0, 4, 0.4});
    SetCorrelation(0.2);
    const QvlFlt before = FullLnL(0);
    qv::Param* corr = qv::modelSettings[0].correlation;
    int seed = 91;
    for (int i = 0; i < 3; i++) {
        StartMove(0);
        for (int k = 0; k < corr->nRelParts; k++) qv::modelSettings[corr->relParts[k]].touched = 1;
        qv::Tree* t = TreeOf(0);
        std::vector<int> bits;
        for (int k = 0; k < t->nNodes; k++) bits.push_back(t->allDownPass[k]->clSpace[0]);
        QvlFlt lnPrior = 0.0, lnProposal = 0.0, tuning[2] = {0.8, 0.0};
        ASSERT_EQ(qv::Move_Adgamma(corr, 0, &seed, &lnPrior, &lnProposal, tuning), qv::NO_ERROR);
        for (int k = 0; k < t->nNodes; k++) EXPECT_EQ(t->allDownPass[k]->upDateCl, 0);
        const QvlFlt lnL = qv::LogLike(0);
        for (int k = 0; k < t->nNodes; k++) EXPECT_EQ(t->allDownPass[k]->clSpace[0], bits[static_cast<std::size_t>(k)]);
        const QvlFlt ref = Reference(0, aln, {}, {0}, HkyModels(0));
        EXPECT_NEAR(lnL, ref, nuc4_test::LnLTolerance(ref));
        EXPECT_NEAR(lnL, qv::RecomputedLogLike(0), 1e-6 * std::fabs(lnL));
        EXPECT_NE(lnL, before);
    }
}

// A correlation prior outside [-1, 1] that reached the model record stops
// the set-up with one line.
TEST_F(Adgamma, ACorrelationPriorOutsideTheIntervalIsRefused) {
    const struct {
        const char* prior;
        QvlFlt lo, hi, fixed;
        const char* line;
    } cases[] = {
        {"Uniform", -1.5, 1.0, 0.0,
         "   Division 1: the rate correlation prior Uniform(-1.50,1.00) is no interval within [-1, 1]\n"},
        {"Uniform", 0.2, 1.25, 0.0,
         "   Division 1: the rate correlation prior Uniform(0.20,1.25) is no interval within [-1, 1]\n"},
        {"Fixed", -1.0, 1.0, -2.0, "   Division 1: the rate correlation is fixed to -2.00, outside [-1, 1]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_NO_FATAL_FAILURE(Prepare(NexusOf(TestAlignment()), {"lset rates=adgamma;"}));
        qv::ModelParams& mp = qv::modelParams[0];
        std::snprintf(mp.ratecorrPr, sizeof mp.ratecorrPr, "%s", c.prior);
        mp.ratecorrUni[0] = c.lo;
        mp.ratecorrUni[1] = c.hi;
        mp.ratecorrFix = c.fixed;
        const runtest::Captured r = RunStep(qv::SetLikeFunctions);
        EXPECT_EQ(r.status, qv::ERROR);
        EXPECT_EQ(r.out, c.line);
        Release();
    }
}

}  // namespace
