// Down passes, node utilities, copies and the drawing of trees.
#include "tree/tree_draw.h"
#include "tree/tree_utils.h"

#include "support/tree_test_support.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace qv {
namespace {

using qvtest::MakeTree;
using qvtest::NodeWithIndex;

// Turns a node list into node numbers, in list order, so that a whole pass can be compared in one
// expectation.
std::vector<int> Indices(TreeNode** list, int n) {
    std::vector<int> out;
    for (int i = 0; i < n; i++) out.push_back(list[i]->index);
    return out;
}

TEST(TreeDownPass, RootedTreeIsPostOrderWithRootNodeLast) {
    // Nodes: 0 top, 1 (1,2), 2-3 tips, 4 (3,4), 5-6 tips, 7 root node; the
    // interior numbers follow the node array: 4 top, 5 and 6 the cherries.
    auto t = MakeTree("((1,2),(3,4))", 1);
    // Left subtree, right subtree, then the node itself: cherry 5 follows its tips 0 and 1, cherry
    // 6 its tips 2 and 3, and the top node 4 comes before the root node.
    EXPECT_EQ(Indices(t->allDownPass, t->nNodes), (std::vector<int>{0, 1, 5, 2, 3, 6, 4, 7}));
    EXPECT_EQ(Indices(t->intDownPass, t->nIntNodes), (std::vector<int>{5, 6, 4}));
    EXPECT_EQ(t->root, &t->nodes[7]);
    // Code that walks intDownPass may rely on the top node being its last entry.
    EXPECT_EQ(t->intDownPass[t->nIntNodes - 1], t->root->left);
}

// The last tip of the text, node 3, becomes the root and the top node 4 hangs from it. The root
// tip has a child, but it still counts as a tip and stays out of the interior list.
TEST(TreeDownPass, UnrootedTreeEndsWithRootTipOutsideIntDownPass) {
    auto t = MakeTree("((1,2),3,4)", 0);
    EXPECT_EQ(Indices(t->allDownPass, t->nNodes), (std::vector<int>{0, 1, 5, 2, 4, 3}));
    EXPECT_EQ(Indices(t->intDownPass, t->nIntNodes), (std::vector<int>{5, 4}));
    EXPECT_EQ(t->root->index, 3);
    for (int i = 0; i < t->nIntNodes; i++) EXPECT_NE(t->intDownPass[i], t->root);
}

TEST(TreeDownPass, NodesOfOtherShapesAreLeftOut) {
    // A node with only a right child and an ancestor has no shape of its own:
    // its subtree is walked, the node itself is left out.
    Tree* t = AllocateTree(3, 1);
    // A rooted record for three taxa has six nodes. Node 2 is left unlinked and must not turn up
    // in the lists.
    TreeNode* n = t->nodes;
    n[5].left = &n[4];  // root node
    n[4].anc = &n[5];
    n[4].left = &n[0];  // top node
    n[4].right = &n[3];
    n[0].anc = n[3].anc = &n[4];
    n[3].right = &n[1];  // odd shape: right child only
    n[1].anc = &n[3];
    for (int i = 0; i < 6; i++) n[i].index = i;
    t->root = &n[5];

    // GetNodeDownPass advances these counters as it stores nodes, so they start at 0 for each
    // walk.
    int nInt = 0, nAll = 0;
    GetNodeDownPass(t, t->root->left, &nInt, &nAll);
    // The walk starts at the top node, so root node 5 is never visited. Tips 0 and 1 and top node
    // 4 are stored; node 3 is passed through, and only node 4 counts as interior.
    EXPECT_EQ(nAll, 3);
    EXPECT_EQ(nInt, 1);
    EXPECT_EQ(Indices(t->allDownPass, nAll), (std::vector<int>{0, 1, 4}));

    // A null start node ends the walk at once, which is how the recursion can run past a tip.
    nInt = nAll = 0;
    GetNodeDownPass(t, nullptr, &nInt, &nAll);
    EXPECT_EQ(nAll, 0);
    FreeTree(t);
}

TEST(TreeDownPass, EmptyRootLeavesListsAlone) {
    Tree* t = AllocateTree(3, 0);
    // A new tree has no root. The planted pointer would be overwritten if GetDownPass stored
    // anything before noticing that.
    t->allDownPass[0] = &t->nodes[2];
    GetDownPass(t);
    EXPECT_EQ(t->allDownPass[0], &t->nodes[2]);
    FreeTree(t);
}

TEST(TreeNodeUtils, MarkClsBelowStopsAtTheTopNode) {
    auto t = MakeTree("((1,2),(3,4))", 1);
    auto cleared = [&] {
        for (int i = 0; i < t->nNodes; i++) t->nodes[i].upDateCl = 0;
    };
    // Collects the marked nodes in down pass order, so a path towards the root reads from the
    // lowest node up.
    auto marked = [&] {
        std::vector<int> out;
        for (int i = 0; i < t->nNodes; i++)
            if (t->allDownPass[i]->upDateCl == 1) out.push_back(t->allDownPass[i]->index);
        return out;
    };

    cleared();
    MarkClsBelow(NodeWithIndex(t.get(), 5));  // a child of the top node
    // The starting node itself is not marked, only its ancestors as far as the top node.
    EXPECT_EQ(marked(), (std::vector<int>{4}));

    cleared();
    MarkClsBelow(NodeWithIndex(t.get(), 4));  // the top node
    EXPECT_TRUE(marked().empty());

    cleared();
    MarkClsBelow(NodeWithIndex(t.get(), 0));  // a tip
    // From tip 0 the path is cherry 5, then top node 4. Root node 7 stays unmarked.
    EXPECT_EQ(marked(), (std::vector<int>{5, 4}));

    cleared();
    MarkClsBelow(t->root);
    EXPECT_TRUE(marked().empty());
}

TEST(TreeNodeUtils, TouchAllTreeNodesSetsBothFlags) {
    auto t = MakeTree("((1,2),3,4)", 0);
    TouchAllTreeNodes(t.get());
    for (int i = 0; i < t->nNodes; i++) {
        EXPECT_EQ(t->allDownPass[i]->upDateCl, 1);
        EXPECT_EQ(t->allDownPass[i]->upDateTi, 1);
    }
}

TEST(TreeNodeUtils, PathDistancesFromEveryKindOfNode) {
    // ((1:1,2:2):3,3:4,4:5): the root tip 4 hangs on the top node by 5.
    auto t = MakeTree("((1,2),3,4)", 0);
    const double len[] = {1, 2, 4, -1, 5, 3};  // by node number; 3 is the root tip
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode* p = t->allDownPass[i];
        // The root tip stores no length. Its branch of 5 belongs to the top node, number 4.
        p->length = p->anc == nullptr ? 0.0 : len[p->index];
    }
    struct Case {
        int from;
        double expected[6];  // distance to the nodes numbered 0..5
    };
    // From tip 0, tip 2 is 1 + 3 + 4 = 8 away and the root tip 1 + 3 + 5 = 9. The starts cover two
    // tips of the cherry, the root tip and the top node, so distances have to be carried both up
    // and down the tree.
    const Case cases[] = {
        {0, {0, 3, 8, 9, 4, 1}},
        {1, {3, 0, 9, 10, 5, 2}},
        {3, {9, 10, 9, 0, 5, 8}},
        {4, {4, 5, 4, 5, 0, 3}},
    };
    for (const Case& c : cases) {
        // The result is left in the distance field of the nodes and overwritten by the next call.
        NodeToNodeDistances(t.get(), NodeWithIndex(t.get(), c.from));
        for (int k = 0; k < 6; k++)
            EXPECT_DOUBLE_EQ(NodeWithIndex(t.get(), k)->distance, c.expected[k]) << "from " << c.from << " to " << k;
    }
}

TEST(TreeNodeUtils, MaximumAndMinimumReturnTheSecondOnATie) {
    // The two zeros compare as equal and differ only in the sign bit, so that bit shows which
    // argument was returned.
    const double a = 0.0;
    const double b = -0.0;
    EXPECT_TRUE(std::signbit(MaximumValue(a, b)));
    EXPECT_TRUE(std::signbit(MinimumValue(a, b)));
    EXPECT_EQ(MaximumValue(2.0, 3.0), 3.0);
    EXPECT_EQ(MaximumValue(3.0, 2.0), 3.0);
    EXPECT_EQ(MinimumValue(2.0, 3.0), 2.0);
    EXPECT_EQ(MinimumValue(3.0, 2.0), 2.0);
}

TEST(TreeNodeUtils, InitTreeNodeKeepsLinksAndPosition) {
    TreeNode a{};
    TreeNode b{};
    // Every byte starts as nonzero garbage, so a field that InitTreeNode forgets shows up. The two
    // fields that must survive get their values afterwards.
    std::memset(&a, 0x5a, sizeof a);
    a.left = &b;
    a.memoryIndex = 7;
    InitTreeNode(&a);
    EXPECT_EQ(a.left, &b);
    EXPECT_EQ(a.memoryIndex, 7);
    EXPECT_EQ(a.index, 0);
    EXPECT_EQ(a.upDateCl, 0);
    EXPECT_EQ(a.isLocked, 0);
    // Not all fields are reset to zero: lockID and age start at -1, which keeps an unlocked node
    // apart from constraint 0 and an unset age apart from age 0.
    EXPECT_EQ(a.lockID, -1);
    EXPECT_EQ(a.age, -1.0);
    EXPECT_EQ(a.length, 0.0);
    EXPECT_EQ(a.partition, nullptr);
    EXPECT_EQ(a.calibration, nullptr);
    EXPECT_STREQ(a.label, "");
    for (int w = 0; w < NUM_DIV_BIT_WORDS; w++) EXPECT_EQ(a.clSpace[w] | a.tiSpace[w] | a.scalersSet[w], 0);
}

TEST(TreeCopy, CopyMapsLinksIntoTheTargetAndClearsUpdateFlags) {
    auto from = MakeTree("(((1,2),3),(4,5))", 1);
    // The flags are raised first, so that the zeros found after the copy prove that it cleared
    // them.
    TouchAllTreeNodes(from.get());
    for (int i = 0; i < from->nNodes; i++) {
        TreeNode* p = &from->nodes[i];
        // Lengths, clSpace, lockID and labels differ from node to node, so a value copied to the
        // wrong node would be noticed.
        p->length = 0.1 * (i + 1);
        p->clSpace[1] = i;
        p->lockID = i;
        std::snprintf(p->label, sizeof p->label, "n%d", i);
        p->distance = 9.0;
    }
    from->clockRate = 2.5;
    Tree* to = AllocateTree(5, 1);
    to->nodes[0].distance = 1.0;
    ASSERT_EQ(CopyToTreeFromTree(to, from.get()), 0);

    EXPECT_EQ(qvtest::WriteNewick(to, true), qvtest::WriteNewick(from.get(), true));
    EXPECT_EQ(to->clockRate, 2.5);
    for (int i = 0; i < to->nNodes; i++) {
        TreeNode* q = &to->nodes[i];
        for (TreeNode* link : {q->left, q->right, q->anc})
            if (link != nullptr) {
                // A link copied as a plain pointer would still lead into the source tree. Each one
                // has to be translated to the node at the same position in the target.
                EXPECT_TRUE(link >= to->nodes && link < to->nodes + to->nNodes);
            }
        EXPECT_EQ(q->clSpace[1], i);
        EXPECT_EQ(q->lockID, i);
        EXPECT_STREQ(q->label, from->nodes[i].label);
        EXPECT_EQ(q->upDateCl + q->upDateTi + from->nodes[i].upDateCl + from->nodes[i].upDateTi, 0);
    }
    EXPECT_EQ(to->nodes[0].distance, 1.0);  // not part of a tree copy
    EXPECT_EQ(to->root, &to->nodes[from->root->memoryIndex]);
    for (int k = 0; k < to->nIntNodes; k++)
        EXPECT_EQ(to->intDownPass[k]->memoryIndex, from->intDownPass[k]->memoryIndex);

    // A rooted record for four taxa holds 8 nodes and the source has 10, so the copy returns 1.
    Tree* small = AllocateTree(4, 1);
    EXPECT_EQ(CopyToTreeFromTree(small, from.get()), 1);
    FreeTree(small);
    FreeTree(to);
}

// A single-node copy carries distance, which the copy of a whole tree leaves alone, and takes over
// the partition pointer itself, not the bits behind it. Links stay as they were in the target, and
// update flags end at 0 on both sides.
TEST(TreeCopy, CopyTreeNodesCarriesEverythingButLinks) {
    TreeNode a{};
    TreeNode b{};
    TreeNode other{};
    int bits[2] = {1, 2};
    a.left = &other;
    a.index = 4;
    a.parsLenTotal = 11;
    a.distance = 3.5;
    a.partition = bits;
    a.upDateCl = a.upDateTi = 1;
    b.upDateCl = 1;
    CopyTreeNodes(&b, &a);
    EXPECT_EQ(b.left, nullptr);
    EXPECT_EQ(b.index, 4);
    EXPECT_EQ(b.parsLenTotal, 11);
    EXPECT_EQ(b.distance, 3.5);
    EXPECT_EQ(b.partition, bits);
    EXPECT_EQ(a.upDateCl + a.upDateTi + b.upDateCl + b.upDateTi, 0);
}

TEST(TreeCopy, SubtreeOfMarkedNodesGoesOutAndBack) {
    // Mark the clade (1,2) and the node above it: ((1,2),3) inside
    // (((1,2),3),(4,5)).
    auto t = MakeTree("(((1,2),3),(4,5))", 1);
    for (int i = 0; i < t->nNodes; i++) {
        t->nodes[i].marked = 0;
        t->nodes[i].length = 1.0 + i;
    }
    TreeNode* clade = NodeWithIndex(t.get(), 0)->anc;
    TreeNode* above = clade->anc;
    // The marked nodes have to hang together, with one topmost node. These are three tips and two
    // interior nodes.
    for (TreeNode* p : {clade, clade->left, clade->right, above, above->right}) p->marked = 1;

    Tree* sub = AllocateTree(3, 1);
    ASSERT_EQ(CopyTreeToSubtree(t.get(), sub), 0);
    // Five marked nodes plus one extra node in the place of their ancestor give the six nodes of a
    // rooted tree of three taxa.
    EXPECT_EQ(sub->nNodes, 6);
    EXPECT_EQ(sub->nIntNodes, 2);
    EXPECT_EQ(sub->root->index, above->anc->index);  // stands for the unmarked ancestor
    EXPECT_EQ(sub->root->left->index, above->index);
    EXPECT_EQ(qvtest::WriteNewick(sub), "((1,2),3)");

    // Change a length in the subtree and put it back.
    sub->root->left->left->length = 42.0;
    // Marks are wiped so that the check on above further down can only succeed if the copy back
    // sets them again.
    for (int i = 0; i < t->nNodes; i++) t->nodes[i].marked = 0;
    ASSERT_EQ(CopySubtreeToTree(sub, t.get()), 0);
    EXPECT_EQ(NodeWithIndex(t.get(), sub->root->left->left->index)->length, 42.0);
    // The returned clade has to be hooked into its old place below the unmarked ancestor, on the
    // side where it was before.
    EXPECT_EQ(above->anc->left, above);
    EXPECT_EQ(above->marked, 1);
    // The down pass lists are derived from the links, so they are rebuilt once the subtree is
    // linked in.
    GetDownPass(t.get());
    EXPECT_EQ(qvtest::WriteNewick(t.get()), "(((1,2),3),(4,5))");

    // Two taxa give a rooted record of four nodes, too few for the subtree, and the copy returns
    // 1.
    Tree* tiny = AllocateTree(2, 1);
    EXPECT_EQ(CopyTreeToSubtree(t.get(), tiny), 1);
    FreeTree(tiny);
    FreeTree(sub);
}

TEST(TreeDraw, ThreeTaxonUnrootedTree) {
    auto t = MakeTree("(1,2,3)", 0);
    for (int i = 0; i < t->nNodes; i++)
        std::snprintf(t->nodes[i].label, sizeof t->nodes[i].label, "taxon_%d", t->nodes[i].index + 1);
    const std::string out = qvtest::Captured([&] { EXPECT_EQ(ShowMCMCTree(t.get()), 0); });
    const std::string dashes(58, '-');
    // The tips take rows 0, 2 and 4, and the root tip is drawn as the lowest branch. Of the rows
    // in between, the upper one is padded to the label column while the lower one ends at its bar,
    // and the comparison includes those trailing blanks.
    const std::string expected = "   /" + dashes + " taxon_1\n" + "   |" + std::string(58, ' ') + " \n" + "   +" +
                                 dashes + " taxon_2\n" + "   |\n" + "   \\" + dashes + " taxon_3\n";
    EXPECT_EQ(out, expected);
}

TEST(TreeDraw, RootedTreeRowsAndColumns) {
    auto t = MakeTree("((1,2),3)", 1);
    for (int i = 0; i < t->nNodes; i++)
        std::snprintf(t->nodes[i].label, sizeof t->nodes[i].label, "T%d", t->nodes[i].index);
    const std::string out = qvtest::Captured([&] { ShowMCMCTree(t.get()); });
    const std::vector<std::string> lines = qvtest::Lines(out);
    // Tips on rows 0, 2 and 4; the cherry joins at level 1 of 2, so its
    // branch starts at column 30 (60 / 2 per level).
    ASSERT_EQ(lines.size(), 5u);
    // After the margin of three, 30 blanks, one corner and 28 dashes fill the same 59 columns as
    // the corner and 58 dashes of T2.
    EXPECT_EQ(lines[0], "   " + std::string(30, ' ') + "/" + std::string(28, '-') + " T0");
    // The cherry sits on row 1, halfway between its tips; its branch fills columns 0 to 29 and
    // ends in the plus sign at column 30.
    EXPECT_EQ(lines[1], "   /" + std::string(29, '-') + "+" + std::string(28, ' ') + " ");
    // Row 2 is shared: the plus sign at column 0 is the top node, between the cherry on row 1 and
    // the tip on row 4, and the corner at column 30 belongs to tip T1.
    EXPECT_EQ(lines[2], "   +" + std::string(29, ' ') + "\\" + std::string(28, '-') + " T1");
    EXPECT_EQ(lines[3], "   |" + std::string(58, ' ') + " ");
    EXPECT_EQ(lines[4], "   \\" + std::string(58, '-') + " T2");
}

// With a tip directly below the root node the tree has no levels, so the column width per level
// has no divisor. The picture itself is not prescribed, only that something is printed.
TEST(TreeDraw, TopNodeThatIsATipDoesNotDivideByZero) {
    Tree* t = AllocateTree(1, 1);
    t->nodes[1].left = &t->nodes[0];
    t->nodes[0].anc = &t->nodes[1];
    t->root = &t->nodes[1];
    GetDownPass(t);
    const std::string out = qvtest::Captured([&] { ShowMCMCTree(t); });
    EXPECT_FALSE(out.empty());
    FreeTree(t);
}

}  // namespace
}  // namespace qv
