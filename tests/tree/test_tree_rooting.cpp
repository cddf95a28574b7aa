// Rooting, derooting and moving the calculation root of trees.
#include "tree/tree_rooting.h"
#include "tree/tree_utils.h"

#include "support/tree_test_support.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace qv {
namespace {

using qvtest::MakeTree;
using qvtest::NodeWithIndex;

// Gives every node with an ancestor a distinct length: 1 + its number / 10.
void NumberLengths(Tree* t) {
    // A branch length is stored on the lower node of the branch, so the root, which has no
    // ancestor, gets 0. Node 4, for instance, gets 1.4, which lets a length that ends up on the
    // wrong branch be noticed.
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode* p = t->allDownPass[i];
        p->length = p->anc == nullptr ? 0.0 : 1.0 + p->index / 10.0;
    }
}

// A byte image of a tree's nodes and down passes, for "nothing changed".
std::vector<unsigned char> Image(const Tree* t) {
    // The bytes include the link pointers, so an image can only be compared with a later one of
    // the same tree in the same storage. The tree's own root pointer and node counts are not part
    // of it.
    std::vector<unsigned char> bytes(reinterpret_cast<const unsigned char*>(t->nodes),
                                     reinterpret_cast<const unsigned char*>(t->nodes + t->nNodes));
    const auto* passes = reinterpret_cast<const unsigned char*>(t->allDownPass);
    bytes.insert(bytes.end(), passes, passes + sizeof(TreeNode*) * t->nNodes);
    bytes.push_back(static_cast<unsigned char>(t->isRooted));
    return bytes;
}

TEST(MoveCalculationRoot, ReRootsThreeTaxaAtTheFirstTip) {
    // (A:1,B:2,C:3) held with C as root tip: C's branch lies on the top node.
    auto t = MakeTree("(1,2,3)", 0);
    NodeWithIndex(t.get(), 0)->length = 1.0;
    NodeWithIndex(t.get(), 1)->length = 2.0;
    t->root->left->length = 3.0;

    // The branches stay the same but the nodes that carry them change. Taxon 1 becomes the root,
    // so its length 1 moves to the top node, while taxon 3 becomes an ordinary tip and takes its 3
    // back.
    ASSERT_EQ(MoveCalculationRoot(t.get(), 0), NO_ERROR);
    EXPECT_EQ(t->root->index, 0);
    EXPECT_EQ(t->root->left->length, 1.0);
    EXPECT_EQ(NodeWithIndex(t.get(), 1)->length, 2.0);
    EXPECT_EQ(NodeWithIndex(t.get(), 2)->length, 3.0);
    EXPECT_EQ(t->root->length, 0.0);
    qvtest::ExpectConsistentTree(t.get());
}

TEST(MoveCalculationRoot, EveryTipKeepsSplitsAndLengths) {
    const char* texts[] = {"((1,2),3,4)", "(((1,2),(3,4)),5,6)", "((((1,2),3),4),(5,(6,7)),8)"};
    for (const char* text : texts) {
        auto t = MakeTree(text, 0);
        NumberLengths(t.get());
        // Splits do not depend on where the tree is held, so one record taken before the loop
        // serves for every tip.
        const auto before = qvtest::SplitLengths(t.get());
        for (int tip = 0; tip < qvtest::NumTips(t.get()); tip++) {
            // The moves build on each other, each starting from the previous root tip. Lengths are
            // compared exactly because a move hands them over without arithmetic.
            ASSERT_EQ(MoveCalculationRoot(t.get(), tip), NO_ERROR);
            EXPECT_EQ(t->root->index, tip);
            EXPECT_EQ(qvtest::SplitLengths(t.get()), before) << text << " at " << tip;
            qvtest::ExpectConsistentTree(t.get());
        }
    }
}

TEST(MoveCalculationRoot, AtTheRootTipChangesNothing) {
    auto t = MakeTree("((1,2),3,4)", 0);
    NumberLengths(t.get());
    const auto image = Image(t.get());
    // Taxon 4, number 3, is already the root tip, so even the node links must stay byte for byte
    // the same.
    EXPECT_EQ(MoveCalculationRoot(t.get(), 3), NO_ERROR);
    EXPECT_EQ(Image(t.get()), image);
}

TEST(MoveCalculationRoot, RefusesRootedTreesAndForeignOutgroups) {
    auto rooted = MakeTree("((1,2),3)", 1);
    auto unrooted = MakeTree("((1,2),3,4)", 0);
    struct Case {
        Tree* tree;
        int outgroup;
    };
    // The rooted tree is refused although 0 is a valid tip. In the unrooted tree the tips are 0 to
    // 3, so 4 and 5 name interior nodes and 1000 names none.
    const Case cases[] = {
        {rooted.get(), 0}, {unrooted.get(), -1}, {unrooted.get(), 4}, {unrooted.get(), 5}, {unrooted.get(), 1000}};
    for (const Case& c : cases) {
        const auto image = Image(c.tree);
        const std::string out = qvtest::Captured([&] { EXPECT_EQ(MoveCalculationRoot(c.tree, c.outgroup), ERROR); });
        EXPECT_EQ(out, "   Problem moving calculation root\n") << c.outgroup;
        EXPECT_EQ(Image(c.tree), image);
    }
}

TEST(RootTree, SplitsTheRootTipBranchInHalves) {
    // The user tree's storage has room for a rooted tree.
    Tree* t = AllocateTree(4, 1);
    // The record is allocated for a rooted tree of 8 nodes and then set by hand to the unrooted
    // counts, 2 * 4 - 2 = 6 nodes and 2 interior ones. This has to come before the text is read,
    // so that it is read as unrooted.
    t->isRooted = 0;
    t->nNodes = 6;
    t->nIntNodes = 2;
    ASSERT_EQ(RecreateTree(t, "((1,2),3,4)"), NO_ERROR);
    NumberLengths(t);
    TreeNode* rootTip = t->root;
    // The branch of the root tip is stored on its only neighbour, so this 0.4 is the length that
    // rooting divides.
    TreeNode* neighbour = rootTip->left;
    neighbour->length = 0.4;
    TreeNode* nodesBefore = t->nodes;

    ASSERT_EQ(RootTree(t), NO_ERROR);
    // The node array must not move when there is room. The pointers rootTip and neighbour, taken
    // before the call, are used below and rely on that.
    EXPECT_EQ(t->nodes, nodesBefore);
    EXPECT_EQ(t->isRooted, 1);
    // Rooting adds two nodes: a top node, number 6, in the middle of the divided branch, and the
    // root above it, number 7. Only the top node counts as a new interior node.
    EXPECT_EQ(t->nNodes, 8);
    EXPECT_EQ(t->nIntNodes, 3);
    EXPECT_EQ(t->root->index, 7);
    EXPECT_EQ(t->root->length, 0.0);
    EXPECT_EQ(t->root->left->index, 6);
    EXPECT_EQ(t->root->left->left, rootTip);
    EXPECT_EQ(t->root->left->right, neighbour);
    EXPECT_DOUBLE_EQ(rootTip->length, 0.2);
    EXPECT_DOUBLE_EQ(neighbour->length, 0.2);
    qvtest::ExpectConsistentTree(t);
    FreeTree(t);
}

TEST(RootTree, GrowsStorageThatHasNoRoom) {
    auto t = MakeTree("(((1,2),(3,4)),5,6)", 0);
    NumberLengths(t.get());
    const std::string before = qvtest::WriteNewick(t.get(), true);
    // Six taxa need 2 * 6 - 2 = 10 nodes unrooted and 12 rooted, so the storage is exactly two
    // nodes short. No node pointer is held across the call, since growing may move the array.
    ASSERT_EQ(TreeNodeCapacity(t.get()), 10);
    ASSERT_EQ(RootTree(t.get()), NO_ERROR);
    EXPECT_GE(TreeNodeCapacity(t.get()), 12);
    qvtest::ExpectConsistentTree(t.get());
    EXPECT_EQ(t->root->left->left->index, 5);  // the old root tip

    // Derooting at the same outgroup gives the tree back.
    ASSERT_EQ(DerootTree(t.get(), 5), NO_ERROR);
    // The text includes the lengths and can be compared exactly, because halving a length and
    // adding the halves restores it without rounding.
    EXPECT_EQ(qvtest::WriteNewick(t.get(), true), before);
}

TEST(RootTree, RefusesARootedTree) {
    auto t = MakeTree("((1,2),3)", 1);
    const auto image = Image(t.get());
    const std::string out = qvtest::Captured([&] { EXPECT_EQ(RootTree(t.get()), ERROR); });
    EXPECT_EQ(out, "   Problem rooting tree\n");
    EXPECT_EQ(Image(t.get()), image);
}

TEST(DerootTree, JoinsTheTwoTopBranches) {
    // ((A:1,B:1):0.5,(C:1,D:1):0.5) derooted at A.
    auto t = MakeTree("((1,2),(3,4))", 1);
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode* p = &t->nodes[i];
        // This also gives 0.5 to the top node and the root, which are not branches of the tree.
        // Both are set back to 0 below.
        p->length = p->left == nullptr ? 1.0 : 0.5;
    }
    t->root->length = 0.0;
    t->root->left->length = 0.0;

    ASSERT_EQ(DerootTree(t.get(), 0), NO_ERROR);
    EXPECT_EQ(t->isRooted, 0);
    EXPECT_EQ(t->nNodes, 6);
    EXPECT_EQ(t->nIntNodes, 2);
    EXPECT_EQ(t->root->index, 0);
    EXPECT_EQ(t->root->left->length, 1.0);  // the branch from A's cherry node
    const auto lengths = qvtest::SplitLengths(t.get());
    // The cherry nodes of the two sides each carried 0.5. Once the nodes above them are gone, one
    // branch of 0.5 + 0.5 = 1 separates tips 2 and 3 from the rest.
    EXPECT_EQ(lengths.at({2, 3}), 1.0);  // the two joined top branches
    for (int tip = 1; tip < 4; tip++) EXPECT_EQ(lengths.at({tip}), 1.0);
    qvtest::ExpectConsistentTree(t.get());
}

TEST(DerootTree, RoundTripsWithRootTreeAtEveryOutgroup) {
    const char* texts[] = {"((1,2),3,4)", "(((1,2),(3,4)),5,6)", "((((1,2),3),4),(5,(6,7)),8)"};
    for (const char* text : texts) {
        auto t = MakeTree(text, 0);
        NumberLengths(t.get());
        const int n = qvtest::NumTips(t.get());
        for (int tip = 0; tip < n; tip++) {
            // After the first round this finds the tree already held at the tip, since the
            // previous round derooted it there.
            ASSERT_EQ(MoveCalculationRoot(t.get(), tip), NO_ERROR);
            // The reference is taken anew in each round, so small rounding differences do not add
            // up over the rounds.
            const auto before = qvtest::SplitLengths(t.get());
            ASSERT_EQ(RootTree(t.get()), NO_ERROR);
            qvtest::ExpectConsistentTree(t.get());
            // Deroot at another tip: the same unrooted tree, held elsewhere.
            const int other = (tip + 1) % n;
            ASSERT_EQ(DerootTree(t.get(), other), NO_ERROR);
            EXPECT_EQ(t->root->index, other);
            qvtest::ExpectConsistentTree(t.get());
            auto after = qvtest::SplitLengths(t.get());
            // Equal counts rule out extra splits, and the lookup by split below throws if one is
            // missing, so the two sets must match.
            ASSERT_EQ(after.size(), before.size());
            for (const auto& [split, length] : before) EXPECT_NEAR(after.at(split), length, 1e-12) << text;
        }
    }
}

TEST(DerootTree, RefusalsLeaveTheTreeUnchanged) {
    auto rooted = MakeTree("((1,2),(3,4))", 1);
    auto unrooted = MakeTree("((1,2),3,4)", 0);
    struct Case {
        Tree* tree;
        int outgroup;
    };
    // In turn: a tree that is already unrooted, a negative number, an interior node, and the root
    // node itself.
    const Case cases[] = {{unrooted.get(), 0}, {rooted.get(), -1}, {rooted.get(), 4}, {rooted.get(), 7}};
    for (const Case& c : cases) {
        const auto image = Image(c.tree);
        const std::string out = qvtest::Captured([&] { EXPECT_EQ(DerootTree(c.tree, c.outgroup), ERROR); });
        EXPECT_EQ(out, "   Problem derooting tree\n") << c.outgroup;
        EXPECT_EQ(Image(c.tree), image);
    }
}

TEST(DerootTree, TwoTaxonTree) {
    auto t = MakeTree("(1,2)", 1);
    // With two taxa the top node joins the tips directly, so both tips hang two levels below the
    // root.
    t->root->left->left->length = 0.3;
    t->root->left->right->length = 0.4;
    ASSERT_EQ(DerootTree(t.get(), 1), NO_ERROR);
    // Both the root and the top node go, which leaves two tips and no interior node. One tip
    // becomes the root, and the other carries the whole distance, 0.3 + 0.4.
    EXPECT_EQ(t->nNodes, 2);
    EXPECT_EQ(t->nIntNodes, 0);
    EXPECT_EQ(t->root->index, 1);
    EXPECT_EQ(t->root->left->index, 0);
    EXPECT_DOUBLE_EQ(t->root->left->length, 0.7);
}

}  // namespace
}  // namespace qv
