// Branch-length proposals on unrooted trees: what they change and flag, their
// ratios, their bounds, the prior they sample, and the rate-multiplier and
// tree-length accessors.
#include "topology_fixture.h"

namespace movetest {
namespace {

// Makes branch-length proposals by hand and compares the resulting tree with the one in the slot
// left behind, and also samples whole chains to compare branch lengths with their prior. The two
// tree slots of chain 0 carry the state: a proposal copies the current slot to the spare one,
// flips to it and changes it there, so both versions stay readable until the next proposal. Build
// must come first in the proposal tests, since it supplies the trees and brlens_[0]. The last two
// tests call the accessors directly on values set by hand.
QvlFlt BrLenTuning[1] = {2.0 * std::log(2.0)};
QvlFlt SliderTuning[1] = {2.0 * std::log(1.1)};

class BrlenMoves : public TopologyRun {
protected:
    struct Outcome {
        QvlFlt lnPrior = 0.0;
        QvlFlt lnProposal = 0.0;
    };
    // The copies must come before the flip, because they go from the current slot to the spare
    // one. Nothing flips back afterwards, so the proposal stands whatever its ratios are and the
    // next call starts from it. An abort counts as a test failure here.
    Outcome ProposeOnce(qv::MoveFxn fxn, QvlFlt* tuning, int* seed) {
        CopyRows(0);
        qv::CopyTrees(0);
        qv::state[0] ^= 1;
        Outcome r;
        qv::abortMove = 0;
        EXPECT_EQ(fxn(brlens_[0], 0, seed, &r.lnPrior, &r.lnProposal, tuning), qv::NO_ERROR);
        EXPECT_EQ(qv::abortMove, 0);
        return r;
    }
    Tree* Before() { return qv::GetTreeFromIndex(0, 0, 1 - qv::state[0]); }

    // The nodes (by memory index) whose length differs between the copies.
    std::vector<int> ChangedBranches() {
        std::vector<int> changed;
        for (int k = 0; k < TreeOf()->nNodes; k++)
            if (TreeOf()->nodes[k].length != Before()->nodes[k].length) changed.push_back(k);
        return changed;
    }
    static double Total(Tree* t) {
        double sum = 0.0;
        for (int k = 0; k < t->nNodes; k++)
            if (t->nodes[k].anc != nullptr) sum += t->nodes[k].length;
        return sum;
    }
};

TEST_F(BrlenMoves, BrLenMultipliesOneBranchAndFlagsItsPathToTheRoot) {
    Build(6, "(((2,3),4),(5,6),1)");
    int seed = 42;
    bool sawRootBranch = false;
    for (int i = 0; i < 500; i++) {
        const double before = Total(TreeOf());
        const Outcome r = ProposeOnce(qv::Move_BrLen, BrLenTuning, &seed);
        const std::vector<int> changed = ChangedBranches();
        ASSERT_EQ(changed.size(), 1u);
        TreeNode* p = &TreeOf()->nodes[changed[0]];
        ASSERT_NE(p->anc, nullptr);  // never the root tip
        const double x = Before()->nodes[changed[0]].length, y = p->length;
        EXPECT_DOUBLE_EQ(r.lnProposal, std::log(y / x));
        // The log ratio of exponential densities with rate 10 is 10 times the drop in tree length.
        // A branch going from 0.1 to 0.15 gives a prior ratio of -0.5 and a proposal ratio of log
        // 1.5, about 0.405.
        EXPECT_NEAR(r.lnPrior, 10.0 * (before - Total(TreeOf())), 1e-12);

        // Exactly p's branch and the conditional likelihoods of its path
        // down to the root tip, p itself when it is next to the root tip.
        const bool nextToRoot = p->anc->anc == nullptr;
        sawRootBranch = sawRootBranch || nextToRoot;
        std::set<const TreeNode*> path;
        if (nextToRoot) path.insert(p);
        // A branch length enters the conditional likelihoods of the node at its lower end, so the
        // path starts at p's ancestor and p's own stay valid.
        for (TreeNode* q = p->anc; q != nullptr; q = q->anc) path.insert(q);
        for (int k = 0; k < TreeOf()->nNodes; k++) {
            const TreeNode* n = TreeOf()->allDownPass[k];
            EXPECT_EQ(n->upDateTi, n == p ? 1 : 0);
            EXPECT_EQ(n->upDateCl, path.count(n) == 1 ? 1 : 0);
        }
        if (HasFailure()) return;
    }
    // Without this the special case next to the root tip could go untested unnoticed.
    EXPECT_TRUE(sawRootBranch);
}

TEST_F(BrlenMoves, NodeSliderMovesTheNodeBetweenTwoBranches) {
    Build(6, "(((2,3),4),(5,6),1)");
    int seed = 43;
    for (int i = 0; i < 500; i++) {
        const Outcome r = ProposeOnce(qv::Move_NodeSlider, SliderTuning, &seed);
        const std::vector<int> changed = ChangedBranches();
        ASSERT_EQ(changed.size(), 2u);
        TreeNode* u = &TreeOf()->nodes[changed[0]];
        TreeNode* v = &TreeOf()->nodes[changed[1]];
        TreeNode* p = u->anc == v ? v : u;  // the lower node of the two
        TreeNode* q = p == u ? v : u;
        // Also fails when the two changed branches are not adjacent, since p falls back to u if v
        // is not its ancestor.
        ASSERT_EQ(q->anc, p);
        const double x = Before()->nodes[p->memoryIndex].length + Before()->nodes[q->memoryIndex].length;
        const double y = p->length + q->length;
        EXPECT_NEAR(r.lnPrior, 10.0 * (x - y), 1e-12);
        for (int k = 0; k < TreeOf()->nNodes; k++) {
            const TreeNode* n = TreeOf()->allDownPass[k];
            bool onPath = false;
            // Unlike in the multiplier test, the path includes p: the changed branch of q enters
            // p's conditional likelihoods. Those of q itself do not change.
            for (const TreeNode* a = p; a != nullptr; a = a->anc) onPath = onPath || a == n;
            EXPECT_EQ(n->upDateTi, n == p || n == q ? 1 : 0);
            EXPECT_EQ(n->upDateCl, onPath ? 1 : 0);
        }
        if (HasFailure()) return;
    }
}

TEST_F(BrlenMoves, BoundsOfEachPrior) {
    struct Case {
        const char* what;
        int brlensId;
        double lower, upper;
        qv::MoveFxn fxn;
        double floor;  // the smallest length the move may reach
    } cases[] = {
        {"multiplier, uniform from 0", qv::BRLENS_UNIFORM, 0.0, 0.05, qv::Move_BrLen, 0.0},
        {"slider, uniform from 0", qv::BRLENS_UNIFORM, 0.0, 0.05, qv::Move_NodeSlider, qv::SINGLE_1E_6},
        {"slider, uniform from 0.01", qv::BRLENS_UNIFORM, 0.01, 0.05, qv::Move_NodeSlider, 0.01},
        {"multiplier, exponential", qv::BRLENS_EXPONENTIAL, 0.0, 100.0, qv::Move_BrLen, qv::SINGLE_1E_6},
        {"slider, exponential", qv::BRLENS_EXPONENTIAL, 0.0, 100.0, qv::Move_NodeSlider, qv::SINGLE_1E_6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearParams();
        // brlens_ points into params_, so the two are emptied together. The old trees are then
        // released before Build makes new ones; the check covers a first case that has none yet.
        brlens_.clear();
        if (qv::memAllocs[qv::ALLOC_MCMCTREES] == 1) qv::FreeMcmcTrees();
        Build(5, "((2,3),(4,5),1)", 1, qv::TOPOLOGY_NONCLOCK_UNIFORM, c.brlensId);
        qv::modelParams[0].brlensUni[0] = c.lower;
        qv::modelParams[0].brlensUni[1] = c.upper;
        // Starting at or just above the floor lets the wide steps press against the lower bound
        // from the outset. Only the current slot needs this, as ProposeOnce copies it over.
        for (int k = 0; k < TreeOf()->nNodes; k++) TreeOf()->nodes[k].length = std::max(c.floor, 2.0e-6);
        int seed = 7;
        double smallest = 1.0;
        QvlFlt wide[1] = {8.0};  // large steps reach the bounds
        for (int i = 0; i < 3000; i++) {
            const Outcome r = ProposeOnce(c.fxn, wide, &seed);
            if (c.brlensId == qv::BRLENS_UNIFORM) {
                // A uniform density is the same everywhere within its bounds, so its log ratio is
                // zero.
                EXPECT_EQ(r.lnPrior, 0.0);
            }
            for (int k = 0; k < TreeOf()->nNodes; k++) {
                const TreeNode* n = TreeOf()->allDownPass[k];
                if (n->anc == nullptr) continue;
                ASSERT_GE(n->length, c.floor);
                ASSERT_LE(n->length, c.upper);
                smallest = std::min(smallest, n->length);
            }
        }
        // With a floor of zero, staying in range proves little; the walk must also get below
        // SINGLE_1E_6, which shows that no such minimum is imposed.
        if (c.floor == 0.0) {
            EXPECT_LT(smallest, qv::SINGLE_1E_6);
        }
    }
}

// A fixed topology: every branch follows its prior, exponential with mean
// 0.1 or uniform on the prior's interval.
TEST_F(BrlenMoves, SamplePriorOfBranchLengths) {
    struct Case {
        const char* what;
        int brlensId;
        std::vector<qv::MoveFxn> moves;
    } cases[] = {
        {"multiplier, exponential", qv::BRLENS_EXPONENTIAL, {qv::Move_BrLen}},
        {"node slider, exponential", qv::BRLENS_EXPONENTIAL, {qv::Move_NodeSlider}},
        {"both, uniform", qv::BRLENS_UNIFORM, {qv::Move_BrLen, qv::Move_NodeSlider}},
        {"node slider, uniform", qv::BRLENS_UNIFORM, {qv::Move_NodeSlider}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearParams();
        brlens_.clear();
        if (qv::memAllocs[qv::ALLOC_MCMCTREES] == 1) qv::FreeMcmcTrees();
        Build(5, "((2,3),(4,5),1)", 1, qv::TOPOLOGY_NONCLOCK_UNIFORM, c.brlensId);
        qv::modelParams[0].brlensUni[1] = 0.3;
        std::vector<MoveUse> uses;
        // The slider takes four times its usual tuning, 8 log 1.1 or about 0.76, against about
        // 1.39 for the multiplier.
        for (qv::MoveFxn f : c.moves)
            uses.push_back({f, brlens_[0], {f == qv::Move_BrLen ? BrLenTuning[0] : 4.0 * SliderTuning[0]}, 1.0});
        std::vector<double> lengths;
        // Lengths of all sampled trees go into one pool, which is tested against a single
        // distribution because the branches share the same prior.
        Sample(uses, 2500, 400, 1234, [&] { AppendLengths(TreeOf(), lengths); });
        if (c.brlensId == qv::BRLENS_EXPONENTIAL)
            ExpectFits(lengths, ExponentialCdf(10.0), c.what);
        else
            ExpectFits(lengths, UniformCdf(qv::modelParams[0].brlensUni[0], 0.3), c.what);
    }
}

TEST_F(BrlenMoves, TreeLengthSumsTheBranchesOrTheParsimonyLengths) {
    Build(5, "((2,3),(4,5),1)");
    TreeOf()->allDownPass[0]->length = 0.5;
    // An unrooted tree of five taxa has 2 * 5 - 3 = 7 branches: six of 0.1 and the one of 0.5 make
    // 1.1.
    EXPECT_NEAR(qv::TreeLength(brlens_[0], 0), 6 * 0.1 + 0.5, 1e-12);

    // A rooted tree leaves out the branch from the root node to its child.
    ASSERT_EQ(qv::SetRunTreeShape(0, qv::BRLENS_CLOCK_UNIFORM, 1, brlens_[0]->relParts), qv::NO_ERROR);
    SetTree(0, "((1,2),((3,4),5))", 0.1);
    Tree* rooted = TreeOf();
    ASSERT_EQ(rooted->isRooted, 1);
    rooted->root->left->length = 5.0;
    // Five taxa give ten nodes with the root node; leaving out that node and its child makes 8 *
    // 0.1 = 0.8. Counting the child's branch would give 5.8.
    EXPECT_NEAR(qv::TreeLength(brlens_[0], 0), (rooted->nNodes - 2) * 0.1, 1e-12);

    Param* pars = AddParam(qv::PARAM_BRLENS, qv::BRLENS_PARSIMONY, 0, 0, {1, 2});
    // Selects the second slot of chain 0, so the sum must be 12 + 30 = 42 over the parameter's
    // divisions.
    qv::state[0] = 1;
    qv::modelSettings[1].parsLength[1] = 12.0;
    qv::modelSettings[2].parsLength[1] = 30.0;
    qv::modelSettings[2].parsLength[0] = 1000.0;  // the other slot
    EXPECT_EQ(qv::TreeLength(pars, 0), 42.0);
}

TEST_F(BrlenMoves, GetRateReadsTheDivisionsMultiplier) {
    Param* shared = AddParam(qv::PARAM_RATEMULT, qv::RATEMULT_FIXED, 1, 0, {0, 2});
    Param* own = AddParam(qv::PARAM_RATEMULT, qv::RATEMULT_DIRICHLET, 2, 6, {1, 3});
    // Layout must follow both AddParam calls, since it places the rows of all parameters, and
    // precede the change of state, which it resets to 0.
    Layout(2);
    qv::modelSettings[0].rateMult = qv::modelSettings[2].rateMult = shared;
    qv::modelSettings[1].rateMult = qv::modelSettings[3].rateMult = own;
    qv::modelSettings[4].rateMult = own;  // a division the parameter does not list
    qv::state[1] = 1;
    Vals(shared, 1)[0] = 1.0;
    Vals(own, 1)[0] = 0.4;
    Vals(own, 1)[1] = 1.6;
    const struct {
        int division;
        // The position of a division in the parameter's list picks the value: 3 is second in {1,
        // 3} and reads 1.6. Division 4 is not in the list and gets 0.
        double rate;
    } cases[] = {{0, 1.0}, {2, 1.0}, {1, 0.4}, {3, 1.6}, {4, 0.0}};
    for (const auto& c : cases) EXPECT_EQ(qv::GetRate(c.division, 1), c.rate) << c.division;
    EXPECT_EQ(qv::GetRate(1, 0), 0.0);  // chain 0 still holds zeros
}

}  // namespace
}  // namespace movetest
