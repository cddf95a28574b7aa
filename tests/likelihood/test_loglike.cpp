// The chain log likelihood of runs built through the program's set-up,
// against a plain double-precision pruning reference: a table of models x
// data under every kernel variant, partial recomputation after a move,
// rejection, and rescaling on large trees.
#include "likelihood/like_run_support.h"
#include "likelihood/slots/nuc4_slots.h"

#include "support/capture.h"
#include "support/tree_test_support.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using liketest::LikeRunTest;
using nuc4_test::Model;
using nuc4_test::ModelKind;
using qv::QvlFlt;

const std::vector<QvlFlt> kFreqs = {0.35, 0.15, 0.2, 0.3};

struct ModelCase {
    const char* name;
    ModelKind kind;
    bool gamma;
    bool invariable;
};

const ModelCase kModels[] = {
    {"JC", ModelKind::JC, false, false},    {"JC+G", ModelKind::JC, true, false},
    {"JC+I", ModelKind::JC, false, true},   {"JC+I+G", ModelKind::JC, true, true},
    {"F81", ModelKind::F81, false, false},  {"F81+G", ModelKind::F81, true, false},
    {"F81+I", ModelKind::F81, false, true}, {"F81+I+G", ModelKind::F81, true, true},
    {"HKY", ModelKind::HKY, false, false},  {"HKY+G", ModelKind::HKY, true, false},
    {"HKY+I", ModelKind::HKY, false, true}, {"HKY+I+G", ModelKind::HKY, true, true},
};

std::vector<std::string> CommandsOf(const ModelCase& c) {
    std::vector<std::string> cmds = {"mcmcp nruns=1 nchains=2;"};
    cmds.push_back(c.kind == ModelKind::HKY ? "lset nst=2;" : "lset nst=1;");
    if (c.kind == ModelKind::JC) cmds.push_back("prset statefreqpr=fixed(equal);");
    if (c.gamma && c.invariable)
        cmds.push_back("lset rates=invgamma ngammacat=4;");
    else if (c.gamma)
        cmds.push_back("lset rates=gamma ngammacat=4;");
    else if (c.invariable)
        cmds.push_back("lset rates=propinv;");
    return cmds;
}

Model ModelOf(const ModelCase& c) {
    Model m;
    m.kind = c.kind;
    m.freqs = kFreqs;
    m.kappa = 3.5;
    m.numCats = c.gamma ? 4 : 1;
    m.alpha = 0.6;
    m.hasPInvar = c.invariable;
    m.pInvar = c.invariable ? 0.3 : 0.0;
    return m;
}

enum class Data { Lungfish, Abglobin, Ambiguous };

const char* DataName(Data d) {
    switch (d) {
        case Data::Lungfish: return "lungfish";
        case Data::Abglobin: return "abglobin";
        default: return "ambiguous";
    }
}

// Eight taxa, one in five cells an ambiguity code or a gap; taxon 1 (the
// root tip) is partially ambiguous.
nuc4_test::Alignment AmbiguousAlignment() {
    nuc4_test::Alignment a = nuc4_test::RandomAlignment(8, 60, 99u, 0.2);
    a.sets[0][3] = 5;  // R
    return a;
}

nuc4_test::Alignment AlignmentOf(Data d) {
    switch (d) {
        case Data::Lungfish: return nuc4_test::ReadNexusMatrix(liketest::ExamplePath("lungfish.nex"));
        case Data::Abglobin: return nuc4_test::ReadNexusMatrix(liketest::ExamplePath("abglobin.nex"));
        default: return AmbiguousAlignment();
    }
}

std::string NexusOf(Data d) {
    switch (d) {
        case Data::Lungfish: return liketest::ReadFile(liketest::ExamplePath("lungfish.nex"));
        case Data::Abglobin: return liketest::ReadFile(liketest::ExamplePath("abglobin.nex"));
        default: return liketest::NexusOf(AmbiguousAlignment());
    }
}

class ReferenceTable : public LikeRunTest, public ::testing::WithParamInterface<std::tuple<Data, int>> {};

// Every model on every data set, both chains, every kernel variant the
// processor supports: the value of the reference within the tolerance of
// float conditional likelihoods, and the variants within float rounding of
// each other.
TEST_P(ReferenceTable, AgreesWithDoublePrecisionPruning) {
    const Data data = std::get<0>(GetParam());
    const ModelCase& mc = kModels[std::get<1>(GetParam())];
    ASSERT_NO_FATAL_FAILURE(BuildRun(NexusOf(data), CommandsOf(mc)));
    const Model m = ModelOf(mc);
    SetModel(m);
    const nuc4_test::Alignment aln = AlignmentOf(data);
    const QvlFlt ref = nuc4_test::ReferenceLnL(ReferenceTree(0), aln, m);
    ASSERT_TRUE(std::isfinite(ref));

    std::vector<QvlFlt> byKernel;
    for (const std::string& k : nuc4_test::KernelNames()) {
        if (qv::SelectNuc4Kernels(k.c_str()) != qv::NO_ERROR) continue;
        for (int chain = 0; chain < qv::numLocalChains; chain++) {
            const QvlFlt lnL = FullLnL(chain);
            EXPECT_NEAR(lnL, ref, nuc4_test::LnLTolerance(ref)) << k << " chain " << chain;
        }
        byKernel.push_back(FullLnL(0));
    }
    for (QvlFlt v : byKernel) EXPECT_NEAR(v, byKernel[0], 1e-6 * std::fabs(byKernel[0]));
}

INSTANTIATE_TEST_SUITE_P(ModelsAndData, ReferenceTable,
                         ::testing::Combine(::testing::Values(Data::Lungfish, Data::Abglobin, Data::Ambiguous),
                                            ::testing::Range(0, static_cast<int>(std::size(kModels)))),
                         [](const ::testing::TestParamInfo<std::tuple<Data, int>>& test) {
                             std::string name = std::string(DataName(std::get<0>(test.param))) + "_" +
                                                kModels[std::get<1>(test.param)].name;
                             for (char& c : name)
                                 if (c == '+') c = '_';
                             return name;
                         });

class LogLikeMoves : public LikeRunTest {
protected:
    void SetUp() override {
        LikeRunTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(
            BuildRun(liketest::ReadFile(liketest::ExamplePath("lungfish.nex")), CommandsOf(kModels[11])));
        SetModel(ModelOf(kModels[11]));
        aln_ = nuc4_test::ReadNexusMatrix(liketest::ExamplePath("lungfish.nex"));
    }

    // The copy bits of every node of the chain's current tree.
    static std::vector<std::pair<int, int>> Bits(int chain) {
        std::vector<std::pair<int, int>> bits;
        const qv::Tree* t = TreeOf(chain);
        for (int i = 0; i < t->nNodes; i++)
            bits.emplace_back(t->allDownPass[i]->clSpace[0], t->allDownPass[i]->tiSpace[0]);
        return bits;
    }

    nuc4_test::Alignment aln_;
};

// A branch-length move on each kind of branch: only the branch's matrices
// and the conditional likelihoods of the nodes up to the top are
// recomputed, and the value equals the full recomputation and the
// reference; a rejection finds the old state intact.
TEST_F(LogLikeMoves, PartialRecomputationEqualsFullRecomputation) {
    const int chain = 1;
    qv::Tree* t0 = TreeOf(chain);
    // A tip branch, an interior branch and the branch to the root tip.
    std::vector<int> targets = {t0->allDownPass[0]->index, t0->intDownPass[0]->index, t0->root->left->index};
    for (int target : targets) {
        const QvlFlt before = FullLnL(chain);
        StartMove(chain);
        qv::Tree* t = TreeOf(chain);
        qv::TreeNode* p = nullptr;
        for (int i = 0; i < t->nNodes; i++)
            if (t->allDownPass[i]->index == target) p = t->allDownPass[i];
        ASSERT_NE(p, nullptr);
        const std::vector<std::pair<int, int>> bitsBefore = Bits(chain);
        ChangeBranch(p, p->length * 2.5 + 0.01);
        std::vector<bool> onPath(static_cast<std::size_t>(t->nNodes), false);
        for (int i = 0; i < t->nNodes; i++) onPath[static_cast<std::size_t>(i)] = t->allDownPass[i]->upDateCl == 1;

        const QvlFlt partial = qv::LogLike(chain);
        const std::vector<std::pair<int, int>> bitsAfter = Bits(chain);
        for (int i = 0; i < t->nNodes; i++) {
            const qv::TreeNode* q = t->allDownPass[i];
            const std::size_t k = static_cast<std::size_t>(i);
            EXPECT_EQ(bitsAfter[k].first != bitsBefore[k].first, onPath[k]) << "node " << q->index;
            EXPECT_EQ(bitsAfter[k].second != bitsBefore[k].second, q == p) << "node " << q->index;
        }
        EXPECT_NE(partial, before);
        const QvlFlt ref = nuc4_test::ReferenceLnL(ReferenceTree(chain), aln_, model_);
        EXPECT_NEAR(partial, ref, nuc4_test::LnLTolerance(ref));

        // Rejected: the chain returns to the slot of the old state, whose
        // conditional likelihoods, scalers and value are untouched.
        const int moved = qv::state[chain];
        qv::state[chain] = 1 - moved;
        for (int d = 0; d < qv::numCurrentDivisions; d++) qv::modelSettings[d].touched = 1;
        qv::Tree* old = TreeOf(chain);
        for (int i = 0; i < old->nNodes; i++) old->allDownPass[i]->upDateCl = old->allDownPass[i]->upDateTi = 0;
        EXPECT_EQ(qv::LogLike(chain), before);

        // The moved state recomputed from scratch (which overwrites the
        // spare copies of the old state too). The tree scalers, updated by
        // differences in the partial pass, differ by float rounding only.
        qv::state[chain] = moved;
        EXPECT_NEAR(FullLnL(chain), partial, 1e-8 * std::fabs(partial));
    }
}

// A sequence of branch-length and kappa moves, each accepted or rejected at
// random, with the scaler nodes placed again every 20 moves: the value kept
// for the chain stays that of a full recomputation and of the reference.
TEST_F(LogLikeMoves, ManyMovesKeepTheCopiesConsistent) {
    const int chain = 0;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    QvlFlt current = FullLnL(chain);
    for (int move = 0; move < 200; move++) {
        if (move % 20 == 0) qv::ResetScalers();
        StartMove(chain);
        qv::Tree* t = TreeOf(chain);
        if (move % 7 == 3) {
            QvlFlt& kappa = qv::GetParamVals(qv::modelSettings[0].tRatio, chain, qv::state[chain])[0];
            kappa *= std::exp(unit(rng) - 0.5);
            qv::TouchAllTreeNodes(t);
            qv::modelSettings[0].touched = 1;
        } else {
            qv::TreeNode* p = t->allDownPass[static_cast<int>(unit(rng) * (t->nNodes - 1))];  // not the root tip
            ChangeBranch(p, p->length * std::exp(unit(rng) - 0.5));
        }
        const QvlFlt proposed = qv::LogLike(chain);
        ASSERT_TRUE(std::isfinite(proposed));
        if (unit(rng) < 0.5)
            current = proposed;
        else
            qv::state[chain] = 1 - qv::state[chain];
    }
    for (int d = 0; d < qv::numCurrentDivisions; d++) qv::modelSettings[d].touched = 0;
    EXPECT_EQ(qv::LogLike(chain), current);
    model_.kappa = qv::GetParamVals(qv::modelSettings[0].tRatio, chain, qv::state[chain])[0];
    const QvlFlt ref = nuc4_test::ReferenceLnL(ReferenceTree(chain), aln_, model_);
    EXPECT_NEAR(current, ref, nuc4_test::LnLTolerance(ref));
    EXPECT_NEAR(FullLnL(chain), current, 1e-8 * std::fabs(current));
}

// An untouched division contributes its cached value without any
// recomputation; a run without data has log likelihood 0.
TEST_F(LogLikeMoves, UntouchedDivisionsAndRunsWithoutDataUseNoKernel) {
    const QvlFlt before = FullLnL(0);
    StartMove(0);
    qv::TreeNode* p = TreeOf(0)->intDownPass[0];
    p->length *= 3.0;  // not marked: nothing may be recomputed
    const std::vector<std::pair<int, int>> bits = Bits(0);
    EXPECT_EQ(qv::LogLike(0), before);
    EXPECT_EQ(Bits(0), bits);
    qv::chainParams.data = 0;
    for (int d = 0; d < qv::numCurrentDivisions; d++) qv::modelSettings[d].touched = 1;
    qv::TouchAllTreeNodes(TreeOf(0));
    EXPECT_EQ(qv::LogLike(0), 0.0);
    EXPECT_EQ(Bits(0), bits);
    qv::chainParams.data = 1;
}

class Rescaling : public LikeRunTest {};

// A tree of 300 taxa underflows single precision without rescaling: the
// state is then impossible (minus infinity, with the warning, never NaN);
// with the scaler nodes of the placement rule it matches the reference.
// The tree scaler of a character, a float sum of some 150 logarithms that
// reaches about -450, carries rounding of a few 1e-5 per character, hence
// the wider tolerance than on real alignments.
TEST_F(Rescaling, LargeTreeNeedsScalersAndMatchesTheReference) {
    const nuc4_test::Alignment aln = nuc4_test::RandomAlignment(300, 40, 5u, 0.05);
    ASSERT_NO_FATAL_FAILURE(
        BuildRun(liketest::NexusOf(aln), {"mcmcp nruns=1 nchains=1;", "lset nst=2 rates=gamma ngammacat=4;"}, 0.2));
    Model m = ModelOf(kModels[9]);
    SetModel(m);
    const QvlFlt ref = nuc4_test::ReferenceLnL(ReferenceTree(0), aln, m);
    ASSERT_TRUE(std::isfinite(ref));
    ASSERT_LT(ref / aln.numChars, -100.0);  // far beyond the range of a float

    const QvlFlt tolerance = 1e-6 * std::fabs(ref);
    for (const std::string& k : nuc4_test::KernelNames()) {
        if (qv::SelectNuc4Kernels(k.c_str()) != qv::NO_ERROR) continue;
        EXPECT_NEAR(FullLnL(0), ref, tolerance) << k;
        qvtest::StdoutCapture capture;
        qv::echoQV = 1;
        const QvlFlt unscaled = FullLnL(0, false);
        qv::echoQV = 0;
        const std::string out = capture.Text();
        EXPECT_TRUE(std::isinf(unscaled) && unscaled < 0.0) << k << " " << unscaled;
        EXPECT_NE(out.find("WARNING: In LIKE_EPSILON - for division 0 char "), std::string::npos) << out;
        // Back to a scaled evaluation: no scaler of the failed one is left.
        EXPECT_NEAR(FullLnL(0), ref, tolerance) << k;
    }
}

// Where the unscaled value is finite, rescaling does not change it.
TEST_F(Rescaling, ScaledEqualsUnscaledOnASmallTree) {
    ASSERT_NO_FATAL_FAILURE(
        BuildRun(liketest::ReadFile(liketest::ExamplePath("lungfish.nex")), CommandsOf(kModels[11])));
    SetModel(ModelOf(kModels[11]));
    const QvlFlt scaled = FullLnL(0), unscaled = FullLnL(0, false);
    EXPECT_NEAR(scaled, unscaled, 1e-7 * std::fabs(unscaled));
}

}  // namespace

namespace {

// Two divisions with their own models and rate multipliers on one tree:
// each division's part of the rows, weights and scalers, and the branch
// times scaled by its multiplier. A move that touches only the second
// division recomputes only its copies.
class TwoDivisions : public LikeRunTest {
protected:
    void SetUp() override {
        LikeRunTest::SetUp();
        std::vector<int> divisions(1998, 2);
        for (int j = 0; j < 1000; j++) divisions[static_cast<std::size_t>(j)] = 1;
        ASSERT_NO_FATAL_FAILURE(BuildRun(liketest::ReadFile(liketest::ExamplePath("lungfish.nex")),
                                         {"mcmcp nruns=1 nchains=1;", "lset applyto=(1) nst=2 rates=gamma ngammacat=4;",
                                          "lset applyto=(2) nst=1 rates=propinv;",
                                          "prset applyto=(all) ratepr=variable;", "unlink statefreq=(all);"},
                                         0.1, divisions));
        const nuc4_test::Alignment all = nuc4_test::ReadNexusMatrix(liketest::ExamplePath("lungfish.nex"));
        for (int d = 0; d < 2; d++) {
            parts_[d].numTaxa = all.numTaxa;
            for (const auto& row : all.sets)
                parts_[d].sets.emplace_back(row.begin() + (d == 0 ? 0 : 1000), d == 0 ? row.begin() + 1000 : row.end());
            parts_[d].numChars = static_cast<int>(parts_[d].sets[0].size());
        }
        models_[0] = ModelOf(kModels[9]);  // HKY+G
        models_[1] = ModelOf(kModels[6]);  // F81+I
        models_[1].freqs = {0.2, 0.3, 0.3, 0.2};
        SetValues(0);
    }

    // The parameters of both divisions, in the chain's current slot.
    void SetValues(int chain) {
        const int s = qv::state[chain];
        for (int d = 0; d < 2; d++) {
            const qv::ModelSettings& m = qv::modelSettings[d];
            const Model& mo = models_[d];
            const std::vector<QvlFlt> f = mo.Freqs(), r = mo.Rates();
            std::copy(f.begin(), f.end(), qv::GetParamSubVals(m.stateFreq, chain, s));
            if (m.tRatio != nullptr) qv::GetParamVals(m.tRatio, chain, s)[0] = mo.Kappa();
            if (m.shape != nullptr) std::copy(r.begin(), r.end(), qv::GetParamSubVals(m.shape, chain, s));
            if (m.pInvar != nullptr) qv::GetParamVals(m.pInvar, chain, s)[0] = mo.pInvar;
        }
        ASSERT_NE(qv::modelSettings[0].stateFreq, qv::modelSettings[1].stateFreq);
        const qv::Param* mult = qv::modelSettings[0].rateMult;
        ASSERT_EQ(mult, qv::modelSettings[1].rateMult);
        ASSERT_EQ(mult->nValues, 2);
        qv::GetParamVals(mult, chain, s)[0] = mults_[0];
        qv::GetParamVals(mult, chain, s)[1] = mults_[1];
    }

    QvlFlt Reference(int chain, int d) const {
        nuc4_test::TestTree t = ReferenceTree(chain);
        for (QvlFlt& l : t.length) l *= mults_[d];
        return nuc4_test::ReferenceLnL(t, parts_[d], models_[d]);
    }

    nuc4_test::Alignment parts_[2];
    Model models_[2];
    QvlFlt mults_[2] = {0.6, 1.4};
};

TEST_F(TwoDivisions, EachDivisionMatchesItsReference) {
    ASSERT_NE(qv::modelSettings[0].condLikeStart, qv::modelSettings[1].condLikeStart);
    const QvlFlt lnL = FullLnL(0);
    const QvlFlt ref0 = Reference(0, 0), ref1 = Reference(0, 1);
    EXPECT_NEAR(qv::modelSettings[0].lnLike[qv::state[0]], ref0, nuc4_test::LnLTolerance(ref0));
    EXPECT_NEAR(qv::modelSettings[1].lnLike[qv::state[0]], ref1, nuc4_test::LnLTolerance(ref1));
    EXPECT_NEAR(lnL, ref0 + ref1, nuc4_test::LnLTolerance(ref0 + ref1));
}

TEST_F(TwoDivisions, AMoveOnOneDivisionRecomputesOnlyThatDivision) {
    FullLnL(0);
    const QvlFlt before0 = qv::modelSettings[0].lnLike[qv::state[0]];
    StartMove(0);
    models_[1].pInvar = 0.45;
    SetValues(0);
    // The proposal on division 2's proportion of invariable sites marks
    // every branch and node of the tree.
    qv::Tree* t = TreeOf(0);
    qv::TouchAllTreeNodes(t);
    qv::modelSettings[1].touched = 1;
    std::vector<int> bits0;
    for (int i = 0; i < t->nNodes; i++) bits0.push_back(t->allDownPass[i]->clSpace[0]);
    const QvlFlt lnL = qv::LogLike(0);
    for (int i = 0; i < t->nNodes; i++) {
        const qv::TreeNode* p = t->allDownPass[i];
        EXPECT_EQ(p->clSpace[0] & 1, bits0[static_cast<std::size_t>(i)] & 1) << p->index;  // division 1 kept
        if (p->left != nullptr && p->anc != nullptr) {
            EXPECT_NE((p->clSpace[0] >> 1) & 1, (bits0[static_cast<std::size_t>(i)] >> 1) & 1) << p->index;
        }
    }
    EXPECT_EQ(qv::modelSettings[0].lnLike[qv::state[0]], before0);
    const QvlFlt ref1 = Reference(0, 1);
    EXPECT_NEAR(qv::modelSettings[1].lnLike[qv::state[0]], ref1, nuc4_test::LnLTolerance(ref1));
    EXPECT_NEAR(lnL, before0 + ref1, nuc4_test::LnLTolerance(lnL));
}

// A division that its rate multiplier does not list has branch times 0:
// every matrix is the identity.
TEST_F(TwoDivisions, ADivisionNotListedInItsRateMultiplierHasIdentityMatrices) {
    qv::Param* mult = qv::modelSettings[1].rateMult;
    mult->relParts[1] = 5;
    EXPECT_EQ(qv::DivisionRateMult(1, 0), 0.0);
    qv::TreeNode* p = TreeOf(0)->intDownPass[0];
    ASSERT_EQ(qv::TiProbs_Fels(p, 1, 0), qv::NO_ERROR);
    const qv::CLFlt* tiP = qv::CurrentTiProbs(p, 1, 0);
    for (int i = 0; i < 16; i++) EXPECT_EQ(tiP[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    mult->relParts[1] = 1;
    EXPECT_EQ(qv::DivisionRateMult(1, 0), mults_[1]);
}

// The placement rule of the scaler nodes.
TEST(ScalerPlacement, ANodeRescalesWhenAnInteriorNodeBelowItDoesNot) {
    const struct {
        const char* newick;
        int rooted;
        std::vector<int> scalerTips;  // the smallest taxon below each scaler node
    } cases[] = {
        {"((1,2),(3,4))", 1, {1}},        // only the crown node
        {"(((1,2),3),4)", 1, {1}},        // the node joining (1,2) and 3
        {"((2,3),4,1)", 0, {2}},          // the top node, not the cherry
        {"(((2,3),(4,5)),6,1)", 0, {2}},  // the node above both cherries
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.newick);
        qvtest::TreePtr t = qvtest::MakeTree(c.newick, c.rooted);
        ASSERT_NE(t, nullptr);
        qv::PlaceScalerNodes(t.get());
        std::vector<int> scalers;
        for (int i = 0; i < t->nIntNodes; i++) {
            const qv::TreeNode* p = t->intDownPass[i];
            if (p->scalerNode != 1) continue;
            const qv::TreeNode* q = p;
            while (q->left != nullptr) q = q->left;
            scalers.push_back(q->index + 1);
        }
        EXPECT_EQ(scalers, c.scalerTips);
    }
}

}  // namespace

namespace {

class LogLikeStates : public LikeRunTest {};

// A clock tree: conditional likelihoods of every interior node from its
// children (no root tip) and the likelihood at the crown node.
TEST_F(LogLikeStates, RootedTreesMatchTheReference) {
    ASSERT_NO_FATAL_FAILURE(BuildRun(
        liketest::ReadFile(liketest::ExamplePath("abglobin.nex")),
        {"mcmcp nruns=1 nchains=1;", "lset nst=2 rates=invgamma ngammacat=4;", "prset brlenspr=clock:uniform;"}));
    ASSERT_EQ(TreeOf(0)->isRooted, 1);
    const Model m = ModelOf(kModels[11]);
    SetModel(m);
    const nuc4_test::Alignment aln = nuc4_test::ReadNexusMatrix(liketest::ExamplePath("abglobin.nex"));
    const QvlFlt ref = liketest::RootedReferenceLnL(TreeOf(0), aln, m);
    EXPECT_NEAR(FullLnL(0), ref, nuc4_test::LnLTolerance(ref));
    EXPECT_NEAR(FullLnL(0, false), ref, nuc4_test::LnLTolerance(ref));
}

// Transition probabilities that cannot be computed make the state
// impossible: minus infinity, not the sum of the divisions before.
TEST_F(LogLikeStates, AFailedTransitionProbabilityMakesTheStateImpossible) {
    ASSERT_NO_FATAL_FAILURE(
        BuildRun(liketest::ReadFile(liketest::ExamplePath("abglobin.nex")), CommandsOf(kModels[9])));
    SetModel(ModelOf(kModels[9]));
    ASSERT_TRUE(std::isfinite(FullLnL(0)));
    StartMove(0);
    ChangeBranch(TreeOf(0)->intDownPass[0], std::nan(""));
    const QvlFlt lnL = qv::LogLike(0);
    EXPECT_TRUE(std::isinf(lnL) && lnL < 0.0) << lnL;
    EXPECT_TRUE(std::isinf(qv::modelSettings[0].lnLike[2 * 0 + qv::state[0]]));
}

// A character whose values are all 0 at a scaler node (here a tip that
// allows no state) gives an impossible state; no scaler or conditional
// likelihood becomes NaN.
TEST_F(LogLikeStates, ACharacterWithoutPossibleStatesGivesNoNaN) {
    ASSERT_NO_FATAL_FAILURE(
        BuildRun(liketest::ReadFile(liketest::ExamplePath("lungfish.nex")), CommandsOf(kModels[9])));
    SetModel(ModelOf(kModels[9]));
    const qv::ModelSettings& m = qv::modelSettings[0];
    const int tip = 3, x = 0, K = m.numGammaCats;
    for (int i = 0; i < 4 * K; i++)
        qv::termCondLikes[tip * qv::condLikeRowSize + m.condLikeStart + x * 4 * K + i] = 0.0f;
    m.isPartAmbig[tip] = 1;
    qvtest::StdoutCapture capture;
    qv::echoQV = 1;
    const QvlFlt lnL = FullLnL(0);
    qv::echoQV = 0;
    EXPECT_NE(capture.Text().find("for division 0 char 0 has like = 0.0000"), std::string::npos);
    EXPECT_TRUE(std::isinf(lnL) && lnL < 0.0) << lnL;
    const qv::Tree* t = TreeOf(0);
    for (int i = 0; i < t->nIntNodes; i++) {
        const qv::TreeNode* p = t->intDownPass[i];
        const qv::CLFlt* cl = qv::CurrentCondLikes(p, 0, 0);
        for (int j = 0; j < m.numChars * 4 * K; j++) ASSERT_FALSE(std::isnan(cl[j])) << p->index << " " << j;
        if (p->scalerNode == 1) {
            const qv::CLFlt* sc = qv::NodeScalersOf(p, 0, 0, qv::DivisionBit(p->clSpace, 0), qv::numLocalTaxa);
            for (int j = 0; j < m.numChars; j++) ASSERT_TRUE(std::isfinite(sc[j])) << p->index << " " << j;
        }
    }
    const qv::CLFlt* ts = qv::TreeScalersOf(0, 0);
    for (int j = 0; j < m.numChars; j++) ASSERT_TRUE(std::isfinite(ts[j])) << j;
}

// The up pass: the top node keeps its values, and every node's values given
// all data, weighted by the base frequencies, give the site likelihood, for
// symmetric matrices (Jukes-Cantor) and for HKY with unequal frequencies,
// whose matrices are not symmetric.
TEST_F(LogLikeStates, TheUpPassConditionsEveryNodeOnAllData) {
    for (const int model : {1, 9}) {
        SCOPED_TRACE(kModels[model].name);
        ASSERT_NO_FATAL_FAILURE(
            BuildRun(liketest::ReadFile(liketest::ExamplePath("abglobin.nex")), CommandsOf(kModels[model])));
        SetModel(ModelOf(kModels[model]));
        ASSERT_TRUE(std::isfinite(FullLnL(0, false)));
        ExpectUpPassGivesTheSiteLikelihood(qv::CondLikeUp_NUC4, 17, model_.Freqs());
        qv::FreeChainMemory();
        qv::FreeMatrix();
    }
}

}  // namespace
