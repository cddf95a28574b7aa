// The topology proposals of unrooted trees (extending TBR, LOCAL, NNI on
// parsimony topologies and NNI on heterogeneous branch lengths): well-formed
// trees, update flags, locks that survive, and the prior they sample when the
// chain runs without data: uniform topologies and exponential branch lengths.
#include "topology_fixture.h"

namespace movetest {
namespace {

// The 15 unrooted topologies of 5 taxa all start from this tree.
const char* const kFiveTaxa = "((2,3),(4,5),1)";
const char* const kSixTaxa = "(((2,3),4),(5,6),1)";
const char* const kSevenTaxa = "((((2,3),4),5),(6,7),1)";

QvlFlt TbrTuning[2] = {0.8, 2.0 * std::log(1.6)};
QvlFlt LocalTuning[1] = {2.0 * std::log(1.1)};

class TopologyMoves : public TopologyRun {
protected:
    // Counts the topologies met in the samples and expects them equally likely
    // among the `expected` topologies.
    void ExpectUniformTopologies(const std::map<std::set<std::vector<int>>, double>& counts, int expected,
                                 const std::string& what) {
        EXPECT_EQ(static_cast<int>(counts.size()), expected) << what;
        std::vector<double> c;
        for (const auto& [topology, n] : counts) c.push_back(n);
        const double stat = ChiSquare(c, std::vector<double>(c.size(), 1.0 / static_cast<double>(c.size())));
        EXPECT_LT(stat, Critical(expected - 1)) << what << ": chi-square " << stat;
    }
};

TEST_F(TopologyMoves, StartingTreeHangsFromTheFirstTaxon) {
    Build(5, kFiveTaxa);
    Tree* t = TreeOf();
    EXPECT_EQ(t->root->index, 0);
    EXPECT_EQ(Topology(t), (std::set<std::vector<int>>{{1, 2}, {3, 4}}));
    qvtest::ExpectConsistentTree(t);
}

// Every proposal leaves a well-formed tree and flags whatever it changed.
TEST_F(TopologyMoves, ProposalsKeepTreesWellFormedAndFlagEveryChange) {
    struct Case {
        const char* what;
        int taxa;
        const char* newick;
        qv::MoveFxn fxn;
        QvlFlt* tuning;
        int sets;
    } cases[] = {
        {"extending TBR, 4 taxa", 4, "((2,3),4,1)", qv::Move_ExtTBR, TbrTuning, 1},
        {"extending TBR, 7 taxa", 7, kSevenTaxa, qv::Move_ExtTBR, TbrTuning, 1},
        {"LOCAL, 4 taxa", 4, "((2,3),4,1)", qv::Move_Local, LocalTuning, 1},
        {"LOCAL, 7 taxa", 7, kSevenTaxa, qv::Move_Local, LocalTuning, 1},
        {"NNI, 7 taxa", 7, kSevenTaxa, qv::Move_NNI, nullptr, 1},
        {"heterogeneous NNI, 4 taxa", 4, "((2,3),4,1)", qv::Move_NNI_Hetero, LocalTuning, 2},
        {"heterogeneous NNI, 7 taxa", 7, kSevenTaxa, qv::Move_NNI_Hetero, LocalTuning, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearParams();
        brlens_.clear();
        if (qv::memAllocs[qv::ALLOC_MCMCTREES] == 1) qv::FreeMcmcTrees();
        Build(c.taxa, c.newick, c.sets);
        int seed = 17;
        int changedTopology = 0;
        for (int i = 0; i < 1000; i++) {
            const std::set<std::vector<int>> old = Topology(TreeOf());
            const Proposal r = ProposeOnce(c.fxn, topology_, c.tuning, &seed);
            if (r.aborted) {
                qv::state[0] ^= 1;
                continue;
            }
            for (int set = 0; set < c.sets; set++) {
                qvtest::ExpectConsistentTree(TreeOf(set));
                ExpectFlagsCover(Before(set), TreeOf(set));
            }
            if (Topology(TreeOf()) != old) changedTopology++;
            if (HasFailure()) return;
        }
        if (c.taxa > 4) {
            EXPECT_GT(changedTopology, 50);
        }
    }
}

TEST_F(TopologyMoves, ExtTbrWithoutStepsChangesThreeLengthsAndNothingElse) {
    Build(7, kSevenTaxa);
    QvlFlt tuning[2] = {1.0e-5, 2.0 * std::log(1.6)};
    int seed = 99;
    for (int i = 0; i < 200; i++) {
        const Proposal r = ProposeOnce(qv::Move_ExtTBR, topology_, tuning, &seed);
        Tree* after = TreeOf();
        Tree* before = Before();
        EXPECT_EQ(Topology(after), Topology(before));
        int changed = 0;
        double lnRatio = 0.0, oldSum = 0.0, newSum = 0.0;
        for (int k = 0; k < after->nNodes; k++) {
            const double x = before->nodes[k].length, y = after->nodes[k].length;
            if (x != y) {
                changed++;
                lnRatio += std::log(y / x);
            }
            oldSum += x;
            newSum += y;
        }
        EXPECT_EQ(changed, 3);
        EXPECT_NEAR(r.lnProposal, lnRatio, 1e-12);
        EXPECT_NEAR(r.lnPrior, 10.0 * (oldSum - newSum), 1e-12);
        if (HasFailure()) return;
    }
}

TEST_F(TopologyMoves, UniformPriorKeepsThePriorRatioAndTheFloor) {
    Build(6, kSixTaxa, 1, qv::TOPOLOGY_NONCLOCK_UNIFORM, qv::BRLENS_UNIFORM);
    qv::modelParams[0].brlensUni[0] = 0.0;
    qv::modelParams[0].brlensUni[1] = 0.3;
    for (int i = 0; i < TreeOf()->nNodes; i++) TreeOf()->allDownPass[i]->length = 2.0e-6;
    int seed = 5;
    for (int i = 0; i < 2000; i++) {
        const Proposal r = (i % 2 == 0) ? ProposeOnce(qv::Move_ExtTBR, topology_, TbrTuning, &seed)
                                        : ProposeOnce(qv::Move_Local, topology_, LocalTuning, &seed);
        EXPECT_EQ(r.lnPrior, 0.0);
        if (r.aborted) qv::state[0] ^= 1;
        Tree* t = TreeOf();
        for (int k = 0; k < t->nNodes; k++) {
            const TreeNode* p = t->allDownPass[k];
            if (p->anc == nullptr) continue;
            ASSERT_GE(p->length, qv::SINGLE_1E_6) << i;
            ASSERT_LE(p->length, 0.3) << i;
        }
    }
}

TEST_F(TopologyMoves, LocalAbortsOutsideTheBoundsWithoutTouchingTheTree) {
    Build(6, kSixTaxa, 1, qv::TOPOLOGY_NONCLOCK_UNIFORM, qv::BRLENS_UNIFORM);
    qv::modelParams[0].brlensUni[0] = 0.05;
    qv::modelParams[0].brlensUni[1] = 0.2;
    int seed = 321;
    int aborted = 0;
    for (int i = 0; i < 2000; i++) {
        const Proposal r = ProposeOnce(qv::Move_Local, topology_, LocalTuning, &seed);
        if (r.aborted) {
            aborted++;
            EXPECT_EQ(Shape(TreeOf()->root), Shape(Before()->root));
            qv::state[0] ^= 1;
            continue;
        }
        Tree* t = TreeOf();
        for (int k = 0; k < t->nNodes; k++)
            if (t->allDownPass[k]->anc != nullptr) {
                ASSERT_GE(t->allDownPass[k]->length, 0.05);
                ASSERT_LE(t->allDownPass[k]->length, 0.2);
            }
    }
    EXPECT_GT(aborted, 100);
}

TEST_F(TopologyMoves, LocalNeverMovesALockedUpperNode) {
    Build(4, "((2,3),4,1)");
    Lock(0, {1, 2}, 0);
    int seed = 8;
    for (int i = 0; i < 2000; i++) {
        const Proposal r = ProposeOnce(qv::Move_Local, topology_, LocalTuning, &seed);
        if (r.aborted) qv::state[0] ^= 1;
        EXPECT_EQ(Topology(TreeOf()), (std::set<std::vector<int>>{{1, 2}}));
        ExpectLocks(TreeOf(), {{1, 2}});
        if (HasFailure()) return;
    }
}

// Locks stay on their clades after every single proposal, accepted or not.
TEST_F(TopologyMoves, LocksSurviveEveryProposal) {
    const std::vector<std::vector<int>> clades = {{1, 2}, {1, 2, 3, 4}, {5, 6}};
    for (qv::MoveFxn fxn : {qv::Move_ExtTBR, qv::Move_Local}) {
        ClearParams();
        brlens_.clear();
        if (qv::memAllocs[qv::ALLOC_MCMCTREES] == 1) qv::FreeMcmcTrees();
        Build(8, "(((((2,3),4),5),(6,7)),8,1)", 1, qv::TOPOLOGY_NONCLOCK_CONSTRAINED);
        for (std::size_t k = 0; k < clades.size(); k++) Lock(0, clades[k], static_cast<int>(k));
        QvlFlt* tuning = fxn == qv::Move_ExtTBR ? TbrTuning : LocalTuning;
        int seed = 606;
        int changed = 0;
        for (int i = 0; i < 20000; i++) {
            const std::set<std::vector<int>> old = Topology(TreeOf());
            if (ProposeOnce(fxn, topology_, tuning, &seed).aborted) qv::state[0] ^= 1;
            ExpectLocks(TreeOf(), clades);
            if (Topology(TreeOf()) != old) changed++;
            if (HasFailure()) return;
        }
        EXPECT_GT(changed, 1000);
    }
}

// Unconstrained: each of the 15 topologies of 5 taxa about 1/15, and every
// branch exponential with mean 0.1.
TEST_F(TopologyMoves, SamplePriorOfUnconstrainedTrees) {
    struct Case {
        const char* what;
        std::vector<int> moves;  // 0 eTBR, 1 LOCAL, 2 branch multiplier, 3 node slider
    } cases[] = {
        {"extending TBR", {0}},
        {"LOCAL", {1}},
        {"all unrooted moves", {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearParams();
        brlens_.clear();
        if (qv::memAllocs[qv::ALLOC_MCMCTREES] == 1) qv::FreeMcmcTrees();
        Build(5, kFiveTaxa);
        std::vector<MoveUse> uses;
        for (int m : c.moves) {
            if (m == 0) uses.push_back({qv::Move_ExtTBR, topology_, {0.8, 2.0 * std::log(1.6)}, 15.0});
            if (m == 1) uses.push_back({qv::Move_Local, topology_, {2.0 * std::log(1.1)}, 5.0});
            if (m == 2) uses.push_back({qv::Move_BrLen, brlens_[0], {2.0 * std::log(2.0)}, 1.0});
            if (m == 3) uses.push_back({qv::Move_NodeSlider, brlens_[0], {2.0 * std::log(1.1)}, 1.0});
        }
        std::map<std::set<std::vector<int>>, double> topologies;
        std::vector<double> lengths;
        Sample(uses, 3000, 400, 2024, [&] {
            topologies[Topology(TreeOf())] += 1.0;
            AppendLengths(TreeOf(), lengths);
        });
        ExpectUniformTopologies(topologies, 15, c.what);
        ExpectFits(lengths, ExponentialCdf(10.0), std::string(c.what) + " branch lengths");
    }
}

// With constraints the chain stays among the topologies that hold every
// constrained clade, each equally likely, and every lock stays on its clade.
TEST_F(TopologyMoves, SamplePriorOfConstrainedTrees) {
    struct Case {
        const char* what;
        int taxa;
        const char* newick;
        std::vector<std::vector<int>> clades;
        int topologies;
        int move;  // 0 eTBR, 1 LOCAL
    } cases[] = {
        {"eTBR, one clade of three", 6, kSixTaxa, {{1, 2, 3}}, 9, 0},
        {"eTBR, nested clades", 7, kSevenTaxa, {{1, 2}, {1, 2, 3, 4}}, 9, 0},
        {"eTBR, a clade and a pair", 7, kSevenTaxa, {{1, 2, 3}, {5, 6}}, 9, 0},
        {"LOCAL, one clade of three", 6, kSixTaxa, {{1, 2, 3}}, 9, 1},
        {"LOCAL, nested clades", 7, kSevenTaxa, {{1, 2}, {1, 2, 3, 4}}, 9, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearParams();
        brlens_.clear();
        if (qv::memAllocs[qv::ALLOC_MCMCTREES] == 1) qv::FreeMcmcTrees();
        Build(c.taxa, c.newick, 1, qv::TOPOLOGY_NONCLOCK_CONSTRAINED);
        for (std::size_t k = 0; k < c.clades.size(); k++) Lock(0, c.clades[k], static_cast<int>(k));
        std::vector<MoveUse> uses;
        if (c.move == 0) uses.push_back({qv::Move_ExtTBR, topology_, {0.8, 2.0 * std::log(1.6)}, 1.0});
        if (c.move == 1) uses.push_back({qv::Move_Local, topology_, {2.0 * std::log(1.1)}, 1.0});
        std::map<std::set<std::vector<int>>, double> topologies;
        Sample(uses, 3000, 150, 77, [&] {
            Tree* t = TreeOf();
            topologies[Topology(t)] += 1.0;
            ExpectLocks(t, c.clades);
        });
        if (HasFailure()) return;
        ExpectUniformTopologies(topologies, c.topologies, c.what);
    }
}

TEST_F(TopologyMoves, ParsimonyNniSamplesUniformTopologiesAndHonoursLocks) {
    struct Case {
        const char* what;
        int taxa;
        const char* newick;
        std::vector<std::vector<int>> clades;
        int topologies;
    } cases[] = {
        {"unconstrained", 5, kFiveTaxa, {}, 15},
        {"one clade of three", 6, kSixTaxa, {{1, 2, 3}}, 9},
        {"nested clades", 7, kSevenTaxa, {{1, 2}, {1, 2, 3, 4}}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearParams();
        brlens_.clear();
        if (qv::memAllocs[qv::ALLOC_MCMCTREES] == 1) qv::FreeMcmcTrees();
        topology_ =
            AddParam(qv::PARAM_TOPOLOGY,
                     c.clades.empty() ? qv::TOPOLOGY_PARSIMONY_UNIFORM : qv::TOPOLOGY_PARSIMONY_CONSTRAINED, 0, 0);
        qv::modelSettings[0].brlens = topology_;
        Layout();
        Trees(c.taxa, 1);
        SetTree(0, c.newick, 0.1);
        for (std::size_t k = 0; k < c.clades.size(); k++) Lock(0, c.clades[k], static_cast<int>(k));
        std::map<std::set<std::vector<int>>, double> topologies;
        int seed = 11;
        for (int i = 1; i <= 60000; i++) {
            const std::set<std::vector<int>> old = Topology(Current(topology_));
            const bool accepted = Step(qv::Move_NNI, topology_, nullptr, &seed);
            Tree* t = Current(topology_);
            // Accepted interchanges always change the topology; lengths stay.
            if (accepted) {
                EXPECT_NE(Topology(t), old);
            }
            if (i % 4 == 0) {
                topologies[Topology(t)] += 1.0;
                ExpectLocks(t, c.clades);
                for (int k = 0; k < t->nNodes; k++) EXPECT_EQ(t->allDownPass[k]->length, 0.1);
                if (HasFailure()) return;
            }
        }
        ExpectUniformTopologies(topologies, c.topologies, c.what);
    }
}

TEST_F(TopologyMoves, HeterogeneousNniKeepsEveryTreeOnOneTopology) {
    Build(5, kFiveTaxa, 2, qv::TOPOLOGY_NONCLOCK_UNIFORM_HETERO);
    std::vector<MoveUse> uses = {{qv::Move_NNI_Hetero, topology_, {2.0 * std::log(1.6)}, 1.0}};
    std::map<std::set<std::vector<int>>, double> topologies;
    std::vector<double> lengths0, lengths1;
    Sample(uses, 3000, 400, 31, [&] {
        EXPECT_EQ(Topology(TreeOf(0)), Topology(TreeOf(1)));
        topologies[Topology(TreeOf(0))] += 1.0;
        AppendLengths(TreeOf(0), lengths0);
        AppendLengths(TreeOf(1), lengths1);
    });
    ExpectUniformTopologies(topologies, 15, "heterogeneous NNI");
    ExpectFits(lengths0, ExponentialCdf(10.0), "first set of branch lengths");
    ExpectFits(lengths1, ExponentialCdf(10.0), "second set of branch lengths");
}

TEST_F(TopologyMoves, HeterogeneousNniOfParsimonyLengthsChangesNoLength) {
    Build(6, kSixTaxa, 2, qv::TOPOLOGY_NONCLOCK_UNIFORM_HETERO, qv::BRLENS_PARSIMONY);
    int seed = 3;
    int unchanged = 0;
    for (int i = 0; i < 900; i++) {
        const std::set<std::vector<int>> old = Topology(TreeOf(0));
        const Proposal r = ProposeOnce(qv::Move_NNI_Hetero, topology_, LocalTuning, &seed);
        EXPECT_EQ(r.lnPrior, 0.0);
        EXPECT_EQ(r.lnProposal, 0.0);
        for (int set = 0; set < 2; set++) {
            Tree* t = TreeOf(set);
            qvtest::ExpectConsistentTree(t);
            for (int k = 0; k < t->nNodes; k++) EXPECT_EQ(t->allDownPass[k]->length, 0.1);
        }
        if (Topology(TreeOf(0)) == old) unchanged++;
        if (HasFailure()) return;
    }
    // One proposal in three keeps the topology.
    EXPECT_NEAR(unchanged / 900.0, 1.0 / 3.0, 0.06);
}

}  // namespace
}  // namespace movetest
