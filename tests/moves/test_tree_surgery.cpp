// The tree surgery of the topology moves on small fixed trees: a prune and
// regraft that make an SPR, the re-rooting step, the exchange of two
// subtrees, the marks of a cut and of paths, and the locks a walk hands on.
#include "moves/tree_surgery.h"

#include "support/tree_test_support.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace qv {
namespace {

using qvtest::ExpectConsistentTree;
using qvtest::MakeTree;
using qvtest::NodeWithIndex;
using qvtest::Splits;

// The node numbers of the nodes marked `value`.
std::set<int> Marked(Tree* t, int value) {
    std::set<int> out;
    for (int i = 0; i < t->nNodes; i++)
        if (t->allDownPass[i]->marked == value) out.insert(t->allDownPass[i]->index);
    return out;
}

TEST(TreeSurgery, PruneAndRegraftMakeAnSpr) {
    // ((1,2),(3,4)): tips 0-3, cherries 5 (1,2) and 6 (3,4), top 4.
    auto t = MakeTree("((1,2),(3,4))", 1);
    TreeNode* tip1 = NodeWithIndex(t.get(), 0);
    TreeNode* tip2 = NodeWithIndex(t.get(), 1);
    TreeNode* tip3 = NodeWithIndex(t.get(), 2);
    TreeNode* cherry = tip1->anc;
    TreeNode* top = cherry->anc;
    EXPECT_EQ(Prune(cherry, tip2), top);
    EXPECT_EQ(tip2->anc, top);
    EXPECT_TRUE(top->left == tip2 || top->right == tip2);
    TreeNode* oldBelow = tip3->anc;
    Regraft(cherry, tip3, tip1, true);
    EXPECT_EQ(cherry->anc, oldBelow);
    EXPECT_EQ(cherry->left, tip3);
    EXPECT_EQ(cherry->right, tip1);
    GetDownPass(t.get());
    ExpectConsistentTree(t.get());
    auto expected = MakeTree("(2,((3,1),4))", 1);
    EXPECT_EQ(Splits(t.get()), Splits(expected.get()));

    // The other slot: the target on the right.
    Prune(cherry, tip3);
    Regraft(cherry, tip2, tip1, false);
    EXPECT_EQ(cherry->left, tip1);
    EXPECT_EQ(cherry->right, tip2);
    GetDownPass(t.get());
    ExpectConsistentTree(t.get());
    auto back = MakeTree("((1,2),(3,4))", 1);
    EXPECT_EQ(Splits(t.get()), Splits(back.get()));
}

TEST(TreeSurgery, SwapSubtreesKeepsTheChildSlots) {
    auto t = MakeTree("(((1,2),3),(4,5))", 1);
    TreeNode* tip2 = NodeWithIndex(t.get(), 1);
    TreeNode* tip5 = NodeWithIndex(t.get(), 4);
    TreeNode* a2 = tip2->anc;
    TreeNode* a5 = tip5->anc;
    const bool leftBefore2 = a2->left == tip2;
    const bool leftBefore5 = a5->left == tip5;
    SwapSubtrees(tip2, tip5);
    EXPECT_EQ(tip2->anc, a5);
    EXPECT_EQ(tip5->anc, a2);
    EXPECT_EQ(leftBefore2 ? a2->left : a2->right, tip5);
    EXPECT_EQ(leftBefore5 ? a5->left : a5->right, tip2);
    GetDownPass(t.get());
    ExpectConsistentTree(t.get());
    auto expected = MakeTree("(((1,5),3),(4,2))", 1);
    EXPECT_EQ(Splits(t.get()), Splits(expected.get()));
}

TEST(TreeSurgery, TurnTowardHangsANodeFromOneChild) {
    struct Case {
        bool viaLeft;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        TreeNode cur{}, left{}, right{}, from{};
        cur.left = &left;
        cur.right = &right;
        cur.anc = nullptr;
        TreeNode* turned = TurnToward(&cur, c.viaLeft, &from);
        TreeNode* stays = c.viaLeft ? &right : &left;
        EXPECT_EQ(turned, c.viaLeft ? &left : &right);
        EXPECT_EQ(cur.anc, turned);
        // The child that stays shifts into the freed slot; from takes the other.
        EXPECT_EQ(c.viaLeft ? cur.left : cur.right, stays);
        EXPECT_EQ(c.viaLeft ? cur.right : cur.left, &from);
    }
}

TEST(TreeSurgery, MarksOfACutAndOfPaths) {
    // (((1,2),3),(4,5)): the tips are numbered 0-4, taxon 1 first.
    auto t = MakeTree("(((1,2),3),(4,5))", 1);
    TreeNode* tip1 = NodeWithIndex(t.get(), 0);
    TreeNode* tip2 = NodeWithIndex(t.get(), 1);
    TreeNode* tip4 = NodeWithIndex(t.get(), 3);
    TreeNode* c12 = tip1->anc;
    TreeNode* c123 = c12->anc;
    TreeNode* c45 = tip4->anc;
    TreeNode* top = c123->anc;

    MarkCutSides(t.get(), tip1, c12);
    EXPECT_EQ(Marked(t.get(), 2), (std::set<int>{0}));
    EXPECT_EQ(Marked(t.get(), 1), (std::set<int>{1, c12->index}));

    // The base of a path between two tips is its one unmarked node.
    EXPECT_EQ(MarkPathBetween(t.get(), tip2, tip4), top);
    EXPECT_EQ(Marked(t.get(), 1), (std::set<int>{1, c12->index, c123->index, 3, c45->index}));

    // From a target outside the cut subtree: down to where the paths meet,
    // then up to the cut.
    MarkPathToCut(t.get(), c45, tip1, false);
    EXPECT_EQ(Marked(t.get(), 1), (std::set<int>{0, c12->index, c123->index, top->index, c45->index}));
    // From a target inside it: up to the cut.
    MarkPathToCut(t.get(), c123, tip2, true);
    EXPECT_EQ(Marked(t.get(), 1), (std::set<int>{1, c12->index, c123->index}));

    ClearMarks(t.get());
    MarkSubtree(c123, 3);
    EXPECT_EQ(Marked(t.get(), 3), (std::set<int>{0, 1, 2, c12->index, c123->index}));
}

TEST(TreeSurgery, LocksFollowTheCladeTheyMark) {
    TreeNode carrier{}, passed{};
    carrier.isLocked = 1;
    carrier.lockID = 3;
    passed.lockID = -1;
    HandLockUp(&carrier, &passed);  // the passed node takes the carrier's clade
    EXPECT_EQ(passed.isLocked, 1);
    EXPECT_EQ(passed.lockID, 3);
    EXPECT_EQ(carrier.isLocked, 0);
    EXPECT_EQ(carrier.lockID, -1);
    HandLockUp(&carrier, &passed);  // nothing to hand on
    EXPECT_EQ(passed.lockID, 3);

    TakeLockDown(&carrier, &passed);  // the carrier takes the passed node's clade
    EXPECT_EQ(carrier.isLocked, 1);
    EXPECT_EQ(carrier.lockID, 3);
    EXPECT_EQ(passed.isLocked, 0);
    EXPECT_EQ(passed.upDateCl, 1);
    TreeNode unlocked{};
    TakeLockDown(&passed, &unlocked);
    EXPECT_EQ(passed.isLocked, 0);
    EXPECT_EQ(unlocked.upDateCl, 1);
}

}  // namespace
}  // namespace qv
