// Rebuilding trees from the Newick text of tree files.
#include "tree/tree_rooting.h"
#include "tree/tree_utils.h"

#include "support/tree_test_support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace qv {
namespace {

TEST(RecreateTree, UnrootedTextHangsFromItsThirdMember) {
    Tree* t = AllocateTree(4, 0);
    // An unrooted tree of n taxa has 2n - 2 nodes, here 6. The last tip of the text becomes the
    // root, so taxon 4, numbered 3, sits on top.
    ASSERT_EQ(RecreateTree(t, "((1,2),3,4)"), NO_ERROR);
    EXPECT_EQ(t->nNodes, 6);
    EXPECT_EQ(t->root->index, 3);
    EXPECT_EQ(t->root, &t->nodes[5]);
    // Interior nodes are numbered from 4 in the order their parentheses open, so the outer group
    // is 4 and the inner one 5. The down pass visits descendants first and so lists them the other
    // way round.
    EXPECT_EQ(t->intDownPass[0]->index, 5);
    EXPECT_EQ(t->intDownPass[1]->index, 4);
    EXPECT_EQ(t->nodes[0].index, 4);
    EXPECT_EQ(t->nodes[1].index, 5);
    qvtest::ExpectConsistentTree(t);
    FreeTree(t);
}

TEST(RecreateTree, RootedTextGetsARootNodeAboveNodeZero) {
    Tree* t = AllocateTree(4, 1);
    ASSERT_EQ(RecreateTree(t, "((1,2),(3,4))"), NO_ERROR);
    // The text itself needs seven nodes, three groups and four tips. The eighth, at position and
    // number 7, is the added root, whose left child is the outer group.
    EXPECT_EQ(t->root, &t->nodes[7]);
    EXPECT_EQ(t->root->index, 7);
    EXPECT_EQ(t->root->left, &t->nodes[0]);
    qvtest::ExpectConsistentTree(t);
    FreeTree(t);
}

TEST(RecreateTree, ReadsOverBranchLengthsAndBlanks) {
    Tree* t = AllocateTree(4, 0);
    // The lengths cover a negative exponent, plain decimals and a capital E with a plus sign. They
    // are read past and do not affect the shape compared below.
    ASSERT_EQ(RecreateTree(t, "((1:1.5e-05,2:0.100000):0.2, 3:3.000000 ,4:1E+02)"), NO_ERROR);
    EXPECT_EQ(qvtest::WriteNewick(t), "((1,2),3,4)");
    FreeTree(t);
}

// A left comb of the taxa first .. last: (((first,first+1),...),last).
std::string LeftComb(int first, int last) {
    // LeftComb(1, 3) grows from "1" to "(1,2)" to "((1,2),3)". When first equals last the result
    // is the bare number without parentheses.
    std::string text = std::to_string(first);
    for (int k = first + 1; k <= last; k++) text = "(" + text + "," + std::to_string(k) + ")";
    return text;
}

// A right comb: (first,(first+1,(...,last))).
std::string RightComb(int first, int last) {
    // Built from the inside out: RightComb(12, 14) grows from "14" to "(13,14)" to "(12,(13,14))".
    std::string text = std::to_string(last);
    for (int k = last - 1; k >= first; k--) text = "(" + std::to_string(k) + "," + text + ")";
    return text;
}

TEST(RecreateTree, RebuildsEveryTreeItWrites) {
    // The texts of the tree files (children in the order written) come back
    // unchanged, for rooted and unrooted trees of several sizes.
    struct Case {
        const char* text;
        int isRooted;
    };
    const Case cases[] = {
        {"(1,2,3)", 0}, {"((1,2),3,4)", 0}, {"(1,(2,3),4)", 0},           {"(((1,5),(2,4)),(3,7),6)", 0},
        {"(1,2)", 1},   {"((1,2),3)", 1},   {"(((1,2),3),(4,(5,6)))", 1},
    };
    // The ranges must join without gap or overlap, since each taxon has to occur exactly once: 11
    // + 23 + 1 = 35 taxa here and 40 + 30 = 70 in the rooted tree. The combs nest deeply on the
    // left in one part and on the right in the other.
    const std::string large = "(" + LeftComb(1, 11) + "," + RightComb(12, 34) + ",35)";
    const std::string largeRooted = "(" + LeftComb(1, 40) + "," + RightComb(41, 70) + ")";
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // The cases keep only pointers into these strings, so both strings must outlive the loop and
    // stay unmodified.
    all.push_back({large.c_str(), 0});
    all.push_back({largeRooted.c_str(), 1});
    for (const Case& c : all) {
        auto t = qvtest::MakeTree(c.text, c.isRooted);
        ASSERT_NE(t->root, nullptr) << c.text;
        EXPECT_EQ(qvtest::WriteNewick(t.get()), c.text);
        qvtest::ExpectConsistentTree(t.get());
    }
}

TEST(RecreateTree, MalformedTextFailsWithAMessage) {
    struct Case {
        const char* text;
        // The taxon count sets the size of the tree and the range of allowed numbers, so the same
        // text may fit one tree and fail for another.
        int nTaxa;
        int isRooted;
        const char* message;
    };
    // Some texts break more than one rule, and the message shows which check comes first.
    // "((1),2,3)" also needs five nodes where four exist, but is refused for its group of one.
    // "(((1,2),3),4)" runs out of nodes before taxon 4 is found out of range. The twenty-digit
    // number must be echoed digit for digit although it fits no 64-bit integer. A closing
    // semicolon is refused too, so callers must pass the text without it.
    const Case cases[] = {
        {"((1,2),3", 3, 1, "   Tree description has unbalanced parentheses\n"},
        {"((1,2),3,4", 4, 0, "   Tree description has unbalanced parentheses\n"},
        {"((1,2),3,4))", 4, 0, "   Tree description is malformed\n"},
        {"((1,2),3,4);", 4, 0, "   Tree description is malformed\n"},
        {"((1,2),3,5)", 4, 0, "   Taxon number 5 in tree description is out of range\n"},
        {"((1,2),3,0)", 4, 0, "   Taxon number 0 in tree description is out of range\n"},
        {"((1,2),3,99999999999999999999)", 4, 0,
         "   Taxon number 99999999999999999999 in tree description is out of range\n"},
        {"((1,1),3,4)", 4, 0, "   Taxon 1 appears more than once in tree description\n"},
        {"((1,2,3),4)", 4, 1, "   Tree description is not a bifurcating tree of all taxa\n"},
        {"(1,2,3,4)", 4, 0, "   Tree description is not a bifurcating tree of all taxa\n"},
        {"((1),2,3)", 3, 0, "   Tree description is not a bifurcating tree of all taxa\n"},
        {"((1,2),3)", 4, 0, "   Tree description is not a bifurcating tree of all taxa\n"},
        {"((1,2),(3,4))", 4, 0, "   Tree description has more nodes than the tree can hold\n"},
        {"(((1,2),3),4)", 3, 1, "   Tree description has more nodes than the tree can hold\n"},
        {"((1,2)(3,4))", 4, 1, "   Tree description is malformed\n"},
        {"((1,2)x,3,4)", 4, 0, "   Tree description is malformed\n"},
        {"((a,2),3,4)", 4, 0, "   Tree description is malformed\n"},
        {"((,2),3,4)", 4, 0, "   Tree description is malformed\n"},
        {"((1:0.1:0.2,2),3,4)", 4, 0, "   Tree description is malformed\n"},
        {"", 4, 0, "   Tree description is malformed\n"},
        {"1,2,3,4", 4, 0, "   Tree description is malformed\n"},
    };
    for (const Case& c : cases) {
        Tree* t = AllocateTree(c.nTaxa, c.isRooted);
        ASSERT_NE(t, nullptr);
        int status = NO_ERROR;
        const std::string out = qvtest::Captured([&] { status = RecreateTree(t, c.text); });
        EXPECT_EQ(status, ERROR) << c.text;
        EXPECT_EQ(out, c.message) << c.text;
        // A failed call must leave no root, so that a half-built tree cannot be taken for a
        // finished one.
        EXPECT_EQ(t->root, nullptr) << c.text;
        FreeTree(t);
    }
}

TEST(RecreateTree, RecordCanBeReusedAfterAFailure) {
    Tree* t = AllocateTree(4, 0);
    // The first text breaks off after taxa 1, 2 and 3 have been read. If any mark of them
    // survived, the next call would report them as repeated. The message is captured only to keep
    // it out of the test output.
    qvtest::Captured([&] { RecreateTree(t, "((1,2),(3"); });
    ASSERT_EQ(RecreateTree(t, "((1,3),2,4)"), NO_ERROR);
    EXPECT_EQ(qvtest::WriteNewick(t), "((1,3),2,4)");
    qvtest::ExpectConsistentTree(t);
    FreeTree(t);
}

}  // namespace
}  // namespace qv
