// Starting trees from the user tree, on user trees built by hand: re-rooting,
// pruning, constraints, perturbations, branch lengths and refusals.
#include "include/param_ids.h"
#include "model/model.h"
#include "run/chain_params.h"
#include "tree/constraint_tree.h"
#include "tree/run_trees.h"
#include "tree/starting_tree.h"
#include "tree/user_start_tree.h"

#include "support/user_tree_support.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace qv {
namespace {

using PathMap = std::map<std::pair<std::string, std::string>, double>;

// Adds deleted taxa to the run setup, so that indices among all taxa and among the local ones
// differ, and keeps to slot 0 of the records throughout.
class UserStartTreeTest : public qvtest::RunTaxaTest {
protected:
    // n taxa, the outgroup and the deleted taxa (among all taxa), and the
    // records of one tree of numChains chains.
    void SetUpRun(int n, int outgroup, const std::vector<int>& deleted, int paramId, int numChains = 1) {
        UseTaxa(n, 0);
        for (int t : deleted) taxa_[static_cast<std::size_t>(t)].isDeleted = 1;
        // Reduced before the allocation and the shape call, so that the records are set up for the
        // taxa that remain.
        numLocalTaxa = n - static_cast<int>(deleted.size());
        outGroupNum = outgroup;
        // The local number of the outgroup drops by one for each deleted taxon before it: outgroup
        // 5 with taxa 0 and 3 deleted becomes 3. A deleted outgroup is not counted itself, since
        // only smaller indices are.
        localOutGroup = outgroup - static_cast<int>(std::count_if(deleted.begin(), deleted.end(),
                                                                  [&](int t) { return t < outgroup; }));
        numLocalChains = numChains;
        ASSERT_EQ(AllocateMcmcTrees(1), NO_ERROR);
        ASSERT_EQ(SetRunTreeShape(0, paramId, 1, relParts_), NO_ERROR);
        for (int c = 0; c < numChains; c++) state[c] = 0;
    }

    // Enforces constraints on the given taxa (among the local ones) on
    // every record and in the model record of the division.
    void Constrain(const std::vector<std::vector<int>>& constraints) {
        // Needs the records, so it is called after SetUpRun. The enforced flags go to the model
        // record as well as to the trees.
        for (const auto& members : constraints) AddConstraint(members);
        std::copy(std::begin(enforced_), std::end(enforced_), modelParams[0].activeConstraints);
        for (int c = 0; c < numLocalChains; c++) EnforceOn(Record(c));
    }

    Tree* Record(int chain = 0) { return GetTreeFromIndex(0, chain, 0); }

    // brlensDef is 1 if the lengths of the user tree are to be used and 0 if the starting tree
    // gets lengths of its own. user may be null, which the build has to refuse.
    int Build(Tree* user, int brlensDef, int nPerts, int* seed, int chain = 0) {
        return BuildUserStartTree(Record(chain), UserStartTree{user, brlensDef}, nPerts, seed);
    }

    // The label t4 stands for taxon index 3, so the leading letter is dropped and 1 subtracted.
    bool IsDeleted(const std::string& label) const {
        return taxa_[static_cast<std::size_t>(std::stoi(label.substr(1)) - 1)].isDeleted != 0;
    }

    // The distance between two tips does not depend on where the tree is rooted, nor on the
    // pruning of other tips, provided that merged branches add up their lengths. This makes the
    // distances of the untouched user tree the expected values for the finished one.
    PathMap KeptPathLengths(Tree* t) const {
        PathMap kept;
        for (const auto& [pair, length] : qvtest::PathLengths(t))
            if (!IsDeleted(pair.first) && !IsDeleted(pair.second)) kept[pair] = length;
        return kept;
    }

    // The root is part of the sum but carries length 0 in an unrooted tree, so it adds nothing.
    static double TreeLength(const Tree* t) {
        double sum = 0.0;
        for (int i = 0; i < t->nNodes; i++) sum += t->allDownPass[i]->length;
        return sum;
    }

    void TearDown() override {
        // The trees go before the base fixture takes down the taxa. Several tests have already
        // freed theirs by then, so this call may find nothing to free.
        FreeMcmcTrees();
        RunTaxaTest::TearDown();
    }

    // The records point to this array, so it has to live as long as they do.
    int relParts_[1] = {0};
};

// All lengths are sums of a few powers of two, so distances along any path are exact in double
// precision.
const char* kEightUnrooted = "(((1:1,2:2):0.5,(3:3,(4:4,5:5):0.25):0.75):0.125,(6:6,7:7):1.5,8:8)";
// The same tree with a root on the branch between the two halves. Derooting has to join the two
// branches at the top into one of 0.125 + 2 = 2.125.
const char* kEightRooted = "(((1:1,2:2):0.5,(3:3,(4:4,5:5):0.25):0.75):0.125,((6:6,7:7):1.5,8:8):2)";

TEST_F(UserStartTreeTest, EveryChainStartsFromTheUserTreeHeldAtTheOutgroup) {
    struct Case {
        const char* what;
        const char* text;
        int outgroup;
        std::vector<int> deleted;
    };
    // Outgroup and deleted taxa are numbered among all eight taxa. In the fourth case two taxa
    // before the outgroup go, which moves its local number from 5 to 3.
    const Case cases[] = {
        {"root tip is the outgroup", kEightUnrooted, 7, {}},
        {"re-rooted at the outgroup", kEightUnrooted, 2, {}},
        {"rooted tree derooted", kEightRooted, 4, {}},
        {"taxa deleted before the outgroup", kEightUnrooted, 5, {0, 3}},
        {"rooted, taxa deleted", kEightRooted, 6, {1, 2, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpRun(8, c.outgroup, c.deleted, BRLENS_EXPONENTIAL, 3);
        qvtest::TreePtr user = qvtest::UserTreeOf(c.text, 8);
        // The text before the builds is kept to show that re-rooting and pruning work on a copy.
        const std::string userBefore = qvtest::WriteNewick(user.get(), true);
        const PathMap expected = KeptPathLengths(user.get());
        int seed = 77;
        for (int chain = 0; chain < 3; chain++) {
            ASSERT_EQ(Build(user.get(), 1, 0, &seed, chain), NO_ERROR);
            Tree* t = Record(chain);
            qvtest::ExpectConsistentTree(t);
            EXPECT_EQ(t->root->index, localOutGroup);
            // The index is the local one, while the label still counts among all taxa, so the two
            // no longer match once a taxon before the outgroup is deleted.
            EXPECT_EQ(t->root->label, "t" + std::to_string(c.outgroup + 1));
            const PathMap paths = qvtest::PathLengths(t);
            // Equal numbers of pairs, together with the lookup of each expected pair, rule out
            // both lost and surplus taxa.
            ASSERT_EQ(paths.size(), expected.size());
            for (const auto& [pair, length] : expected) EXPECT_DOUBLE_EQ(paths.at(pair), length);
            EXPECT_EQ(qvtest::WriteNewick(t, true), qvtest::WriteNewick(Record(0), true));
        }
        EXPECT_EQ(seed, 77) << "no perturbation, no draw";
        EXPECT_EQ(qvtest::WriteNewick(user.get(), true), userBefore) << "the user tree stays as it is";
        FreeMcmcTrees();
    }
}

TEST_F(UserStartTreeTest, BranchLengthsOfTheUnrootedStartingTree) {
    SetUpRun(6, 5, {}, BRLENS_UNIFORM);
    int seed = 1;
    // Without lengths: every branch 0.1 in single precision.
    qvtest::TreePtr bare = qvtest::UserTreeOf("((1,2),(3,(4,5)),6)", 6);
    ASSERT_EQ(Build(bare.get(), 0, 0, &seed), NO_ERROR);
    for (int i = 0; i < Record()->nNodes; i++) {
        const TreeNode* p = Record()->allDownPass[i];
        // 0.1 rounded to single precision and widened again, compared exactly. The root tip has no
        // branch and keeps 0.
        EXPECT_EQ(p->length, p->anc == nullptr ? 0.0 : 0.10000000149011612);
    }
    // With lengths: kept, except that those below the smallest branch length
    // (a typed 0 too) are raised to it.
    qvtest::TreePtr given = qvtest::UserTreeOf("((1:0,2:0.25):1e-9,(3:0.5,(4:0.75,5:2e-6):0.125):0.0625,6:3)", 6);
    // The same record is built a second time, over the tree from the first build.
    ASSERT_EQ(Build(given.get(), 1, 0, &seed), NO_ERROR);
    // Six unrooted taxa have nine branches, each named by the tips on its far side from taxon 1.
    // The branch of taxon 1 itself is thus the split of the other five, and the one above its
    // cherry is the split {2, 3, 4, 5}.
    const std::map<std::vector<int>, double> lengths = qvtest::SplitLengths(Record());
    // Splits by the side without taxon 1.
    const std::map<std::vector<int>, double> expected = {
        {{1, 2, 3, 4, 5}, MIN_BRLEN}, {{1}, 0.25},         {{2}, 0.5},      {{3}, 0.75}, {{4}, 2e-6}, {{5}, 3.0},
        {{2, 3, 4, 5}, MIN_BRLEN},    {{2, 3, 4}, 0.0625}, {{3, 4}, 0.125},
    };
    EXPECT_EQ(lengths, expected);
}

TEST_F(UserStartTreeTest, ConstraintCladesOfTheUserTreeAreLocked) {
    SetUpRun(6, 5, {}, BRLENS_EXPONENTIAL);
    Constrain({{2, 3, 4}});
    qvtest::TreePtr user = qvtest::UserTreeOf("((1,2),(3,(4,5)),6)", 6);
    int seed = 3;
    ASSERT_EQ(Build(user.get(), 0, 0, &seed), NO_ERROR);
    EXPECT_EQ(CheckConstraints(Record()), 0);
    // Taxon 3 hangs directly on the node of the constrained clade (3,(4,5)), so its ancestor is
    // the node to be locked.
    const TreeNode* clade = qvtest::NodeWithIndex(Record(), 2)->anc;
    EXPECT_EQ(clade->isLocked, 1);
    // lockID is the index of the constraint, and 0 is a valid one.
    EXPECT_EQ(clade->lockID, 0);
}

TEST_F(UserStartTreeTest, TipsOfCalibratedTaxaAreDatedInACalibratedTree) {
    SetUpRun(6, 5, {1}, BRLENS_CALIBRATED_UNIFORM);
    taxa_[3].calibration.prior = CAL_FIXED;
    taxa_[3].calibration.age = 2.0;
    // Local calibrations are indexed by local taxon. With taxon index 1 deleted, taxa_[3] becomes
    // entry 2, and a list that kept the deleted taxon would date the wrong tip.
    std::vector<Calibration*> local;
    for (int t = 0; t < 6; t++)
        if (taxa_[static_cast<std::size_t>(t)].isDeleted == 0)
            local.push_back(&taxa_[static_cast<std::size_t>(t)].calibration);
    qvtest::ScopedValue<Calibration**> calibrations(localTaxonCalibration, local.data());
    qvtest::TreePtr user = qvtest::UserTreeOf("((1,2),((3,(4,5)),6))", 6);
    int seed = 1;
    // Without user lengths the tree gets the lengths of its calibrated ages.
    const std::string out = qvtest::Captured([&] { EXPECT_EQ(Build(user.get(), 0, 0, &seed), NO_ERROR); });
    EXPECT_EQ(out, "");
    EXPECT_DOUBLE_EQ(Record()->clockRate, 0.5);
    for (int i = 0; i < Record()->nNodes; i++) {
        const TreeNode* p = Record()->allDownPass[i];
        // Only the tip with local index 2 may be dated; no other node may carry a calibration.
        const bool dated = p->left == nullptr && p->index == 2;
        EXPECT_EQ(p->isDated, dated ? 1 : 0) << p->index;
        EXPECT_EQ(p->calibration, dated ? &taxa_[3].calibration : nullptr) << p->index;
        if (dated) {
            // Depths are ages times the clock rate. The age of 2.0 at a rate of 0.5 puts the tip
            // at depth 1.0.
            EXPECT_DOUBLE_EQ(p->nodeDepth / Record()->clockRate, 2.0);
        }
    }
}

TEST_F(UserStartTreeTest, RefusalsPrintTheirLinesAndFreeTheCopy) {
    struct Case {
        const char* what;
        int numTaxa;
        const char* text;  // null: no user tree
        int paramId;
        int outgroup;
        std::vector<int> deleted;
        // Taxa of the constraints are numbered among the local ones, unlike those in deleted.
        std::vector<std::vector<int>> constraints;
        int nPerts;
        const char* out;
    };
    // The expected texts list the messages from the innermost step outwards. An outgroup that is
    // not in the tree is reported when the root is moved, but it is the pruning after it that ends
    // the build. In the last case pruning taxa 5 and 6 leaves ((1,2),3,4), the tree of the case
    // before.
    const Case cases[] = {
        {"no user tree",
         6,
         nullptr,
         BRLENS_EXPONENTIAL,
         5,
         {},
         {},
         0,
         "   A user tree has not been defined to start chain\n"},
        {"unrooted tree, rooted analysis",
         6,
         "((1,2),(3,(4,5)),6)",
         BRLENS_CLOCK_UNIFORM,
         5,
         {},
         {},
         0,
         "   User tree is unrooted but this analysis requires a rooted starting tree\n"},
        {"outgroup not in the tree",
         6,
         "((1,2),(3,4),5)",
         BRLENS_EXPONENTIAL,
         5,
         {},
         {},
         0,
         "   Problem moving calculation root\n   Tree to be pruned does not include all taxa\n"
         "   Error in pruning user tree\n"},
        {"rooted, outgroup not in the tree",
         6,
         "((1,2),((3,4),5))",
         BRLENS_EXPONENTIAL,
         5,
         {},
         {},
         0,
         "   Problem derooting tree\n   Problem moving calculation root\n"
         "   Tree to be pruned does not include all taxa\n   Error in pruning user tree\n"},
        {"a taxon missing",
         6,
         "((1,2),(3,5),6)",
         BRLENS_EXPONENTIAL,
         5,
         {},
         {},
         0,
         "   Tree to be pruned does not include all taxa\n   Error in pruning user tree\n"},
        {"outgroup deleted",
         6,
         "((1,2),(3,(4,5)),6)",
         BRLENS_EXPONENTIAL,
         5,
         {5},
         {},
         0,
         "   Root cannot be pruned away\n   Error in pruning user tree\n"},
        {"two taxa left",
         6,
         "((1,2),(3,(4,5)),6)",
         BRLENS_EXPONENTIAL,
         5,
         {0, 1, 2, 3},
         {},
         0,
         "   Pruned tree has less than three taxa in it\n   Error in pruning user tree\n"},
        {"constraint broken",
         6,
         "((1,3),(2,(4,5)),6)",
         BRLENS_EXPONENTIAL,
         5,
         {},
         {{0, 1}},
         0,
         "   Tree breaks defined constraint with index 0\n"
         "   User tree cannot be used as starting tree because it does not fulfil constraints\n"},
        // The one interior node that could be perturbed is locked, while
        // fewer nodes are locked than there are interior nodes.
        {"every node locked",
         4,
         "((1,2),3,4)",
         BRLENS_EXPONENTIAL,
         3,
         {},
         {{0, 1}},
         1,
         "   User tree cannot be perturbed because all nodes are locked\n"},
        {"every node locked after pruning",
         6,
         "(((1,2),(3,5)),6,4)",
         BRLENS_EXPONENTIAL,
         3,
         {4, 5},
         {{0, 1}},
         5,
         "   User tree cannot be perturbed because all nodes are locked\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpRun(c.numTaxa, c.outgroup, c.deleted, c.paramId);
        if (!c.constraints.empty()) Constrain(c.constraints);
        // A null text gives a null tree pointer, the state in which no user tree is defined.
        qvtest::TreePtr user = c.text == nullptr ? nullptr : qvtest::UserTreeOf(c.text, c.numTaxa);
        int seed = 5;
        // Lengths play no part in these refusals, so brlensDef is 0 throughout. The full output is
        // compared, so an extra line fails as well as one that is left out.
        const std::string out = qvtest::Captured([&] { EXPECT_EQ(Build(user.get(), 0, c.nPerts, &seed), ERROR); });
        EXPECT_EQ(out, c.out);
        FreeMcmcTrees();
    }
}

TEST_F(UserStartTreeTest, PerturbationsAreReproducibleFromTheSeedAndKeepTheLocks) {
    SetUpRun(8, 7, {}, BRLENS_EXPONENTIAL, 3);
    // The constraint is the clade (3,(4,5)) of the user tree. Its inner branches may be
    // rearranged, but the clade may not be broken up.
    Constrain({{2, 3, 4}});
    qvtest::TreePtr user = qvtest::UserTreeOf(kEightUnrooted, 8);
    const std::set<std::vector<int>> userSplits = qvtest::Splits(user.get());
    int seedA = 2024;
    int seedB = 2024;
    // Chains 0 and 1 start from equal seeds and must agree to the last digit of the lengths; equal
    // seeds afterwards show that both drew equally often.
    ASSERT_EQ(Build(user.get(), 1, 4, &seedA, 0), NO_ERROR);
    ASSERT_EQ(Build(user.get(), 1, 4, &seedB, 1), NO_ERROR);
    EXPECT_EQ(seedA, seedB);
    EXPECT_NE(seedA, 2024);
    EXPECT_EQ(qvtest::WriteNewick(Record(0), true), qvtest::WriteNewick(Record(1), true));
    // A chain that goes on with the advanced seed starts elsewhere.
    ASSERT_EQ(Build(user.get(), 1, 4, &seedB, 2), NO_ERROR);
    EXPECT_NE(qvtest::WriteNewick(Record(2), true), qvtest::WriteNewick(Record(0), true));

    for (int chain = 0; chain < 3; chain++) {
        Tree* t = Record(chain);
        qvtest::ExpectConsistentTree(t);
        EXPECT_EQ(CheckConstraints(t), 0);
        // Each redraw keeps the total of its five branches, but for lengths
        // raised to the smallest branch length.
        EXPECT_NEAR(TreeLength(t), TreeLength(user.get()), 1e-4);
        for (int i = 0; i < t->nNodes; i++)
            if (t->allDownPass[i]->anc != nullptr) {
                // The root tip is left out because its length is 0 by rule.
                EXPECT_GE(t->allDownPass[i]->length, MIN_BRLEN);
            }
    }
    // One perturbation always changes the topology.
    int seed = 9;
    // A single perturbation is used because several in a row may lead back to the topology of the
    // user tree.
    ASSERT_EQ(Build(user.get(), 1, 1, &seed, 0), NO_ERROR);
    EXPECT_NE(qvtest::Splits(Record(0)), userSplits);
}

// The nontrivial splits of a tree (the side without taxon 0).
std::set<std::vector<int>> InnerSplits(Tree* t) {
    // Splits with a single tip on one side are in every tree and say nothing about the topology.
    // With 5 taxa the sizes 2 and 3 stay, while {3} and {1, 2, 3, 4} are dropped.
    std::set<std::vector<int>> inner;
    const int n = qvtest::NumTips(t);
    for (const auto& s : qvtest::Splits(t))
        if (s.size() >= 2 && static_cast<int>(s.size()) <= n - 2) inner.insert(s);
    return inner;
}

TEST_F(UserStartTreeTest, OnePerturbationReachesEveryNeighbourAcrossAnInnerBranch) {
    SetUpRun(5, 2, {}, BRLENS_EXPONENTIAL);
    qvtest::TreePtr user = qvtest::UserTreeOf("((1:0.1,2:0.2):0.3,(4:0.4,5:0.5):0.6,3:0.7)", 5);
    // The user tree has the inner splits {2, 3, 4} and {3, 4}. An exchange across one inner branch
    // replaces its split in one of two ways and keeps the other: the first two sets replace {2, 3,
    // 4}, the last two {3, 4}.
    const std::set<std::set<std::vector<int>>> neighbours = {
        {{1, 3, 4}, {3, 4}},
        {{1, 2}, {3, 4}},
        {{2, 3, 4}, {2, 4}},
        {{2, 3, 4}, {2, 3}},
    };
    std::set<std::set<std::vector<int>>> reached;
    for (int s = 1; s <= 200; s++) {
        // The seeds are spread out by a factor, since consecutive small seeds may give similar
        // first draws. The largest, 200 * 7919 = 1583800, fits an int easily.
        int seed = s * 7919;
        ASSERT_EQ(Build(user.get(), 1, 1, &seed), NO_ERROR);
        qvtest::ExpectConsistentTree(Record());
        reached.insert(InnerSplits(Record()));
    }
    // Equality of the sets means that all four neighbours turn up within 200 seeds and that no
    // other topology does, not even the user tree itself.
    EXPECT_EQ(reached, neighbours);
}

TEST_F(UserStartTreeTest, ATreeWithoutLengthsIsPerturbedWithoutZeroParameters) {
    SetUpRun(8, 7, {}, BRLENS_EXPONENTIAL);
    qvtest::TreePtr user = qvtest::UserTreeOf("(((1,2),(3,(4,5))),(6,7),8)", 8);
    for (int s = 1; s <= 20; s++) {
        int seed = s;
        // Six perturbations of a tree without lengths have to pass without a message, so the
        // redraws must not be handed zero lengths.
        const std::string out = qvtest::Captured([&] { EXPECT_EQ(Build(user.get(), 0, 6, &seed), NO_ERROR); });
        EXPECT_EQ(out, "");
        for (int i = 0; i < Record()->nNodes; i++) {
            const TreeNode* p = Record()->allDownPass[i];
            // The perturbations leave no trace in the lengths: all branches are 0.1 in single
            // precision, as without them.
            EXPECT_EQ(p->length, p->anc == nullptr ? 0.0 : 0.10000000149011612);
        }
    }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// A rooted user tree in a clock analysis keeps lengths that pass the clock
// test, with depths derived from them; other lengths, or none, are replaced
// by the lengths of the node levels.
TEST_F(UserStartTreeTest, RootedUserTreesGetClockDepths) {
    struct Case {
        const char* what;
        const char* text;
        int brlensDef;
        // True if the lengths of the text are to survive the build, which also decides on the
        // message and the depth of the top node.
        bool kept;
    };
    // In the first text all tips are 3 below the top, 1 + 2 on one side and 2.5 + 0.5 on the
    // other. In the second taxon 2 is at 1.5 + 2 = 3.5, so the lengths fail the clock test.
    const Case cases[] = {
        {"clock lengths", "((1:1,2:1):2,(3:2.5,4:2.5):0.5)", 1, true},
        {"lengths off the clock", "((1:1,2:1.5):2,(3:2.5,4:2.5):0.5)", 1, false},
        {"no lengths", "((1,2),(3,4))", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpRun(4, 3, {}, BRLENS_CLOCK_UNIFORM);
        qvtest::TreePtr user = qvtest::UserTreeOf(c.text, 4);
        int seed = 1;
        const std::string out =
            qvtest::Captured([&] { EXPECT_EQ(Build(user.get(), c.brlensDef, 0, &seed), NO_ERROR); });
        Tree* t = Record();
        EXPECT_EQ(out, c.kept ? "" : "   Initializing branch lengths of clock-constrained tree\n");
        // Kept lengths give the depth of 3. Lengths by level are scaled so that the top of this
        // small tree comes to 1.
        EXPECT_DOUBLE_EQ(t->root->left->nodeDepth, c.kept ? 3.0 : 1.0);
        for (int i = 0; i < t->nNodes; i++) {
            const TreeNode* p = t->allDownPass[i];
            if (p->left == nullptr && p->anc != nullptr) {
                EXPECT_EQ(p->nodeDepth, 0.0);
            }
            // The root node and the top node below it are skipped, as the difference of depths
            // says nothing about their lengths.
            if (p->anc != nullptr && p->anc->anc != nullptr) {
                EXPECT_NEAR(p->length, p->anc->nodeDepth - p->nodeDepth, 1e-12);
            }
        }
        if (c.kept) {
            EXPECT_DOUBLE_EQ(qvtest::NodeWithIndex(t, 0)->length, 1.0);
        }
        FreeMcmcTrees();
    }
}

// A calibrated user tree whose lengths fit its calibrations keeps them and
// takes the clock rate they imply; one that does not gets calibrated lengths.
TEST_F(UserStartTreeTest, CalibratedUserTreesKeepFittingLengths) {
    struct Case {
        const char* what;
        double age;  // of taxon 1, which stands 1 above the other tips
        bool kept;
    };
    // From the top, taxon 1 is at 1 + 1 = 2 and the other tips at 3, so taxon 1 stands at depth 1.
    // An age of 2 then gives the rate 1 / 2 = 0.5. An age of 0 would need depth 0, which no rate
    // can bring about.
    for (const Case& c : {Case{"fits", 2.0, true}, Case{"fixed age of zero", 0.0, false}}) {
        SCOPED_TRACE(c.what);
        SetUpRun(4, 3, {}, BRLENS_CALIBRATED_UNIFORM);
        taxa_[0].calibration.prior = CAL_FIXED;
        taxa_[0].calibration.age = c.age;
        std::vector<Calibration*> local;
        for (auto& taxon : taxa_) local.push_back(&taxon.calibration);
        qvtest::ScopedValue<Calibration**> calibrations(localTaxonCalibration, local.data());
        qvtest::TreePtr user = qvtest::UserTreeOf("((1:1,2:2):1,(3:2.5,4:2.5):0.5)", 4);
        int seed = 1;
        std::string out = qvtest::Captured([&] { EXPECT_EQ(Build(user.get(), 1, 0, &seed), NO_ERROR); });
        Tree* t = Record();
        const TreeNode* tip = qvtest::NodeWithIndex(t, 0);
        // The tip is dated in both cases; a failed fit replaces the lengths, not the calibration.
        EXPECT_EQ(tip->isDated, 1);
        if (c.kept) {
            EXPECT_EQ(out, "");
            EXPECT_DOUBLE_EQ(t->clockRate, 0.5);
            EXPECT_DOUBLE_EQ(tip->length, 1.0);
            EXPECT_DOUBLE_EQ(tip->nodeDepth / t->clockRate, 2.0);
        } else {
            EXPECT_EQ(out, "   Branch lengths do not satisfy the calibration(s)\n");
            // With calibrated lengths the tip is moved down to the depth its age of 0 calls for.
            EXPECT_DOUBLE_EQ(tip->nodeDepth, 0.0);
        }
        FreeMcmcTrees();
    }
}

// When every tip is dated, the ages IsCalibratedClockSatisfied derives are
// raised to the calibrations' minimum; the depths follow them, so that every
// fixed age is the depth over the clock rate and the lengths stay.
TEST_F(UserStartTreeTest, CalibratedUserTreeDepthsAgreeWithRaisedAges) {
    SetUpRun(4, 3, {}, BRLENS_CALIBRATED_UNIFORM);
    // Taxon 1 is 2 older than the others and stands 1 above them in the tree, so the rate is 1 / 2
    // = 0.5. No tip has age 0, so the lowest tips lie at depth 1 * 0.5 = 0.5 and taxon 1 at 3 *
    // 0.5 = 1.5.
    const double ages[] = {3.0, 1.0, 1.0, 1.0};
    for (int i = 0; i < 4; i++) {
        taxa_[static_cast<std::size_t>(i)].calibration.prior = CAL_FIXED;
        taxa_[static_cast<std::size_t>(i)].calibration.age = ages[i];
    }
    std::vector<Calibration*> local;
    for (auto& taxon : taxa_) local.push_back(&taxon.calibration);
    qvtest::ScopedValue<Calibration**> calibrations(localTaxonCalibration, local.data());
    qvtest::TreePtr user = qvtest::UserTreeOf("((1:1,2:2):1,(3:2.5,4:2.5):0.5)", 4);
    int seed = 1;
    const std::string out = qvtest::Captured([&] { EXPECT_EQ(Build(user.get(), 1, 0, &seed), NO_ERROR); });
    EXPECT_EQ(out, "");
    Tree* t = Record();
    EXPECT_DOUBLE_EQ(t->clockRate, 0.5);
    for (int i = 0; i < 4; i++) {
        const TreeNode* tip = qvtest::NodeWithIndex(t, i);
        EXPECT_DOUBLE_EQ(tip->age, ages[i]) << i;
        EXPECT_DOUBLE_EQ(tip->nodeDepth / t->clockRate, ages[i]) << i;
    }
    // The top node is 3 above the lowest tips, which are at 0.5 themselves.
    EXPECT_DOUBLE_EQ(t->root->left->nodeDepth, 3.5);
    for (int i = 0; i < t->nNodes; i++) {
        const TreeNode* p = t->allDownPass[i];
        if (p->anc != nullptr && p->anc->anc != nullptr) {
            EXPECT_NEAR(p->length, p->anc->nodeDepth - p->nodeDepth, 1e-12);
        }
    }
    // Raising the tree as a whole shifts the depths but must not alter a branch.
    EXPECT_DOUBLE_EQ(qvtest::NodeWithIndex(t, 0)->length, 1.0);
    FreeMcmcTrees();
}

// A rooted user tree starts with no branch shorter than 0.001, whether its
// lengths are the user's (a typed 0 or a length below 0.000001 would keep
// the tree-height multiplier from ever acting), by level (a caterpillar of
// more than 1001 taxa has levels closer than that) or by age; user lengths
// that cannot be lengthened within their calibrations give way to
// calibrated ones.
TEST_F(UserStartTreeTest, RootedUserTreesStartWithoutBranchesShorterThanTheMinimum) {
    std::string caterpillar = "(1,2)";
    // Wraps the tree so far with one more taxon per step, giving 1199 nested interior nodes for
    // 1200 taxa.
    for (int k = 3; k <= 1200; k++) caterpillar = "(" + caterpillar + "," + std::to_string(k) + ")";
    struct Case {
        const char* what;
        int n;
        std::string text;
        int brlensDef;
        int paramId;
        bool fixedCherry;  // constraint on taxa 3 and 4, fixed at age 0.000002
        const char* out;
        // Shows how the tree was lengthened and not just that its branches are long enough.
        double top;  // depth of the top node after
    };
    // Levels of the caterpillar would be 1 / 1199 apart if the top stood at 1, less than 0.001; at
    // 0.001 per level the top comes to 1.199. In the third case the cherry of taxa 3 and 4 stays
    // at 2.999998 and its branch grows to 0.001, which puts the top at 3.000998.
    const Case cases[] = {
        {"clock lengths with a zero branch", 4, "((1:1,2:1):0,(3:0.5,4:0.5):0.5)", 1, BRLENS_CLOCK_UNIFORM, false, "",
         1.0000005},
        {"caterpillar of 1200 taxa without lengths", 1200, caterpillar, 0, BRLENS_CLOCK_UNIFORM, false,
         "   Initializing branch lengths of clock-constrained tree\n", 1.199},
        {"calibrated lengths with a short branch", 4, "((1:1,2:2):1,(3:2.999998,4:2.999998):0.000002)", 1,
         BRLENS_CALIBRATED_UNIFORM, false, "", 3.000998},
        {"calibrated lengths that cannot be lengthened", 4, "((1:1,2:1):1,(3:0.000002,4:0.000002):1.999998)", 1,
         BRLENS_CALIBRATED_UNIFORM, true, "   Branch lengths do not satisfy the calibration(s)\n", 1.001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpRun(c.n, c.n - 1, {}, c.paramId);
        const bool calibrated = c.paramId == BRLENS_CALIBRATED_UNIFORM;
        // Taxon 1 with age 2 stands at depth 1, so the rate is 0.5, and the lengths can grow above
        // it without moving it.
        if (calibrated && !c.fixedCherry) {
            taxa_[0].calibration.prior = CAL_FIXED;
            taxa_[0].calibration.age = 2.0;
        }
        // A cherry fixed at age 0.000002 needs a rate of at least 0.001 / 0.000002 = 500 for its
        // branches to reach the minimum. The user lengths imply a rate of 1, so they cannot be
        // kept.
        if (c.fixedCherry) {
            Constrain({{2, 3}});
            constraintCalibration[0].prior = CAL_FIXED;
            constraintCalibration[0].age = 0.000002;
        }
        std::vector<Calibration*> local;
        for (auto& taxon : taxa_) local.push_back(&taxon.calibration);
        qvtest::ScopedValue<Calibration**> calibrations(localTaxonCalibration, local.data());
        qvtest::TreePtr user = qvtest::UserTreeOf(c.text, c.n);
        int seed = 1;
        const std::string out =
            qvtest::Captured([&] { EXPECT_EQ(Build(user.get(), c.brlensDef, 0, &seed), NO_ERROR); });
        EXPECT_EQ(out, c.out);
        Tree* t = Record();
        // Slack for rounding, relative to the minimum.
        EXPECT_GE(qvtest::ShortestClockBranch(t), 0.001 * (1.0 - 1e-9));
        EXPECT_NEAR(t->root->left->nodeDepth, c.top, 1e-9);
        for (int i = 0; i < t->nNodes; i++) {
            const TreeNode* p = t->allDownPass[i];
            if (p->anc != nullptr && p->anc->anc != nullptr) {
                EXPECT_NEAR(p->length, p->anc->nodeDepth - p->nodeDepth, 1e-12);
            }
            if (calibrated && p->isDated == 1) {
                // Lengthening must not shift a fixed age, be it that of the tip or that of the
                // constrained cherry.
                EXPECT_NEAR(p->nodeDepth / t->clockRate, c.fixedCherry ? 0.000002 : 2.0, 1e-12);
            }
        }
        // Where the user lengths are kept, the rate and the branch of the dated tip are as in the
        // text; only branches below the minimum and the nodes above them may give way.
        if (calibrated && !c.fixedCherry) {
            EXPECT_DOUBLE_EQ(t->clockRate, 0.5);
            EXPECT_DOUBLE_EQ(qvtest::NodeWithIndex(t, 0)->length, 1.0);
        }
        // The cases differ in their number of taxa, so the records are allocated anew for each.
        FreeMcmcTrees();
    }
}

}  // namespace
}  // namespace qv
