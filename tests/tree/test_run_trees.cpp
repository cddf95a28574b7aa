// The trees of a run as mcmc builds them: tree numbers, branch-length sets of
// the topologies, final topology ids, constraint fields and the starting
// tree of every chain.
#include "include/mem_allocs.h"
#include "run/run_state.h"
#include "likelihood/storage/like_storage.h"
#include "mcmc/free_chain.h"

#include "support/run_trees_fixture.h"

namespace runtest {
namespace {

using qv::GetTree;
using qv::GetTreeFromIndex;
using qv::modelParams;
using qv::modelSettings;

class RunTrees : public RunTreesBuild {};

TEST_F(RunTrees, OneTopologyFourChains) {
    Load(SixTaxa());
    // One run of four chains. Trees are addressed by a chain number that goes on through all runs,
    // here 0 to 3.
    Chains(1, 4);
    const Captured c = BuildTrees();
    ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
    EXPECT_EQ(treesOut_, "");
    EXPECT_EQ(qv::numTrees, 1);
    EXPECT_EQ(qv::numCalibratedTrees, 0);
    // The entry is 1 while the tree block is held and goes back to 0 when the chain memory is
    // freed.
    EXPECT_EQ(qv::memAllocs[qv::ALLOC_MCMCTREES], 1);

    qv::Param* top = Topology();
    qv::Param* brl = Brlens();
    ASSERT_NE(top, nullptr);
    ASSERT_NE(brl, nullptr);
    EXPECT_EQ(top->paramId, qv::TOPOLOGY_NONCLOCK_UNIFORM);
    EXPECT_EQ(brl->paramId, qv::BRLENS_EXPONENTIAL);
    EXPECT_EQ(brl->treeIndex, 0);
    EXPECT_EQ(brl->tree, &qv::mcmcTree[0]);
    // The topology has no tree of its own here: its list of subparameters, kept in the shared
    // pointer block, names the branch-length sets, and its tree is that of the first set.
    ASSERT_EQ(top->nSubParams, 1);
    EXPECT_EQ(top->subParams, qv::subParamPtrs);
    EXPECT_EQ(top->subParams[0], brl);
    EXPECT_EQ(top->tree, brl->tree);
    EXPECT_EQ(top->treeIndex, 0);

    std::set<std::set<std::vector<int>>> topologies;
    for (int chain = 0; chain < 4; chain++) {
        SCOPED_TRACE(chain);
        qv::Tree* t = GetTree(brl, chain, 0);
        // Looking a tree up through its parameter or through its tree index must lead to the same
        // record.
        EXPECT_EQ(t, GetTreeFromIndex(0, chain, 0));
        EXPECT_EQ(t->isRooted, 0);
        EXPECT_EQ(t->checkConstraints, 0);
        EXPECT_EQ(t->nRelParts, 1);
        EXPECT_EQ(t->relParts, brl->relParts);
        qvtest::ExpectConsistentTree(t);
        // An unrooted tree hangs from the outgroup tip, which is named by its local index.
        EXPECT_EQ(t->root->index, qv::localOutGroup);
        // The root tip has no ancestor and so no branch of its own; the other nodes start with
        // length 0.1.
        for (int i = 0; i < t->nNodes; i++)
            if (t->allDownPass[i]->anc != nullptr) {
                EXPECT_EQ(t->allDownPass[i]->length, 0.1);
            }
        // Splits leave out branch lengths, so the set grows when a chain has a different topology
        // and not merely different numbers.
        topologies.insert(qvtest::Splits(t));
        // Slot 1 receives its copy at the first generation.
        EXPECT_EQ(GetTree(brl, chain, 1)->root, nullptr);
        // The second slot already has its shape, 2 * 6 - 2 = 10 nodes for six taxa, though no node
        // is linked yet.
        EXPECT_EQ(GetTree(brl, chain, 1)->nNodes, 10);
    }
    // One seed runs through all chains, so they do not all start alike.
    EXPECT_GT(topologies.size(), 1u);

    // Freeing must clear the entry and the pointers as well, since a later build refuses to start
    // while the tree block counts as held.
    qv::FreeChainMemory();
    EXPECT_EQ(qv::memAllocs[qv::ALLOC_MCMCTREES], 0);
    EXPECT_EQ(qv::mcmcTree, nullptr);
    EXPECT_EQ(qv::subParamPtrs, nullptr);
}

TEST_F(RunTrees, TheSeedDecidesTheStartingTrees) {
    // Builds a complete run from one seed and returns its four starting trees as text. The text is
    // taken before the memory is freed, so the results outlive the trees.
    auto startingTrees = [this](int seed, int* after) {
        Load(SixTaxa());
        Chains(2, 2);
        // The build moves the seed on through the pointer. The caller gets the end value, which
        // shows whether two builds drew equally far.
        int s = seed;
        const Captured c = BuildTrees(&s);
        EXPECT_EQ(c.status, qv::NO_ERROR) << c.out;
        *after = s;
        std::vector<std::string> trees;
        for (int chain = 0; chain < 4; chain++) trees.push_back(qvtest::WriteNewick(GetTreeFromIndex(0, chain, 0)));
        qv::FreeChainMemory();
        return trees;
    };
    int afterA = 0;
    int afterB = 0;
    int afterC = 0;
    const auto a = startingTrees(5, &afterA);
    const auto b = startingTrees(5, &afterB);
    const auto c = startingTrees(6, &afterC);
    EXPECT_EQ(a, b);
    EXPECT_EQ(afterA, afterB);
    // One differing tree among the four is enough for this to hold.
    EXPECT_NE(a, c);
}

TEST_F(RunTrees, UnlinkedBranchLengthsShareOneTopology) {
    Load(SixTaxa());
    // One division number for each of the ten characters: the first five go to division 1, the
    // rest to division 2.
    SetDivisions({1, 1, 1, 1, 1, 2, 2, 2, 2, 2});
    ASSERT_EQ(Run("unlink brlens=(all);").status, qv::NO_ERROR);
    Chains(1, 3);
    const Captured c = BuildTrees();
    ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
    // Trees are counted by branch-length set, so two unlinked sets make two trees although there
    // is one topology.
    EXPECT_EQ(qv::numTrees, 2);
    qv::Param* top = Topology();
    // No second topology may appear, because the command unlinks nothing but the branch lengths.
    ASSERT_EQ(FindParam(qv::PARAM_TOPOLOGY, 1), nullptr);
    qv::Param* b0 = Brlens(0);
    qv::Param* b1 = Brlens(1);
    ASSERT_NE(b1, nullptr);
    EXPECT_EQ(top->paramId, qv::TOPOLOGY_NONCLOCK_UNIFORM_HETERO);
    ASSERT_EQ(top->nSubParams, 2);
    EXPECT_EQ(top->subParams[0], b0);
    EXPECT_EQ(top->subParams[1], b1);
    EXPECT_EQ(b0->treeIndex, 0);
    EXPECT_EQ(b1->treeIndex, 1);
    // The topology takes the tree index of its first branch-length set.
    EXPECT_EQ(top->treeIndex, 0);
    EXPECT_EQ(modelSettings[0].brlens, b0);
    EXPECT_EQ(modelSettings[1].brlens, b1);
    for (int chain = 0; chain < 3; chain++) {
        qv::Tree* first = GetTree(b0, chain, 0);
        qv::Tree* second = GetTree(b1, chain, 0);
        // Each tree must point to the divisions of its own branch-length set, not to those of the
        // tree it was copied from.
        EXPECT_EQ(second->relParts, b1->relParts);
        qvtest::ExpectConsistentTree(second);
        // The text includes the lengths, so the sets start out with the same lengths as well as
        // the same topology.
        EXPECT_EQ(qvtest::WriteNewick(second, true), qvtest::WriteNewick(first, true));
        // A copy, not the same nodes.
        EXPECT_NE(second->root, first->root);
    }
}

TEST_F(RunTrees, FinalTopologyIds) {
    struct Case {
        const char* what;
        const char* prset;   // typed before the build ("" for none)
        int splitDivisions;  // 1: two divisions with unlinked branch lengths
        int id;
        int isRooted;
    };
    // The id depends on three things: clock or not, constrained or not, and one or several
    // branch-length sets. A clock also makes the trees rooted.
    const Case cases[] = {
        {"unrooted uniform", "", 0, qv::TOPOLOGY_NONCLOCK_UNIFORM, 0},
        {"unrooted uniform, two brlens", "", 1, qv::TOPOLOGY_NONCLOCK_UNIFORM_HETERO, 0},
        {"unrooted constrained", "prset topologypr=constraints(1);", 0, qv::TOPOLOGY_NONCLOCK_CONSTRAINED, 0},
        {"unrooted constrained, two brlens", "prset topologypr=constraints(1);", 1,
         qv::TOPOLOGY_NONCLOCK_CONSTRAINED_HETERO, 0},
        {"clock uniform", "prset brlenspr=clock:uniform;", 0, qv::TOPOLOGY_CLOCK_UNIFORM, 1},
        {"clock coalescence, two brlens", "prset brlenspr=clock:coalescence;", 1, qv::TOPOLOGY_CLOCK_UNIFORM_HETERO, 1},
        {"clock constrained", "prset brlenspr=clock:birthdeath topologypr=constraints(1);", 0,
         qv::TOPOLOGY_CLOCK_CONSTRAINED, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Load(SixTaxa());
        // The constraint is defined in all cases but has no effect until a topology prior names
        // it, so the uniform cases keep their uniform ids.
        ASSERT_EQ(Run("constraint c1 100 = 1 2 3;").status, qv::NO_ERROR);
        if (k.splitDivisions == 1) {
            // The partition has to exist before the unlink command, which acts on the divisions
            // present at that moment.
            SetDivisions({1, 1, 1, 1, 1, 2, 2, 2, 2, 2});
            ASSERT_EQ(Run("unlink brlens=(all);").status, qv::NO_ERROR);
        }
        if (k.prset[0] != '\0') {
            ASSERT_EQ(Run(k.prset).status, qv::NO_ERROR);
        }
        Chains(1, 2);
        const Captured c = BuildTrees();
        qv::Param* top = Topology();
        EXPECT_EQ(top->paramId, k.id);
        EXPECT_EQ(top->nSubParams, k.splitDivisions == 1 ? 2 : 1);
        ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
        // Each branch-length set has its own tree in each chain, so all of them are checked for
        // rooting and size: 2 * 6 = 12 nodes rooted, 10 unrooted.
        for (int j = 0; j < top->nSubParams; j++) {
            for (int chain = 0; chain < 2; chain++) {
                qv::Tree* t = GetTree(top->subParams[j], chain, 0);
                EXPECT_EQ(t->isRooted, k.isRooted);
                EXPECT_EQ(t->nNodes, k.isRooted == 1 ? 12 : 10);
                qvtest::ExpectConsistentTree(t);
            }
        }
        // The next case builds again, and building fails while the tree block is still held.
        qv::FreeChainMemory();
    }
}

TEST_F(RunTrees, ConstrainedTreesOfEveryChainLockTheClade) {
    Load(SixTaxa());
    // The first constraint holds the outgroup: its clade is the complement.
    ASSERT_EQ(Run("constraint withOut 100 = 1 2;").status, qv::NO_ERROR);
    // Defined but not named in the prior below, so it must take no lock. Constraints 1 and 3 are
    // the active ones.
    ASSERT_EQ(Run("constraint other 100 = 4 5 6;").status, qv::NO_ERROR);
    ASSERT_EQ(Run("constraint inner 100 = 5 6;").status, qv::NO_ERROR);
    ASSERT_EQ(Run("prset topologypr=constraints(1,3);").status, qv::NO_ERROR);
    Chains(2, 4);
    const Captured c = BuildTrees();
    ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
    qv::Param* brl = Brlens();
    // Zero-based taxa. Constraint 1 holds taxa 1 and 2, among them the outgroup, so its clade is
    // the other four, {2, 3, 4, 5}. Constraint 3 is {4, 5} as written.
    const std::vector<std::vector<int>> clades = {{2, 3, 4, 5}, {4, 5}};
    // Two runs of four chains give the numbers 0 to 7.
    for (int chain = 0; chain < 8; chain++) {
        SCOPED_TRACE(chain);
        qv::Tree* t = GetTree(brl, chain, 0);
        EXPECT_EQ(t->checkConstraints, 1);
        // This compares addresses: the tree refers to the division's own switches and holds no
        // copy, so a constraint switched off there is off for all trees of the division.
        EXPECT_EQ(t->constraints, modelParams[0].activeConstraints);
        EXPECT_EQ(t->nLocks, 2);
        // The second slot needs the setting before it receives its first copy.
        EXPECT_EQ(GetTree(brl, chain, 1)->checkConstraints, 1);
        const auto splits = qvtest::Splits(t);
        for (const auto& clade : clades) EXPECT_EQ(splits.count(clade), 1u);
        int locked = 0;
        // The flags are 0 or 1, so the sum counts the locked interior nodes and would show a lock
        // too many.
        for (int i = 0; i < t->nIntNodes; i++) locked += t->intDownPass[i]->isLocked;
        EXPECT_EQ(locked, 2);
    }
}

TEST_F(RunTrees, ConstraintsThatSayNothingAreSwitchedOff) {
    // With taxa 5 and 6 deleted, constraint 1 holds every taxon in use and
    // constraint 2 none; constraint 4 repeats constraint 3.
    Load(SixTaxa());
    ASSERT_EQ(Run("constraint all4 100 = 1-4;").status, qv::NO_ERROR);
    ASSERT_EQ(Run("constraint gone 100 = 5 6;").status, qv::NO_ERROR);
    ASSERT_EQ(Run("constraint pair 100 = 2 3;").status, qv::NO_ERROR);
    ASSERT_EQ(Run("constraint again 100 = 2 3;").status, qv::NO_ERROR);
    ASSERT_EQ(Run("prset topologypr=constraints(1-4);").status, qv::NO_ERROR);
    // The constraints were defined on all six taxa. Once 5 and 6 are deleted, "all4" covers the
    // four left and "gone" covers none.
    ASSERT_EQ(Run("delete 5 6;").status, qv::NO_ERROR);
    Chains(1, 2);
    const Captured c = BuildTrees();
    ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
    EXPECT_TRUE(c.Has("   WARNING: Constraint 0 is uninformative and will be disregarded\n")) << c.out;
    EXPECT_TRUE(c.Has("   WARNING: Constraint 1 is uninformative and will be disregarded\n")) << c.out;
    // The two warnings count differently: the uninformative one from 0, the duplicate one from 1.
    // Constraint 4 here is therefore the entry at position 3 below.
    EXPECT_TRUE(c.Has("   WARNING: Constraint 4 is a duplicate of another constraint and will be ignored\n")) << c.out;
    // Switched off in the division, so the second chain says nothing more.
    const std::string once = "   WARNING: Constraint 0 is uninformative";
    // The first and the last place found are the same, so the text occurs once. That it occurs at
    // all was checked above.
    EXPECT_EQ(c.out.find(once), c.out.rfind(once));
    EXPECT_EQ(modelParams[0].activeConstraints[0], 0);
    EXPECT_EQ(modelParams[0].activeConstraints[1], 0);
    EXPECT_EQ(modelParams[0].activeConstraints[2], 1);
    EXPECT_EQ(modelParams[0].activeConstraints[3], 0);
    for (int chain = 0; chain < 2; chain++) {
        qv::Tree* t = GetTree(Brlens(), chain, 0);
        qvtest::ExpectConsistentTree(t);
        // Taxa 2 and 3 in zero-based numbers. The constraint that stays on must still shape the
        // tree when the others around it drop out.
        EXPECT_EQ(qvtest::Splits(t).count({1, 2}), 1u);
    }
}

TEST_F(RunTrees, ParsimonyTopologyIsItsOwnTree) {
    Load(SixTaxa());
    // A parsimony division has no branch lengths, so no such parameter is made and the tree has to
    // belong to the topology itself.
    SetText(modelParams[0].parsModel, "Yes");
    Chains(1, 2);
    const Captured c = BuildTrees();
    ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
    EXPECT_EQ(qv::numTrees, 1);
    EXPECT_EQ(Brlens(), nullptr);
    qv::Param* top = Topology();
    EXPECT_EQ(top->paramId, qv::TOPOLOGY_PARSIMONY_UNIFORM);
    ASSERT_EQ(top->nSubParams, 1);
    // The topology stands in its own list of subparameters, so code that walks that list to reach
    // the trees finds one here too.
    EXPECT_EQ(top->subParams[0], top);
    EXPECT_EQ(top->treeIndex, 0);
    // The division's branch-length pointer leads to the topology, so it is not null although no
    // branch lengths exist.
    EXPECT_EQ(modelSettings[0].brlens, top);
    qvtest::ExpectConsistentTree(GetTree(top, 1, 0));
}

TEST_F(RunTrees, ConstrainedParsimonyTopology) {
    Load(SixTaxa());
    ASSERT_EQ(Run("constraint c1 100 = 3 4;").status, qv::NO_ERROR);
    ASSERT_EQ(Run("prset topologypr=constraints(1);").status, qv::NO_ERROR);
    SetText(modelParams[0].parsModel, "Yes");
    Chains(1, 2);
    const Captured c = BuildTrees();
    ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
    qv::Param* top = Topology();
    EXPECT_EQ(top->paramId, qv::TOPOLOGY_PARSIMONY_CONSTRAINED);
    for (int chain = 0; chain < 2; chain++) {
        qv::Tree* t = GetTree(top, chain, 0);
        EXPECT_EQ(t->checkConstraints, 1);
        // Constraint c1 names taxa 3 and 4, which are 2 and 3 when counted from zero.
        EXPECT_EQ(qvtest::Splits(t).count({2, 3}), 1u);
    }
}

TEST_F(RunTrees, ParsimonyDivisionUsesTheTopologyOfTheOthers) {
    Load(SixTaxa());
    SetDivisions({1, 1, 1, 1, 1, 2, 2, 2, 2, 2});
    // This makes the first division parsimony and leaves the second with branch lengths, so the
    // sole branch-length parameter below belongs to the second division.
    SetText(modelParams[0].parsModel, "Yes");
    Chains(1, 1);
    const Captured c = BuildTrees();
    ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
    qv::Param* top = Topology();
    ASSERT_EQ(FindParam(qv::PARAM_TOPOLOGY, 1), nullptr);
    qv::Param* brl = Brlens();
    ASSERT_NE(brl, nullptr);
    EXPECT_EQ(Brlens(1), nullptr);
    // The divisions share one tree: the parsimony division adds none while the topology has a
    // branch-length set to take it from.
    EXPECT_EQ(qv::numTrees, 1);
    EXPECT_EQ(top->paramId, qv::TOPOLOGY_NONCLOCK_UNIFORM);
    ASSERT_EQ(top->nSubParams, 1);
    EXPECT_EQ(top->subParams[0], brl);
    // The parsimony division points to the topology and the other one to the branch lengths.
    EXPECT_EQ(modelSettings[0].brlens, top);
    EXPECT_EQ(modelSettings[1].brlens, brl);
}

// A calibrated clock run builds its trees: a tip fixed at age 10 sets the
// clock rate to 0.1 and stands at depth 1.0, every ancestor at least 0.001
// above its child.
TEST_F(RunTrees, CalibratedClockRunsGetTreesAtTheirAges) {
    Load(SixTaxa());
    ASSERT_EQ(Run("calibrate t1 = fixed(10); prset brlenspr=clock:uniform;").status, qv::NO_ERROR);
    Chains(1, 2);
    const Captured c = BuildTrees();
    ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
    EXPECT_EQ(qv::numCalibratedTrees, 1);
    for (int chain = 0; chain < 2; chain++) {
        qv::Tree* t = qv::GetTreeFromIndex(0, chain, 0);
        EXPECT_EQ(t->isCalibrated, 1);
        EXPECT_DOUBLE_EQ(t->clockRate, 0.1);
        // Index 0 is t1. Depth is age times clock rate, 10 * 0.1 = 1.0.
        const qv::TreeNode* tip = qvtest::NodeWithIndex(t, 0);
        EXPECT_EQ(tip->isDated, 1);
        EXPECT_DOUBLE_EQ(tip->nodeDepth, 1.0);
        // The walk ends at the top node of the tree. The root node above it marks no split, so the
        // distance to it is not tested.
        for (const qv::TreeNode* p = tip; p->anc->anc != nullptr; p = p->anc) {
            EXPECT_GE(p->anc->nodeDepth - p->nodeDepth, 0.001 - 1e-12);
            // Along the path the branch lengths must agree with the depths, since both are stored
            // and either could go out of step.
            EXPECT_NEAR(p->length, p->anc->nodeDepth - p->nodeDepth, 1e-12);
        }
    }
    qv::FreeChainMemory();
}

// The random resolution of the constraints in a calibrated run: the dated
// constraint node keeps its age inside its bounds and every node stands at
// least 0.01 above its children.
TEST_F(RunTrees, CalibratedConstraintTreesKeepTheirBranchesApart) {
    Load(SixTaxa());
    // Two ages in one command line: between 2 and 4 for the constraint node, exactly 1 for tip t4.
    ASSERT_EQ(Run("constraint c 100 = t1 t2 t3; calibrate c = uniform(2,4); calibrate t4 = fixed(1); "
                  "prset brlenspr=clock:uniform topologypr=constraints(c);")
                  .status,
              qv::NO_ERROR);
    Chains(1, 3);
    const Captured c = BuildTrees();
    ASSERT_EQ(c.status, qv::NO_ERROR) << c.out;
    for (int chain = 0; chain < 3; chain++) {
        qv::Tree* t = qv::GetTreeFromIndex(0, chain, 0);
        const qv::TreeNode* dated = nullptr;
        for (int i = 0; i < t->nIntNodes; i++) {
            const qv::TreeNode* p = t->intDownPass[i];
            EXPECT_GE(p->nodeDepth - p->left->nodeDepth, 0.01 - 1e-12);
            EXPECT_GE(p->nodeDepth - p->right->nodeDepth, 0.01 - 1e-12);
            // There is one constraint, so the locked node found here is the one that must carry
            // the date.
            if (p->isLocked == 1) dated = p;
        }
        ASSERT_NE(dated, nullptr);
        EXPECT_EQ(dated->isDated, 1);
        // Depths are divided by the clock rate to get back to ages, the unit of the calibration.
        // The small margins allow for rounding in that division.
        EXPECT_GE(dated->nodeDepth / t->clockRate, 2.0 - 1e-9);
        EXPECT_LE(dated->nodeDepth / t->clockRate, 4.0 + 1e-9);
        EXPECT_NEAR(qvtest::NodeWithIndex(t, 3)->nodeDepth / t->clockRate, 1.0, 1e-12);
    }
    qv::FreeChainMemory();
}

TEST_F(RunTrees, TreeBlocksThatAreHeldAreRefused) {
    Load(SixTaxa());
    Chains(1, 1);
    // The trees are left in place on purpose, so that the direct call below meets a block still in
    // use.
    ASSERT_EQ(BuildTrees().status, qv::NO_ERROR);
    int seed = 3;
    // Switched on so that the message is printed and can be captured, then off again for the tests
    // that follow.
    qv::echoQV = 1;
    const std::string out = qvtest::Captured([&] { EXPECT_EQ(qv::FillTreeParams(&seed), qv::ERROR); });
    qv::echoQV = 0;
    EXPECT_EQ(out, "   Space for MCMC trees not free in FillTreeParams\n");
    // The refused call must leave the block it found counted as held.
    EXPECT_EQ(qv::memAllocs[qv::ALLOC_MCMCTREES], 1);
}

TEST_F(RunTrees, CopyTreesAndScalersCopiesTheTreeScalersOfTheChain) {
    Load(SixTaxa());
    Chains(1, 2);
    ASSERT_EQ(BuildTrees().status, qv::NO_ERROR);
    // Two chains of three compressed characters, both slots side by side.
    qv::numCompressedChars = 3;
    std::vector<qv::CLFlt> space = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // One row per chain, six values long: three for slot 0, then three for slot 1. Chain 1
    // therefore starts with 7, 8, 9 in slot 0 and 10, 11, 12 in slot 1.
    qv::CLFlt* rows[2] = {space.data(), space.data() + 6};
    qv::treeScaler = rows;

    qv::CopyTreesAndScalers(1);
    // Slot 0 of chain 1 was current, so 7, 8, 9 replace 10, 11, 12. The first six values belong to
    // chain 0 and stay.
    EXPECT_EQ(space, (std::vector<qv::CLFlt>{1, 2, 3, 4, 5, 6, 7, 8, 9, 7, 8, 9}));
    // The trees were copied too.
    EXPECT_EQ(qvtest::WriteNewick(GetTreeFromIndex(0, 1, 0)), qvtest::WriteNewick(GetTreeFromIndex(0, 1, 1)));

    // From the current slot, whichever it is.
    qv::state[1] = 1;
    // Position 9 is the first value of slot 1, now the current one. The copy has to go the other
    // way, which puts 20 at position 6.
    space[9] = 20;
    qv::CopyTreesAndScalers(1);
    EXPECT_EQ(space, (std::vector<qv::CLFlt>{1, 2, 3, 4, 5, 6, 20, 8, 9, 20, 8, 9}));
}

TEST_F(RunTrees, TouchAllPartitionsMarksEveryDivision) {
    Load(SixTaxa());
    SetDivisions({1, 1, 2, 2, 3, 3, 3, 3, 3, 3});
    Chains(1, 1);
    ASSERT_EQ(BuildTrees().status, qv::NO_ERROR);
    for (int d = 0; d < 3; d++) modelSettings[d].touched = 0;
    // The run has three divisions. The entry after them is cleared too, to show that the marking
    // stops at the last division in use.
    modelSettings[3].touched = 0;
    qv::TouchAllPartitions();
    for (int d = 0; d < 3; d++) EXPECT_EQ(modelSettings[d].touched, 1);
    EXPECT_EQ(modelSettings[3].touched, 0);
}

}  // namespace
}  // namespace runtest
