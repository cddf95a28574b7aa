// Allocation and release of single trees.
#include "tree/tree_utils.h"

#include <climits>
#include <cstring>
#include <gtest/gtest.h>

namespace qv {
namespace {

struct TreeShapeCase {
    int numTips;
    int isRooted;
    int nNodes;
    int nIntNodes;
};

class AllocateTreeShapes : public ::testing::TestWithParam<TreeShapeCase> {};

TEST_P(AllocateTreeShapes, CountsAndZeroedRecords) {
    const TreeShapeCase c = GetParam();
    Tree* t = AllocateTree(c.numTips, c.isRooted);
    ASSERT_NE(t, nullptr);

    EXPECT_EQ(t->nNodes, c.nNodes);
    EXPECT_EQ(t->nIntNodes, c.nIntNodes);
    EXPECT_EQ(t->isRooted, c.isRooted);
    EXPECT_EQ(t->isCalibrated, 0);
    EXPECT_EQ(t->nRelParts, 0);
    EXPECT_EQ(t->relParts, nullptr);
    EXPECT_EQ(t->checkConstraints, 0);
    EXPECT_EQ(t->constraints, nullptr);
    EXPECT_EQ(t->nLocks, 0);
    EXPECT_EQ(t->nConstraints, 0);
    EXPECT_EQ(t->root, nullptr);
    EXPECT_EQ(t->clockRate, 0.0);
    ASSERT_NE(t->nodes, nullptr);
    ASSERT_NE(t->allDownPass, nullptr);
    EXPECT_EQ(t->intDownPass, t->allDownPass + c.nNodes);

    // Every node is all zero except its memoryIndex, which is its position.
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode expected;
        std::memset(&expected, 0, sizeof expected);
        expected.memoryIndex = i;
        const TreeNode& p = t->nodes[i];
        EXPECT_EQ(p.left, nullptr);
        EXPECT_EQ(p.right, nullptr);
        EXPECT_EQ(p.anc, nullptr);
        EXPECT_EQ(p.memoryIndex, i);
        EXPECT_STREQ(p.label, "");
        EXPECT_EQ(std::memcmp(&p, &expected, sizeof p), 0) << "node " << i;
    }

    // The pointer block holds nNodes + nIntNodes null entries; writing all of
    // them stays inside the block (checked by the sanitizers).
    for (int i = 0; i < t->nNodes; i++) {
        EXPECT_EQ(t->allDownPass[i], nullptr);
        t->allDownPass[i] = &t->nodes[i];
    }
    for (int i = 0; i < t->nIntNodes; i++) {
        EXPECT_EQ(t->intDownPass[i], nullptr);
        t->intDownPass[i] = &t->nodes[i];
    }
    // The last node of the array is usable too.
    t->nodes[t->nNodes - 1].length = 1.5;

    FreeTree(t);
}

INSTANTIATE_TEST_SUITE_P(Shapes, AllocateTreeShapes,
                         ::testing::Values(TreeShapeCase{4, 1, 8, 3},  // rooted: 2n nodes, n-1 interior
                                           TreeShapeCase{4, 0, 6, 2},  // unrooted: 2n-2 nodes, n-2 interior
                                           TreeShapeCase{3, 0, 4, 1},  // smallest unrooted tree with an interior node
                                           TreeShapeCase{2, 0, 2, 0},  // root tip and its neighbour only
                                           TreeShapeCase{1, 1, 2, 0},  // root node above a single tip
                                           TreeShapeCase{2, 1, 4, 1}, TreeShapeCase{500, 0, 998, 498},
                                           TreeShapeCase{500, 1, 1000, 499}));

TEST(AllocateTree, RefusesCountsThatGiveNoTree) {
    struct Case {
        int numTips;
        int isRooted;
    };
    const Case cases[] = {
        {0, 1},       {0, 0},
        {-5, 1},      {-5, 0},               // no tips at all
        {1, 0},                              // an unrooted tree needs a root tip and a neighbour
        {INT_MAX, 1}, {INT_MAX / 2 + 1, 0},  // 2n does not fit an int
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AllocateTree(c.numTips, c.isRooted), nullptr)
            << "numTips " << c.numTips << " isRooted " << c.isRooted;
    }
}

TEST(AllocateTree, TreesAreIndependent) {
    Tree* a = AllocateTree(5, 1);
    Tree* b = AllocateTree(5, 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a->nodes, b->nodes);
    EXPECT_NE(a->allDownPass, b->allDownPass);
    a->nodes[0].index = 17;
    std::strcpy(a->nodes[0].label, "taxon");
    EXPECT_EQ(b->nodes[0].index, 0);
    EXPECT_STREQ(b->nodes[0].label, "");
    FreeTree(a);
    FreeTree(b);
}

TEST(FreeTree, IgnoresNullAndReleasesRepeatedAllocations) {
    FreeTree(nullptr);
    // Many allocate/free cycles of varying size: the leak checker of the
    // sanitizer build reports any block left behind.
    for (int n = 2; n < 200; n++) {
        Tree* t = AllocateTree(n, n % 2);
        ASSERT_NE(t, nullptr);
        FreeTree(t);
    }
}

}  // namespace
}  // namespace qv
