// Constraint trees, constrained starting trees and the constraint checks.
#include "include/mem_allocs.h"
#include "include/param_ids.h"
#include "base/bitsets.h"
#include "model/model.h"
#include "run/chain_params.h"
#include "run/run_state.h"
#include "tree/constraint_tree.h"
#include "tree/run_trees.h"
#include "tree/starting_tree.h"
#include "tree/tree_rooting.h"

#include "support/tree_test_support.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace qv {
namespace {

// The poly tree storage that BuildStartTree gives the constraint code.
struct PolyStorage {
    // The tree points into the vectors of this object, so it is usable just as long as the object
    // lives, and a copy of the object would still point into the first one.
    explicit PolyStorage(int n)
        : nLongs(BitSetWords(n)),
          sets(static_cast<std::size_t>(2 * n * nLongs), 0),
          nodes(static_cast<std::size_t>(2 * n)),
          ptrs(static_cast<std::size_t>(3 * n), nullptr) {
        for (int i = 0; i < 2 * n; i++) {
            nodes[i] = PolyNode{};
            nodes[i].memoryIndex = nodes[i].index = i;
            // Each node gets its own stretch of nLongs words in one zeroed block: node i begins at
            // word i * nLongs.
            nodes[i].partition = &sets[static_cast<std::size_t>(i * nLongs)];
        }
        tree.nodes = nodes.data();
        tree.allDownPass = ptrs.data();
        // The pointer block has 3n entries: the first 2n list all nodes, the last n the interior
        // ones.
        tree.intDownPass = ptrs.data() + 2 * n;
    }
    // Stays declared ahead of the vectors: members are initialised in the order of declaration,
    // and the size of sets is computed from it.
    int nLongs;
    std::vector<int> sets;
    std::vector<PolyNode> nodes;
    std::vector<PolyNode*> ptrs;
    PolyTree tree{};
};

// Taxa below a node (its clade).
std::vector<int> Below(const TreeNode* p) {
    // A node without a left child is a tip and is its own clade. The root tip of an unrooted tree
    // has a child, so called on that root the function leaves the root's own taxon out.
    if (p->left == nullptr) return {p->index};
    std::vector<int> out = Below(p->left);
    if (p->right != nullptr) {
        std::vector<int> r = Below(p->right);
        out.insert(out.end(), r.begin(), r.end());
    }
    // Sorted, so that the result can be compared directly with a clade written in ascending order.
    std::sort(out.begin(), out.end());
    return out;
}

// The taxa from 0 to n - 1 that are not in the set, in ascending order. It turns a constraint
// holding the outgroup into the clade it locks in an unrooted tree.
std::vector<int> Complement(const std::vector<int>& set, int n) {
    std::vector<int> out;
    for (int i = 0; i < n; i++)
        if (std::find(set.begin(), set.end(), i) == set.end()) out.push_back(i);
    return out;
}

class ConstraintTest : public qvtest::RunTaxaTest {
protected:
    // Prepares a run with one chain and one tree. The parameter id decides whether the tree is
    // rooted. The trees stay allocated, so a test that calls this repeatedly frees them in
    // between.
    void SetUpRun(int n, int paramId, int outgroup = 0) {
        UseTaxa(n, outgroup);
        numLocalChains = 1;
        ASSERT_EQ(AllocateMcmcTrees(1), NO_ERROR);
        ASSERT_EQ(SetRunTreeShape(0, paramId, 1, relParts_), NO_ERROR);
        state[0] = 0;
    }

    Tree* Record() { return GetTreeFromIndex(0, 0, 0); }

    // The locked node of a lock number (null when none or several).
    TreeNode* LockedNode(Tree* t, int lockID) {
        TreeNode* found = nullptr;
        int count = 0;
        // Goes through the down pass, so the tree must be built first. Tips are included, because
        // a lock on a tip would be a mistake worth finding.
        for (int i = 0; i < t->nNodes; i++)
            if (t->allDownPass[i]->isLocked == 1 && t->allDownPass[i]->lockID == lockID) {
                found = t->allDownPass[i];
                count++;
            }
        return count == 1 ? found : nullptr;
    }

    // A member rather than a local array, so that it still exists after SetUpRun has returned.
    int relParts_[1] = {0};
};

TEST_F(ConstraintTest, ConstraintHoldingTheOutgroupLocksItsComplement) {
    SetUpRun(5, BRLENS_UNIFORM, 0);
    // Taxon 0 is the outgroup and the root tip, so {0, 1} can never lie below an inner node. The
    // same split is locked from its other side, {2, 3, 4}.
    AddConstraint({0, 1});
    EnforceOn(Record());
    int seed = 3;
    ASSERT_EQ(BuildStartTree(Record(), &seed), NO_ERROR);
    TreeNode* locked = LockedNode(Record(), 0);
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(Below(locked), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(Record()->root->index, 0);
    qvtest::ExpectConsistentTree(Record());
}

TEST_F(ConstraintTest, DuplicateConstraintIsSwitchedOff) {
    SetUpRun(6, BRLENS_UNIFORM);
    AddConstraint({1, 2});
    AddConstraint({1, 2});
    AddConstraint({3, 4});
    EnforceOn(Record());
    int seed = 11;
    const std::string out = qvtest::Captured([&] { ASSERT_EQ(BuildStartTree(Record(), &seed), NO_ERROR); });
    // This message counts from 1, so constraint 2 is the entry at position 1, the second {1, 2}.
    EXPECT_EQ(out, "   WARNING: Constraint 2 is a duplicate of another constraint and will be ignored\n");
    EXPECT_EQ(enforced_[0], 1);
    EXPECT_EQ(enforced_[1], 0);
    EXPECT_EQ(enforced_[2], 1);
    EXPECT_EQ(Below(LockedNode(Record(), 0)), (std::vector<int>{1, 2}));
    // Lock numbers count the constraints that are kept: {3, 4} is the third constraint but gets
    // lock 1.
    EXPECT_EQ(Below(LockedNode(Record(), 1)), (std::vector<int>{3, 4}));
    EXPECT_EQ(LockedNode(Record(), 2), nullptr);
}

TEST_F(ConstraintTest, UninformativeConstraintsUseNoLockNumber) {
    // Unrooted: one taxon, all but one, none and all are uninformative; the
    // next informative constraint still gets lock number 0.
    SetUpRun(6, BRLENS_UNIFORM);
    // In an unrooted tree of six taxa, a set of one or of five taxa only cuts off a single tip,
    // which any tree does.
    AddConstraint({2});
    AddConstraint({0, 1, 2, 3, 4});
    AddConstraint({});
    AddConstraint({0, 1, 2, 3, 4, 5});
    AddConstraint({4, 5});
    EnforceOn(Record());
    int seed = 8;
    const std::string out = qvtest::Captured([&] { ASSERT_EQ(BuildStartTree(Record(), &seed), NO_ERROR); });
    EXPECT_EQ(out,
              "   WARNING: Constraint 0 is uninformative and will be disregarded\n"
              "   WARNING: Constraint 1 is uninformative and will be disregarded\n"
              "   WARNING: Constraint 2 is uninformative and will be disregarded\n"
              "   WARNING: Constraint 3 is uninformative and will be disregarded\n");
    for (int k = 0; k < 4; k++) EXPECT_EQ(enforced_[k], 0);
    // Four constraints are dropped before {4, 5}, and none of them may use up a number.
    EXPECT_EQ(Below(LockedNode(Record(), 0)), (std::vector<int>{4, 5}));
    EXPECT_EQ(LockedNode(Record(), 1), nullptr);
}

TEST_F(ConstraintTest, RootedTreesKeepAllButOneAndDropNoneAndAll) {
    SetUpRun(5, BRLENS_CLOCK_UNIFORM);
    AddConstraint({0, 1, 2, 3, 4});
    AddConstraint({});
    AddConstraint({1});  // a duplicate of its own tip in a rooted tree
    // Four of five taxa do say something in a rooted tree: taxon 4 must branch off first. In an
    // unrooted tree the same set would be dropped.
    AddConstraint({0, 1, 2, 3});
    EnforceOn(Record());
    int seed = 21;
    const std::string out = qvtest::Captured([&] { ASSERT_EQ(BuildStartTree(Record(), &seed), NO_ERROR); });
    // The first two numbers count from 0, the duplicate from 1: constraint 3 is {1}, at position
    // 2.
    EXPECT_EQ(out,
              "   WARNING: Constraint 0 is uninformative and will be disregarded\n"
              "   WARNING: Constraint 1 is uninformative and will be disregarded\n"
              "   WARNING: Constraint 3 is a duplicate of another constraint and will be ignored\n");
    // The last constraint is the first one kept, so it gets lock 0.
    EXPECT_EQ(Below(LockedNode(Record(), 0)), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(ConstraintTest, ConstraintThatCoversTheTaxaInUseIsUninformative) {
    // Taxon 6 of the matrix is deleted: the constraint on the other five holds
    // every local taxon.
    SetUpRun(5, BRLENS_UNIFORM);
    taxa_.push_back(TaxonInfo{});
    taxa_.back().isDeleted = 1;
    // Adding a taxon may move the vector's storage, so the global pointer has to be set again.
    taxaInfo = taxa_.data();
    numTaxa = 6;
    // Constraints use the numbering of the whole matrix. Without the deleted taxon 5 this set is
    // {0, 1, 2, 3, 4}, all five taxa in use.
    AddConstraint({0, 1, 2, 3, 4, 5});
    EnforceOn(Record());
    int seed = 2;
    const std::string out = qvtest::Captured([&] { ASSERT_EQ(BuildStartTree(Record(), &seed), NO_ERROR); });
    EXPECT_EQ(out, "   WARNING: Constraint 0 is uninformative and will be disregarded\n");
    EXPECT_EQ(enforced_[0], 0);
}

TEST_F(ConstraintTest, OverlappingConstraintsFailWithoutAMessage) {
    SetUpRun(6, BRLENS_UNIFORM);
    AddConstraint({1, 2});
    // Shares taxon 2 with {1, 2} while neither set holds the other, so no tree contains both
    // clades.
    AddConstraint({2, 3});
    EnforceOn(Record());
    int seed = 4;
    const std::string out = qvtest::Captured([&] { EXPECT_EQ(BuildStartTree(Record(), &seed), ERROR); });
    EXPECT_EQ(out, "");
}

TEST_F(ConstraintTest, ConstrainedStartingTreesAlwaysContainTheirClades) {
    struct Case {
        int n, paramId, outgroup;
        std::vector<std::vector<int>> clades;
    };
    // The clades are nested or disjoint once those with the outgroup are turned round: {0, 4} in
    // the first case becomes {1, 2, 3, 5, 6, 7}, which holds two others. The third case is rooted
    // and keeps its clade of six out of seven taxa. Forty taxa need more bits than one 32-bit
    // word, and {32, 33} lies beyond the first.
    const Case cases[] = {
        {8, BRLENS_UNIFORM, 0, {{1, 2}, {1, 2, 3}, {5, 6, 7}, {0, 4}}},
        {8, BRLENS_EXPONENTIAL, 5, {{0, 1, 2}, {3, 4}, {0, 1, 2, 3, 4}}},
        {7, BRLENS_CLOCK_UNIFORM, 0, {{0, 1}, {2, 3, 4}, {2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}}},
        {40,
         BRLENS_UNIFORM,
         3,
         {{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
           17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33},
          {32, 33},
          {35, 36}}},
    };
    for (const Case& c : cases) {
        SetUpRun(c.n, c.paramId, c.outgroup);
        for (const auto& clade : c.clades) AddConstraint(clade);
        EnforceOn(Record());
        int seed = 1000;
        // The seed runs on from draw to draw, so the draws differ. The same record is refilled
        // each time, which also tests that old links and locks do not remain.
        for (int draw = 0; draw < 200; draw++) {
            ASSERT_EQ(BuildStartTree(Record(), &seed), NO_ERROR);
            Tree* t = Record();
            qvtest::ExpectConsistentTree(t);
            for (std::size_t k = 0; k < c.clades.size(); k++) {
                std::vector<int> clade = c.clades[k];
                const bool hasOutgroup = std::find(clade.begin(), clade.end(), c.outgroup) != clade.end();
                if (t->isRooted == 0 && hasOutgroup) clade = Complement(clade, c.n);
                // The lock number equals the position in the list because no constraint of these
                // cases is dropped.
                TreeNode* locked = LockedNode(t, static_cast<int>(k));
                ASSERT_NE(locked, nullptr) << "constraint " << k;
                EXPECT_EQ(Below(locked), clade) << "constraint " << k;
                // The node just below the root holds all taxa, or all but the outgroup, so a lock
                // there would constrain nothing.
                EXPECT_NE(locked, t->root->left);
            }
            if (t->isRooted == 0) {
                EXPECT_EQ(t->root->index, c.outgroup);
            }
            // Counts over all nodes, so a lock left from an earlier draw would show.
            int locks = 0;
            for (int i = 0; i < t->nNodes; i++) locks += t->allDownPass[i]->isLocked;
            EXPECT_EQ(locks, static_cast<int>(c.clades.size()));
        }
        // The next case allocates its own trees with another shape.
        FreeMcmcTrees();
    }
}

TEST_F(ConstraintTest, ResolvedConstraintTreeCountsAndOutgroupPlace) {
    for (int isRooted : {0, 1}) {
        const int n = 7;
        UseTaxa(n, 2);
        AddConstraint({0, 1, 3});
        Tree* t = AllocateTree(n, isRooted);
        EnforceOn(t);
        for (int seed0 = 1; seed0 < 60; seed0++) {
            // Resolving adds nodes to the poly tree, so every seed starts from fresh storage. The
            // steps then follow in a fixed order: build the constraint tree, resolve it, copy it.
            PolyStorage storage(n);
            ASSERT_EQ(BuildConstraintTree(t, &storage.tree), NO_ERROR);
            // Seven tips, the root and one node for the constraint: 9 nodes.
            EXPECT_EQ(storage.tree.nNodes, n + 2);
            int seed = seed0;
            ASSERT_EQ(RandResolve(t, &storage.tree, &seed), NO_ERROR);
            // Fully resolved, the rooted poly tree has 13 nodes and the unrooted one 12, since its
            // root keeps three children.
            EXPECT_EQ(storage.tree.nNodes, isRooted ? 2 * n - 1 : 2 * n - 2);
            if (isRooted == 0) {
                // The outgroup stays the last child of the root.
                PolyNode* last = storage.tree.root->left;
                int children = 1;
                while (last->sib != nullptr) {
                    last = last->sib;
                    children++;
                }
                EXPECT_EQ(last->index, 2);
                EXPECT_EQ(children, 3);
            }
            ASSERT_EQ(CopyToTreeFromPolyTree(t, &storage.tree), 0);
            qvtest::ExpectConsistentTree(t);
            if (isRooted) {
                // A rooted tree has one node more than the poly tree, the root above the top node.
                // It gets the last index, 13.
                EXPECT_EQ(t->root->index, 2 * n - 1);
            }
            // Interior nodes are numbered in down-pass order directly after the seven tips, so
            // children come before their parents.
            for (int i = 0; i < t->nIntNodes; i++) EXPECT_EQ(t->intDownPass[i]->index, n + i);
        }
        FreeTree(t);
    }
}

TEST_F(ConstraintTest, CalibratedConstraintDatesItsNode) {
    UseTaxa(5, 0);
    const int k = AddConstraint({1, 2});
    constraintCalibration[k].prior = CAL_UNIFORM;
    constraintCalibration[k].min = 2.0;
    constraintCalibration[k].max = 3.0;
    Tree* t = AllocateTree(5, 1);
    EnforceOn(t);
    PolyStorage storage(5);
    ASSERT_EQ(BuildConstraintTree(t, &storage.tree), NO_ERROR);
    // Nodes 0 to 4 are the tips and node 5 is the root, so the first constraint gets node 6.
    const PolyNode& r = storage.tree.nodes[6];
    EXPECT_EQ(r.isLocked, 1);
    EXPECT_EQ(r.lockID, 0);
    EXPECT_EQ(r.isDated, 1);
    // The node starts at the lower bound of its uniform prior, 2.0 out of 2.0 to 3.0.
    EXPECT_EQ(r.age, 2.0);
    EXPECT_EQ(r.calibration, &constraintCalibration[k]);
    EXPECT_EQ(storage.tree.nodes[5].left, &r);  // first child of the root
    FreeTree(t);
}

TEST_F(ConstraintTest, CheckConstraintsFindsMissingAndMisplacedLocks) {
    UseTaxa(5, 0);
    AddConstraint({1, 2});
    auto t = qvtest::MakeTree("((2,3),(4,5),1)", 0);
    EnforceOn(t.get());

    // The clade {1, 2}, written as (2,3) in the text, is in the tree, but no node is locked. The
    // check goes by the locks, not by the topology alone.
    std::string out = qvtest::Captured([&] { EXPECT_EQ(CheckConstraints(t.get()), 1); });
    EXPECT_EQ(out, "   Lock number 0 is not set or set several places\n");

    TreeNode* wrong = qvtest::NodeWithIndex(t.get(), 3)->anc;  // the clade (4,5)
    wrong->isLocked = 1;
    wrong->lockID = 0;
    out = qvtest::Captured([&] { EXPECT_EQ(CheckConstraints(t.get()), 1); });
    EXPECT_EQ(out, "   Lock number 0 is set for the wrong node\n");

    // The wrong lock is removed first; otherwise lock 0 would be set in two places and the first
    // message would come again.
    wrong->isLocked = 0;
    TreeNode* right = qvtest::NodeWithIndex(t.get(), 1)->anc;
    right->isLocked = 1;
    right->lockID = 0;
    EXPECT_EQ(CheckConstraints(t.get()), 0);
}

TEST_F(ConstraintTest, CheckSetConstraintsLocksTheCladesOfAGivenTree) {
    UseTaxa(6, 0);
    AddConstraint({3, 4, 5});
    AddConstraint({0, 1, 2, 3});  // holds the outgroup: stands for {4, 5}
    ModelParams& mp = modelParams[0];
    // Here the switches are read from the division that the tree's relParts names, not from the
    // tree itself, so they are copied there.
    std::copy(std::begin(enforced_), std::end(enforced_), mp.activeConstraints);
    int parts[1] = {0};

    auto t = qvtest::MakeTree("((2,3),(4,(5,6)),1)", 0);
    t->nRelParts = 1;
    t->relParts = parts;
    ASSERT_EQ(CheckSetConstraints(t.get()), 0);
    EXPECT_EQ(Below(qvtest::NodeWithIndex(t.get(), 3)->anc), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(qvtest::NodeWithIndex(t.get(), 3)->anc->lockID, 0);
    // The parent of taxon 4 is the clade {4, 5}. It carries lock 1 because the second constraint
    // was turned into its complement.
    EXPECT_EQ(qvtest::NodeWithIndex(t.get(), 4)->anc->lockID, 1);

    // Taxon 4 of the text now sits with taxon 2, which breaks {3, 4, 5}. The clade (5,6) is still
    // there, so the message names index 0.
    auto breaks = qvtest::MakeTree("((2,4),(3,(5,6)),1)", 0);
    breaks->nRelParts = 1;
    breaks->relParts = parts;
    const std::string out = qvtest::Captured([&] { EXPECT_EQ(CheckSetConstraints(breaks.get()), 1); });
    EXPECT_EQ(out, "   Tree breaks defined constraint with index 0\n");
}

}  // namespace
}  // namespace qv
