// The trees of a run and their random starting trees.
#include "include/mem_allocs.h"
#include "include/param_ids.h"
#include "run/chain_params.h"
#include "run/run_state.h"
#include "tree/run_trees.h"
#include "tree/starting_tree.h"

#include "support/tree_test_support.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qv {
namespace {

// Local taxa and the tree storage of a run of numChains chains with one tree.
class RunTreesTest : public qvtest::RunTaxaTest {
protected:
    // The storage is laid out per chain, so numLocalChains is set before the allocation. ASSERT_EQ
    // leaves only this helper when it fails, not the test that called it. Setting state to 0 makes
    // slot 0 the current tree of each chain.
    void SetUpRun(int n, int paramId, int numChains = 1) {
        UseTaxa(n, 0);
        numLocalChains = numChains;
        ASSERT_EQ(AllocateMcmcTrees(1), NO_ERROR);
        ASSERT_EQ(SetRunTreeShape(0, paramId, 1, relParts_), NO_ERROR);
        for (int c = 0; c < numChains; c++) state[c] = 0;
    }

    // Slots are 0 and 1; which of them is current for a chain is held in state, not here.
    Tree* Record(int chain = 0, int slot = 0) { return GetTreeFromIndex(0, chain, slot); }

    // The tree records keep a pointer to this array instead of copying it, so it is a member of
    // the fixture and not a local of SetUpRun.
    int relParts_[1] = {0};
};

// Records are ordered by tree first, then slot, then chain. With 2 trees, 4 chains and 2 slots
// there are 16 records; tree 1 of chain 3 in slot 1 is record 1 + (2 * 3 + 1) * 2 = 15, the last
// one.
TEST_F(RunTreesTest, StorageHasOneRecordPerTreeChainAndSlot) {
    UseTaxa(6);
    numLocalChains = 4;
    ASSERT_EQ(AllocateMcmcTrees(2), NO_ERROR);
    EXPECT_EQ(memAllocs[ALLOC_MCMCTREES], 1);
    EXPECT_EQ(numTrees, 2);
    for (int t = 0; t < 2; t++) {
        for (int c = 0; c < 4; c++) {
            for (int s = 0; s < 2; s++) {
                Tree* tree = GetTreeFromIndex(t, c, s);
                const long r = tree - mcmcTree;
                EXPECT_EQ(r, t + (2 * c + s) * 2);
                // Six taxa give 12 nodes per record and 18 list pointers, 12 for allDownPass
                // followed by 6 for intDownPass. Record 15 therefore starts at node 180 and at
                // pointer 270.
                EXPECT_EQ(tree->nodes, mcmcNodes + 12 * r);
                EXPECT_EQ(tree->allDownPass, mcmcNodePtrs + 18 * r);
                EXPECT_EQ(tree->intDownPass, tree->allDownPass + 12);
                EXPECT_EQ(TreeNodeCapacity(tree), 12);
                // memoryIndex counts from 0 within a record, not across the whole node array,
                // which lets a copy find the matching node in another record.
                for (int i = 0; i < 12; i++) EXPECT_EQ(tree->nodes[i].memoryIndex, i);
            }
        }
    }

    // A second allocation while the first is held is refused with a message. FreeMcmcTrees resets
    // both the allocation flag and the pointer, after which a new allocation is possible.
    const std::string out = qvtest::Captured([] { EXPECT_EQ(AllocateMcmcTrees(1), ERROR); });
    EXPECT_EQ(out, "   Space for MCMC trees not free in FillTreeParams\n");
    FreeMcmcTrees();
    EXPECT_EQ(memAllocs[ALLOC_MCMCTREES], 0);
    EXPECT_EQ(mcmcTree, nullptr);
}

TEST_F(RunTreesTest, RecordShapesFollowTheBranchLengthParameter) {
    UseTaxa(5);
    numLocalChains = 2;
    ASSERT_EQ(AllocateMcmcTrees(1), NO_ERROR);
    // With 5 taxa a rooted tree has 5 tips, 4 interior nodes and a separate root node, 10 in all.
    // An unrooted tree has 5 tips and 3 interior nodes, 8 in all, because one of its tips serves
    // as the root.
    struct Case {
        int id, isRooted, isCalibrated, nNodes, nIntNodes;
    };
    const Case cases[] = {
        {BRLENS_CLOCK_UNIFORM, 1, 0, 10, 4},
        {BRLENS_CLOCK_COALESCENCE, 1, 0, 10, 4},
        {BRLENS_CLOCK_BIRTHDEATH, 1, 0, 10, 4},
        {BRLENS_CALIBRATED_UNIFORM, 1, 1, 10, 4},
        {BRLENS_CALIBRATED_COALESCENCE, 1, 1, 10, 4},
        {BRLENS_CALIBRATED_BIRTHDEATH, 1, 1, 10, 4},
        {BRLENS_UNIFORM, 0, 0, 8, 3},
        {BRLENS_EXPONENTIAL, 0, 0, 8, 3},
        {BRLENS_PARSIMONY, 0, 0, 8, 3},
        {TOPOLOGY_PARSIMONY_UNIFORM, 0, 0, 8, 3},
        {TOPOLOGY_PARSIMONY_CONSTRAINED, 0, 0, 8, 3},
    };
    int parts[2] = {0, 1};
    for (const Case& c : cases) {
        // The same records are reshaped for each case without a new allocation, so a rooted shape
        // must leave nothing behind when an unrooted one follows it.
        ASSERT_EQ(SetRunTreeShape(0, c.id, 2, parts), NO_ERROR);
        for (int chain = 0; chain < 2; chain++) {
            for (int slot = 0; slot < 2; slot++) {
                Tree* t = GetTreeFromIndex(0, chain, slot);
                EXPECT_EQ(t->isRooted, c.isRooted) << c.id;
                EXPECT_EQ(t->isCalibrated, c.isCalibrated) << c.id;
                EXPECT_EQ(t->nNodes, c.nNodes) << c.id;
                EXPECT_EQ(t->nIntNodes, c.nIntNodes) << c.id;
                EXPECT_EQ(t->nRelParts, 2);
                // This compares addresses: the record refers to the caller's array.
                EXPECT_EQ(t->relParts, parts);
            }
        }
    }
    // Neither of these ids says whether the tree is rooted or calibrated, and both give ERROR.
    EXPECT_EQ(SetRunTreeShape(0, TOPOLOGY_NONCLOCK_UNIFORM, 1, parts), ERROR);
    EXPECT_EQ(SetRunTreeShape(0, SHAPE_UNIFORM, 1, parts), ERROR);

    // One call has to reach the records of both chains. The spare slot is the one looked at, since
    // setting up slot 0 alone would go unnoticed until the first copy. nLocks and nConstraints
    // both come from numActiveConstraints, and the constraint array is shared by pointer.
    ModelParams mp{};
    mp.numActiveConstraints = 3;
    SetRunTreeConstraints(0, &mp);
    for (int chain = 0; chain < 2; chain++) {
        Tree* t = GetTreeFromIndex(0, chain, 1);
        EXPECT_EQ(t->checkConstraints, 1);
        EXPECT_EQ(t->constraints, mp.activeConstraints);
        EXPECT_EQ(t->nLocks, 3);
        EXPECT_EQ(t->nConstraints, 3);
    }
}

TEST_F(RunTreesTest, CopyTreesMakesTheSpareSlotACopy) {
    SetUpRun(7, BRLENS_EXPONENTIAL, 2);
    int seed = 12345;
    ASSERT_EQ(BuildStartTree(Record(1, 0), &seed), NO_ERROR);
    // CopyTrees reads from the slot named by state and writes to the other one, so with state 0
    // the target is slot 1.
    state[1] = 0;
    CopyTrees(1);
    Tree* spare = Record(1, 1);
    EXPECT_EQ(qvtest::WriteNewick(spare, true), qvtest::WriteNewick(Record(1, 0), true));
    for (int i = 0; i < spare->nNodes; i++) {
        // Start trees come with upDateCl set to 1. The copy clears the flags in the source as well
        // as in the target, so a caller that wants everything recalculated has to touch the trees
        // after copying, not before.
        EXPECT_EQ(spare->nodes[i].upDateCl + spare->nodes[i].upDateTi, 0);
        EXPECT_EQ(Record(1, 0)->nodes[i].upDateCl, 0);
        EXPECT_STREQ(spare->nodes[i].label, Record(1, 0)->nodes[i].label);
    }
    qvtest::ExpectConsistentTree(spare);

    // The other chain is untouched; TouchAllTrees marks the current slot.
    EXPECT_EQ(Record(0, 1)->root, nullptr);
    // Moving state to slot 1 makes the copy the current tree. Only its nodes are marked then, and
    // slot 0 keeps the cleared flags from the copy.
    state[1] = 1;
    TouchAllTrees(1);
    for (int i = 0; i < spare->nNodes; i++) EXPECT_EQ(spare->allDownPass[i]->upDateCl, 1);
    EXPECT_EQ(Record(1, 0)->nodes[0].upDateCl, 0);
}

TEST_F(RunTreesTest, UnrootedRandomTreeHangsFromTheOutgroup) {
    // The first, a middle and the last taxon, so both ends of the index range are tried as
    // outgroup.
    for (int outgroup : {0, 3, 7}) {
        SetUpRun(8, BRLENS_UNIFORM);
        localOutGroup = outgroup;
        int seed = 99;
        Tree* t = Record();
        ASSERT_EQ(BuildStartTree(t, &seed), NO_ERROR);
        qvtest::ExpectConsistentTree(t);
        EXPECT_EQ(t->root->index, outgroup);
        EXPECT_EQ(t->root->length, 0.0);
        // Labels count from 1 and indices from 0, so outgroup 3 carries the label t4.
        EXPECT_STREQ(t->root->label, ("t" + std::to_string(outgroup + 1)).c_str());
        for (int i = 0; i < t->nNodes; i++) {
            TreeNode* p = t->allDownPass[i];
            if (p->anc != nullptr) {
                // This is the double 0.1. User trees without lengths get 0.1 in single precision
                // instead, so the two values are not interchangeable in exact comparisons.
                EXPECT_EQ(p->length, 0.1);
            }
            if (p->left == nullptr) {
                EXPECT_STREQ(p->label, ("t" + std::to_string(p->index + 1)).c_str());
            }
            EXPECT_EQ(p->upDateCl, 1);
            EXPECT_EQ(p->lockID, -1);
        }
        for (int i = 0; i < t->nIntNodes; i++) {
            // Interior nodes are numbered in down pass order after the tips: with 8 taxa the six
            // of them get 8 to 13.
            EXPECT_EQ(t->intDownPass[i]->index, 8 + i);
            EXPECT_STREQ(t->intDownPass[i]->label, "no name");
        }
        // The next pass allocates again, which is refused while these trees are held.
        FreeMcmcTrees();
    }
}

TEST_F(RunTreesTest, RootedRandomTreeIsUltrametricWithHeightByLevel) {
    for (int seed0 : {1, 2, 77, 123456}) {
        SetUpRun(9, BRLENS_CLOCK_UNIFORM);
        int seed = seed0;
        Tree* t = Record();
        ASSERT_EQ(BuildStartTree(t, &seed), NO_ERROR);
        qvtest::ExpectConsistentTree(t);
        TreeNode* top = t->root->left;
        // Nine taxa give 18 nodes: tips 0 to 8, interior nodes 9 to 16 and the root node 17. The
        // root node only carries the tree, so its depth and length are 0, and the top node below
        // it has no branch of its own.
        EXPECT_EQ(t->root->index, 17);
        EXPECT_EQ(t->root->length, 0.0);
        EXPECT_EQ(t->root->nodeDepth, 0.0);
        EXPECT_EQ(top->length, 0.0);

        std::map<const TreeNode*, int> level;
        // The root node is last in the down pass and is left out here. Children come before their
        // parents, so both child levels are already in the map when a parent is reached.
        for (int i = 0; i < t->nNodes - 1; i++) {
            TreeNode* p = t->allDownPass[i];
            level[p] = p->left == nullptr ? 0 : std::max(level[p->left], level[p->right]) + 1;
            if (p->left == nullptr) {
                EXPECT_EQ(p->nodeDepth, 0.0);
            }
            // The top node is skipped because its ancestor, the root node, has depth 0 and the
            // difference would be negative.
            if (p != top) {
                EXPECT_DOUBLE_EQ(p->length, p->anc->nodeDepth - p->nodeDepth);
                EXPECT_GT(p->length, 0.0);
            }
        }
        // The height is a product in single precision widened to double, and exact equality holds
        // only if the test computes it the same way. One level gives about 0.0099999998, not the
        // double 0.01.
        EXPECT_EQ(top->nodeDepth, static_cast<double>(static_cast<float>(level[top]) * 0.01f));
        for (int i = 0; i < t->nIntNodes; i++) EXPECT_EQ(t->intDownPass[i]->index, 9 + i);
        FreeMcmcTrees();
    }
}

// Every random and constraint starting tree of a clock analysis, over many
// seeds, keeps its branches at the shortest its kind allows (random
// addition alone leaves branches of 0.000001 and less, on which the
// tree-height multiplier can never act), spans its depths with its lengths,
// and a random tree keeps the height of 0.01 per level.
TEST_F(RunTreesTest, EveryClockStartingTreeKeepsItsShortestBranch) {
    struct Case {
        const char* what;
        int n;
        int paramId;
        // Each inner list is one clade, given by taxon indices that count from 0.
        std::vector<std::vector<int>> constraints;
        bool datedTip;  // taxon 1 has a fixed age of 2.0
        // Lower bound for the shortest branch found over all seeds of the case.
        double shortest;
    };
    const Case cases[] = {
        {"random", 5, BRLENS_CLOCK_UNIFORM, {}, false, 0.001},
        {"random, 12 taxa", 12, BRLENS_CLOCK_BIRTHDEATH, {}, false, 0.001},
        {"random, 40 taxa", 40, BRLENS_CLOCK_COALESCENCE, {}, false, 0.001},
        {"random, calibrated", 12, BRLENS_CALIBRATED_UNIFORM, {}, true, 0.001},
        {"constraint", 12, BRLENS_CLOCK_UNIFORM, {{0, 1, 2}, {5, 6}}, false, 0.1},
        {"constraint, calibrated", 12, BRLENS_CALIBRATED_UNIFORM, {{0, 1, 2}, {5, 6}}, true, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpRun(c.n, c.paramId);
        for (const auto& clade : c.constraints) AddConstraint(clade);
        // The constraints have to be known before they are put on the record, and only the record
        // of chain 0 in slot 0 is built here.
        if (!c.constraints.empty()) EnforceOn(Record());
        // The list holds pointers into taxa_, so the fixed age set below is seen through it. It is
        // declared before the scoped replacement and hence destroyed after it.
        std::vector<Calibration*> local;
        for (auto& taxon : taxa_) local.push_back(&taxon.calibration);
        if (c.datedTip) {
            taxa_[0].calibration.prior = CAL_FIXED;
            taxa_[0].calibration.age = 2.0;
        }
        qvtest::ScopedValue<Calibration**> calibrations(localTaxonCalibration, local.data());
        double shortest = 1e300;
        for (int seed0 = 1; seed0 <= 500; seed0++) {
            // The build advances the seed it is given, so it gets a copy and the loop counter
            // stays intact.
            int seed = seed0;
            Tree* t = Record();
            ASSERT_EQ(BuildStartTree(t, &seed), NO_ERROR) << seed0;
            shortest = std::min(shortest, qvtest::ShortestClockBranch(t));
            std::map<const TreeNode*, int> level;
            for (int i = 0; i < t->nNodes - 1; i++) {
                const TreeNode* p = t->allDownPass[i];
                level[p] = p->left == nullptr ? 0 : std::max(level[p->left], level[p->right]) + 1;
                // The top node has the root node as its ancestor, and the root node has none; this
                // test leaves out exactly the top node.
                if (p->anc->anc != nullptr) {
                    ASSERT_NEAR(p->length, p->anc->nodeDepth - p->nodeDepth, 1e-12);
                }
            }
            const TreeNode* top = t->root->left;
            // The height of 0.01 per level is checked only for trees without constraints and
            // without a dated tip.
            if (c.constraints.empty() && !c.datedTip) {
                ASSERT_EQ(top->nodeDepth, static_cast<double>(static_cast<float>(level[top]) * 0.01f)) << seed0;
            }
        }
        // The relative slack of 1e-9 absorbs rounding: a bound of 0.001 accepts 0.000999999999.
        EXPECT_GE(shortest, c.shortest * (1.0 - 1e-9));
        FreeMcmcTrees();
    }
}

TEST_F(RunTreesTest, SameSeedSameTreeAndTheSeedAdvances) {
    SetUpRun(10, BRLENS_EXPONENTIAL, 2);
    int seedA = 4242;
    int seedB = 4242;
    ASSERT_EQ(BuildStartTree(Record(0), &seedA), NO_ERROR);
    ASSERT_EQ(BuildStartTree(Record(1), &seedB), NO_ERROR);
    EXPECT_EQ(seedA, seedB);
    EXPECT_NE(seedA, 4242);
    EXPECT_EQ(qvtest::WriteNewick(Record(0), true), qvtest::WriteNewick(Record(1), true));
    // Chains that share one advancing seed start from different trees.
    ASSERT_EQ(BuildStartTree(Record(1), &seedB), NO_ERROR);
    // Splits compare the topology alone, so this cannot pass merely because of different lengths
    // or node numbers.
    EXPECT_NE(qvtest::Splits(Record(0)), qvtest::Splits(Record(1)));
}

TEST_F(RunTreesTest, DegenerateSeedStillGivesATree) {
    SetUpRun(6, BRLENS_EXPONENTIAL);
    int seed = 0;  // yields 1.0 for ever
    // A draw of 1.0 is the upper edge of a random choice: multiplied by k choices and truncated it
    // gives k, one past the last index. The build must still pick a valid place for each taxon.
    ASSERT_EQ(BuildStartTree(Record(), &seed), NO_ERROR);
    qvtest::ExpectConsistentTree(Record());
}

// Random starting topologies are uniform: counts of the 15 topologies of 5
// unrooted taxa (or of 4 rooted taxa) over many trees drawn from one seed.
class StartTopologies : public RunTreesTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

// Both parameter sets give 15 topologies, 1 * 3 * 5, and so can share one chi-square limit: five
// unrooted taxa have as many trees as four rooted ones.
TEST_P(StartTopologies, AreUniform) {
    const auto [n, paramId] = GetParam();
    SetUpRun(n, paramId);
    const int draws = 6000;
    // The seed lives outside the loop, so each tree continues the random sequence of the one
    // before.
    int seed = 20240607;
    std::map<std::set<std::vector<int>>, int> counts;
    for (int k = 0; k < draws; k++) {
        ASSERT_EQ(BuildStartTree(Record(), &seed), NO_ERROR);
        counts[qvtest::Splits(Record())]++;
    }
    // The sum below runs only over topologies that were drawn. One that never came up would add
    // nothing to it, so their number is checked first.
    ASSERT_EQ(counts.size(), 15u);
    // 6000 draws give 400 expected per topology. A count of 440 would add 40 * 40 / 400 = 4 to the
    // sum.
    const double expected = draws / 15.0;
    double chi2 = 0.0;
    for (const auto& [topology, count] : counts) chi2 += (count - expected) * (count - expected) / expected;
    EXPECT_LT(chi2, 36.12) << "chi-square with 14 degrees of freedom, p = 0.001";
}

INSTANTIATE_TEST_SUITE_P(UnrootedAndRooted, StartTopologies,
                         ::testing::Values(std::make_pair(5, BRLENS_EXPONENTIAL),
                                           std::make_pair(4, BRLENS_CLOCK_UNIFORM)));

TEST_F(RunTreesTest, RefusesWhatItCannotBuild) {
    SetUpRun(5, BRLENS_UNIFORM);
    int seed = 1;
    // No user tree is defined in this test, so asking for one has to end in ERROR.
    chainParams.startingTree = "User";
    std::string out = qvtest::Captured([&] { EXPECT_EQ(BuildStartTree(Record(), &seed), ERROR); });
    EXPECT_EQ(out, "   A user tree has not been defined to start chain\n");
    FreeMcmcTrees();

    SetUpRun(2, BRLENS_UNIFORM);
    // chainParams keeps the value set above across SetUpRun, so it is put back before the case of
    // too few taxa.
    chainParams.startingTree = "Random";
    out = qvtest::Captured([&] { EXPECT_EQ(BuildStartTree(Record(), &seed), ERROR); });
    EXPECT_EQ(out, "   Cannot build a starting tree of 2 taxa\n");
}

// Three taxa are the fewest for an unrooted tree, with a single interior node. A rooted tree can
// do with two, whose top node stands one level up, at 0.01 in single precision.
TEST_F(RunTreesTest, SmallestTreesOfBothKinds) {
    SetUpRun(3, BRLENS_UNIFORM);
    int seed = 5;
    ASSERT_EQ(BuildStartTree(Record(), &seed), NO_ERROR);
    qvtest::ExpectConsistentTree(Record());
    FreeMcmcTrees();

    SetUpRun(2, BRLENS_CLOCK_UNIFORM);
    ASSERT_EQ(BuildStartTree(Record(), &seed), NO_ERROR);
    qvtest::ExpectConsistentTree(Record());
    EXPECT_EQ(Record()->root->left->nodeDepth, static_cast<double>(0.01f));
}

}  // namespace
}  // namespace qv
