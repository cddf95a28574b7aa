// The node slider, the tree-height multiplier and the tree-prior parameter
// moves, one proposal at a time: their ratios against the hand-worked terms,
// the bounds they keep and the cases that abort.
#include "tree/prior_terms.h"
#include "tree/tree_priors.h"

#include "clock_fixture.h"

namespace movetest {
namespace {

class ClockMoves : public ClockRun {
protected:
    // Seeds whose first draws spread over (0, 1) (small seeds all start near 0).
    static std::vector<int> Seeds(int n) {
        std::vector<int> seeds;
        for (int k = 1; k <= n; k++) seeds.push_back(k * 48271 % 2147483647 * 7 + 1);
        return seeds;
    }

    // One proposal in the spare slot, as the chain loop makes it.
    struct Outcome {
        QvlFlt lnPrior = 0.0, lnProposal = 0.0;
        bool aborted = false;
    };
    Outcome Propose(qv::MoveFxn fxn, Param* p, QvlFlt tuning, int seed) {
        CopyRows(0);
        qv::CopyTrees(0);
        qv::state[0] ^= 1;
        Outcome o;
        qv::abortMove = 0;
        EXPECT_EQ(fxn(p, 0, &seed, &o.lnPrior, &o.lnProposal, &tuning), qv::NO_ERROR);
        o.aborted = qv::abortMove == 1;
        return o;
    }
    void Restore() { qv::state[0] ^= 1; }
    Tree* Before() { return qv::GetTreeFromIndex(0, 0, 1 - qv::state[0]); }

    static QvlFlt Coalescent(Tree* t, QvlFlt theta) {
        QvlFlt lnP = 0.0;
        EXPECT_EQ(qv::LnCoalescencePriorPr(t, &lnP, theta, 0.0), qv::NO_ERROR);
        return lnP;
    }

    static void SetText(char* field, const char* text) { std::snprintf(field, qv::MODEL_TEXT_SIZE, "%s", text); }
};

// The slider's terms, over many draws of a five-taxon tree: only a crown
// move carries (nIntNodes - 1) ln(x / x') and the tree-height term under the
// uniform prior; under the coalescent the ratio is the prior difference alone.
TEST_F(ClockMoves, NodeSliderTermsByTreePrior) {
    for (int id : {qv::BRLENS_CLOCK_UNIFORM, qv::BRLENS_CLOCK_COALESCENCE}) {
        SCOPED_TRACE(id);
        ClearParams();
        qv::FreeMcmcTrees();
        Build(5, "(((1,2),3),(4,5))", id, qv::TOPOLOGY_CLOCK_UNIFORM, 1.0);
        qv::modelParams[0].treeHeightExp = 3.0;
        int crownMoves = 0;
        for (int seed : Seeds(200)) {
            const Outcome o = Propose(qv::Move_NodeSliderClock, brlens_, 0.3, seed);
            ASSERT_FALSE(o.aborted);
            Tree* before = Before();
            Tree* after = ClockTree();
            ExpectClockTree(after);
            const QvlFlt x = qv::TreeHeight(before), y = qv::TreeHeight(after);
            if (id == qv::BRLENS_CLOCK_UNIFORM) {
                if (x != y) {
                    crownMoves++;
                    EXPECT_NEAR(o.lnProposal, 3.0 * std::log(x / y), 1e-12);
                    EXPECT_NEAR(o.lnPrior, 3.0 * (x - y), 1e-12);
                } else {
                    EXPECT_EQ(o.lnProposal, 0.0);
                    EXPECT_EQ(o.lnPrior, 0.0);
                }
            } else {
                if (x != y) crownMoves++;
                EXPECT_EQ(o.lnProposal, 0.0);
                EXPECT_NEAR(o.lnPrior, Coalescent(after, 1.0) - Coalescent(before, 1.0), 1e-12);
            }
            Restore();
        }
        EXPECT_GT(crownMoves, 20);  // a quarter of the four interior nodes
    }
}

// Sliding the crown from 2 to 1 on five taxa gives 3 ln 2 under the uniform
// prior, a window that reaches below the children is mirrored into room.
TEST_F(ClockMoves, NodeSliderCrownFromTwoToOneAndReflection) {
    Build(3, "((1,2),3)", qv::BRLENS_CLOCK_UNIFORM);
    // Only the crown can move when the cherry's age is fixed.
    qv::Calibration fixed{};
    fixed.prior = qv::CAL_FIXED;
    fixed.age = 0.5;
    fixed.offset = -1.0;
    for (int s = 0; s < 2; s++) {
        Tree* t = qv::GetTreeFromIndex(0, 0, s);
        TreeNode* cherry = NodeOfClade(t, {0, 1});
        cherry->isDated = 1;
        cherry->calibration = &fixed;
    }
    // Window 4 around depth 1 with the cherry at 0.5: every draw lands in
    // [0.5 + eps, 100000] after at most one mirror at the lower bound.
    for (int seed : Seeds(50)) {
        const Outcome o = Propose(qv::Move_NodeSliderClock, brlens_, 4.0, seed);
        const QvlFlt y = qv::TreeHeight(ClockTree());
        EXPECT_GE(y, 0.5 + qv::CLOCK_EPSILON);
        EXPECT_NEAR(o.lnProposal, std::log(1.0 / y), 1e-12);  // nIntNodes - 1 = 1
        Restore();
    }
}

// Nothing may move, or the node's window is empty: the proposal aborts and
// leaves the tree as it was.
TEST_F(ClockMoves, NodeSliderAbortsWithoutRoom) {
    Build(3, "((1,2),3)", qv::BRLENS_CALIBRATED_UNIFORM);
    qv::Calibration fixed{}, tooYoung{};
    fixed.prior = qv::CAL_FIXED;
    fixed.age = 1.0;
    fixed.offset = -1.0;
    tooYoung.prior = qv::CAL_UNIFORM;
    tooYoung.min = 2.0;  // older than the fixed crown
    tooYoung.max = 3.0;
    struct Case {
        const char* what;
        qv::Calibration* cherry;
    };
    for (const Case& c : {Case{"every node fixed", &fixed}, Case{"empty window", &tooYoung}}) {
        SCOPED_TRACE(c.what);
        for (int s = 0; s < 2; s++) {
            Tree* t = qv::GetTreeFromIndex(0, 0, s);
            t->root->left->isDated = 1;
            t->root->left->calibration = &fixed;
            TreeNode* cherry = NodeOfClade(t, {0, 1});
            cherry->isDated = 1;
            cherry->calibration = c.cherry;
        }
        for (int seed : Seeds(5)) {
            const Outcome o = Propose(qv::Move_NodeSliderClock, brlens_, 0.1, seed);
            EXPECT_TRUE(o.aborted);
            EXPECT_EQ(NodeOfClade(ClockTree(), {0, 1})->nodeDepth, 0.5);
            Restore();
        }
    }
}

// An offset-exponential age a = depth / clockRate adds (x - x') lambda / clockRate.
TEST_F(ClockMoves, OffsetExponentialTermUsesAges) {
    Build(3, "((1,2),3)", qv::BRLENS_CALIBRATED_UNIFORM);
    qv::Calibration fixed{}, offset{};
    fixed.prior = qv::CAL_FIXED;
    fixed.age = 0.5;
    fixed.offset = -1.0;
    offset.prior = qv::CAL_OFFSET_EXPONENTIAL;
    offset.offset = 0.1;
    offset.lambda = 3.0;
    for (int s = 0; s < 2; s++) {
        Tree* t = qv::GetTreeFromIndex(0, 0, s);
        t->clockRate = 2.0;  // the crown (depth 1) has age 0.5, fixed
        t->root->left->isDated = 1;
        t->root->left->calibration = &fixed;
        TreeNode* cherry = NodeOfClade(t, {0, 1});
        cherry->isDated = 1;
        cherry->calibration = &offset;
    }
    for (int seed : Seeds(20)) {
        const Outcome o = Propose(qv::Move_NodeSliderClock, brlens_, 0.2, seed);
        const QvlFlt x = NodeOfClade(Before(), {0, 1})->nodeDepth;
        const QvlFlt y = NodeOfClade(ClockTree(), {0, 1})->nodeDepth;
        EXPECT_GE(y, 0.1 * 2.0);
        EXPECT_NEAR(o.lnPrior, (x - y) * 3.0 / 2.0, 1e-12);
        EXPECT_EQ(o.lnProposal, 0.0);
        Restore();
    }
}

// The log prior a chain keeps (the branch-length term of its log prior,
// which swaps between heated chains compare) changes by the prior ratio of
// every accepted depth move, also when an offset-exponential age moves.
TEST_F(ClockMoves, ChainLogPriorFollowsTheDepthMovesPriorRatios) {
    Build(4, "((1,2),(3,4))", qv::BRLENS_CALIBRATED_UNIFORM);
    qv::modelParams[0].treeHeightExp = 2.0;
    qv::Calibration offset{};
    offset.prior = qv::CAL_OFFSET_EXPONENTIAL;
    offset.offset = 0.1;
    offset.lambda = 3.0;
    for (int s = 0; s < 2; s++) {
        Tree* t = qv::GetTreeFromIndex(0, 0, s);
        t->clockRate = 2.0;
        TreeNode* cherry = NodeOfClade(t, {0, 1});
        cherry->isDated = 1;
        cherry->calibration = &offset;
    }
    const auto lnPrior = [&](Tree* t) {
        qv::ClockPriorValues clock{};
        QvlFlt term = 0.0;
        EXPECT_EQ(qv::LnPriorTerm(brlens_->paramId, &qv::modelParams[0], nullptr, 0, nullptr, 0, t, &clock, &term),
                  qv::NO_ERROR);
        return term;
    };
    for (qv::MoveFxn fxn : {qv::Move_NodeSliderClock, qv::Move_TreeHeight}) {
        for (int seed : Seeds(40)) {
            const Outcome o = Propose(fxn, brlens_, 0.3, seed);
            ASSERT_FALSE(o.aborted);
            EXPECT_NEAR(lnPrior(ClockTree()) - lnPrior(Before()), o.lnPrior, 1e-9);
            Restore();
        }
    }
}

// The tree-height multiplier: ln f (uniform and birth-death) or k ln f for
// the k scaled depths (coalescent); the clock rate of a calibrated tree is
// multiplied by f, so ages stay; an uncalibrated tree keeps its rate.
TEST_F(ClockMoves, TreeHeightRatiosAndClockRate) {
    struct Case {
        int id;
        int scaled;  // depths scaled: interior nodes and dated tips
    };
    for (const Case& c : {Case{qv::BRLENS_CLOCK_UNIFORM, 0}, Case{qv::BRLENS_CALIBRATED_UNIFORM, 0},
                          Case{qv::BRLENS_CLOCK_COALESCENCE, 4}, Case{qv::BRLENS_CALIBRATED_COALESCENCE, 4}}) {
        SCOPED_TRACE(c.id);
        ClearParams();
        qv::FreeMcmcTrees();
        Build(5, "(((1,2),3),(4,5))", c.id, qv::TOPOLOGY_CLOCK_UNIFORM, 1.0);
        qv::modelParams[0].treeHeightExp = 2.0;
        for (int seed : Seeds(30)) {
            const Outcome o = Propose(qv::Move_TreeHeight, brlens_, 1.0, seed);
            ASSERT_FALSE(o.aborted);
            Tree* before = Before();
            Tree* after = ClockTree();
            const QvlFlt h = qv::TreeHeight(before), hNew = qv::TreeHeight(after);
            const QvlFlt f = hNew / h;
            ExpectClockTree(after);
            if (c.scaled == 0) {
                EXPECT_NEAR(o.lnProposal, std::log(f), 1e-9);
                EXPECT_NEAR(o.lnPrior, 2.0 * (h - hNew), 1e-9);
            } else {
                EXPECT_NEAR(o.lnProposal, c.scaled * std::log(f), 1e-9);
                EXPECT_NEAR(o.lnPrior, Coalescent(after, 1.0) - Coalescent(before, 1.0), 1e-9);
            }
            if (after->isCalibrated == 1)
                EXPECT_NEAR(after->clockRate, before->clockRate * f, 1e-12);
            else
                EXPECT_EQ(after->clockRate, before->clockRate);
            Restore();
        }
    }
}

// A branch pushed below epsilon aborts; the crown's own length is not tested.
TEST_F(ClockMoves, TreeHeightAbortsOnTooShortBranches) {
    Build(3, "((1,2),3)", qv::BRLENS_CLOCK_UNIFORM);
    for (int s = 0; s < 2; s++) {
        Tree* t = qv::GetTreeFromIndex(0, 0, s);
        NodeOfClade(t, {0, 1})->nodeDepth = 3e-6;
        t->root->left->length = 0.0;
        SetLengthsFromDepths(t);
    }
    int aborted = 0, kept = 0;
    for (int seed : Seeds(40)) {
        const Outcome o = Propose(qv::Move_TreeHeight, brlens_, 3.0, seed);
        const QvlFlt f = qv::TreeHeight(ClockTree()) / qv::TreeHeight(Before());
        if (3e-6 * f < qv::CLOCK_EPSILON) {
            EXPECT_TRUE(o.aborted) << f;
            aborted++;
        } else {
            EXPECT_FALSE(o.aborted) << f;
            kept++;
        }
        Restore();
    }
    EXPECT_GT(aborted, 0);
    EXPECT_GT(kept, 0);
}

// The windows of the birth-death rates keep extinction <= speciation; an
// empty extinction window aborts (Uniform(0.5, 10) with speciation 0.3).
TEST_F(ClockMoves, BirthDeathWindows) {
    Build(4, "((1,2),(3,4))", qv::BRLENS_CLOCK_BIRTHDEATH);
    for (int s = 0; s < 2; s++) {
        qv::GetParamVals(speciation_, 0, s)[0] = 0.3;
        qv::GetParamVals(extinction_, 0, s)[0] = 0.2;
    }
    for (int seed : Seeds(40)) {
        Propose(qv::Move_Speciation, speciation_, 5.0, seed);
        EXPECT_GE(Vals(speciation_)[0], 0.2);
        EXPECT_LE(Vals(speciation_)[0], 10.0);
        Restore();
        Propose(qv::Move_Extinction, extinction_, 5.0, seed);
        EXPECT_LE(Vals(extinction_)[0], 0.3);
        Restore();
    }
    qv::modelParams[0].extinctionUni[0] = 0.5;
    const Outcome o = Propose(qv::Move_Extinction, extinction_, 1.0, Seeds(1)[0]);
    EXPECT_TRUE(o.aborted);
    EXPECT_EQ(Vals(extinction_)[0], 0.2);
}

// Multiplier reflections count in the proposal ratio; the exponential prior
// adds -rate (x' - x); the birth-death prior difference comes on top.
TEST_F(ClockMoves, TreePriorParameterRatios) {
    Build(4, "((1,2),(3,4))", qv::BRLENS_CLOCK_BIRTHDEATH);
    speciation_->paramId = qv::SPECIATION_EXPONENTIAL;
    qv::modelParams[0].speciationExp = 2.0;
    for (int seed : Seeds(30)) {
        const Outcome o = Propose(qv::Move_Speciation_M, speciation_, 4.0, seed);
        const QvlFlt x = qv::GetParamVals(speciation_, 0, 1 - qv::state[0])[0];
        const QvlFlt y = Vals(speciation_)[0];
        EXPECT_GE(y, 0.5);
        EXPECT_LE(y, 1000.0);
        EXPECT_NEAR(o.lnProposal, std::log(y / x), 1e-12);
        QvlFlt p0 = 0.0, p1 = 0.0;
        ASSERT_EQ(qv::LnBirthDeathPriorPr(ClockTree(), &p0, x, 0.5, 1.0), qv::NO_ERROR);
        ASSERT_EQ(qv::LnBirthDeathPriorPr(ClockTree(), &p1, y, 0.5, 1.0), qv::NO_ERROR);
        EXPECT_NEAR(o.lnPrior, p1 - p0 - 2.0 * (y - x), 1e-12);
        Restore();
    }
}

// Growth: a stored value below the uniform prior's lower bound counts as the
// bound; the normal prior adds the difference of its log kernels.
TEST_F(ClockMoves, GrowthLowerBoundAndNormalPrior) {
    Build(4, "(((1,2),3),4)", qv::BRLENS_CLOCK_COALESCENCE, qv::TOPOLOGY_CLOCK_UNIFORM, 1.0);
    SetText(qv::modelParams[0].growthPr, "Uniform");
    Param* growth = AddParam(qv::PARAM_GROWTH, qv::GROWTH_UNIFORM, 1, 0);
    qv::modelSettings[0].growthRate = growth;
    qv::modelSettings[0].theta = theta_;
    Layout();
    for (int s = 0; s < 2; s++) {
        qv::GetParamVals(theta_, 0, s)[0] = 1.0;
        qv::GetParamVals(growth, 0, s)[0] = -1.0;
    }
    qv::modelParams[0].growthUni[0] = 0.0;
    qv::modelParams[0].growthUni[1] = 5.0;
    // Window 0.2 around the bound 0: the new value is |u - 0.5| x 0.2.
    for (int seed : Seeds(10)) {
        Propose(qv::Move_Growth, growth, 0.2, seed);
        EXPECT_GE(Vals(growth)[0], 0.0);
        EXPECT_LE(Vals(growth)[0], 0.1);
        Restore();
    }
    growth->paramId = qv::GROWTH_NORMAL;
    for (int s = 0; s < 2; s++) qv::GetParamVals(growth, 0, s)[0] = 1.0;
    for (int seed : Seeds(10)) {
        const Outcome o = Propose(qv::Move_Growth, growth, 2.0, seed);
        const QvlFlt y = Vals(growth)[0];
        QvlFlt p0 = 0.0, p1 = 0.0;
        ASSERT_EQ(qv::LnCoalescencePriorPr(ClockTree(), &p0, 1.0, 1.0), qv::NO_ERROR);
        ASSERT_EQ(qv::LnCoalescencePriorPr(ClockTree(), &p1, 1.0, y), qv::NO_ERROR);
        EXPECT_NEAR(o.lnPrior, p1 - p0 - 0.5 * y * y + 0.5, 1e-9);
        Restore();
    }
}

}  // namespace
}  // namespace movetest
