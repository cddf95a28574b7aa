// showtree, root, deroot and outgroup on the user tree, and the node listing.
#include "tree/show_tree.h"
#include "tree/user_tree_fixture.h"

#include "support/capture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace usertreetest {
namespace {

using qv::userTree;
using qvtest::Lines;

// Runs commands against a matrix of four taxa and compares the printed text, or the fields of the
// user tree, with values worked out by hand. Row, Dashes and Blanks build the expected drawing
// piece by piece, while Listing captures what ShowNodes prints. The drawings are compared whole,
// so a missing trailing blank fails a test just as a wrong branch does.
class UserTreeCommands : public UserTreeTest {
protected:
    // The order of the names matters to the listings below: A, B and C appear there as nodes 0, 1
    // and 2, and interior nodes are numbered from 4 on, after the four taxa.
    void SetUp() override { LoadTaxa({"A", "B", "C", "D"}); }

    // One line of the drawing: the three-blank margin, 59 positions, then
    // " name" on tip rows and " " on the rows between them.
    static std::string Row(const std::string& drawn, const std::string& name = "") {
        // The subtraction is unsigned, so drawn must not exceed 59 characters; a longer one would
        // wrap round to a huge count. "/" with 58 dashes is exactly 59 and gets no padding.
        std::string line = drawn + std::string(59 - drawn.size(), ' ');
        return "   " + line + " " + name + "\n";
    }
    // What ShowNodes prints for the whole user tree.
    static std::string Listing(int isRooted) {
        // The captured text is copied into the return value before the two guards are destroyed,
        // the capture first and echoQV's holder after it.
        qvtest::ScopedValue<int> echo(qv::echoQV, 1);
        qvtest::StdoutCapture capture;
        // The flag comes from the caller, not from the tree, so a test must pass the value that
        // suits its tree; with 1 each line of the listing also ends in a depth.
        qv::ShowNodes(userTree->root, 0, isRooted);
        return capture.Text();
    }
    static std::string Dashes(int n) { return std::string(static_cast<std::size_t>(n), '-'); }
    static std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
};

// Three tips take five rows, with joints on the rows between. The joint of A and B is at position
// 30, so its tips get 28 dashes after the corner: 30 + 1 + 28 = 59. The basal joint falls on B's
// row, which therefore starts with "+".
TEST_F(UserTreeCommands, ShowtreeDrawsARootedTree) {
    RunOk("usertree = ((A,B),C);");
    std::string out;
    ASSERT_EQ(Run("showtree;", &out), qv::NO_ERROR);
    const std::string expected = "\n   Tree is rooted:\n\n" + Row(Blanks(30) + "/" + Dashes(28), "A") +
                                 Row("/" + Dashes(29) + "+") + Row("+" + Blanks(29) + "\\" + Dashes(28), "B") +
                                 Row("|") + Row("\\" + Dashes(58), "C") + "\n";
    EXPECT_EQ(out, expected);
}

// The root tip is drawn below the rest of the tree. The "|" row above it is written out instead of
// using Row because that line ends right after the bar, without padding.
TEST_F(UserTreeCommands, ShowtreeDrawsAnUnrootedTreeAtItsRootTip) {
    RunOk("usertree = (A,B,C);");
    std::string out;
    ASSERT_EQ(Run("showtree;", &out), qv::NO_ERROR);
    // Held at the outgroup A, whose neighbour has C on the left, B on the right.
    const std::string expected = "\n   Tree is unrooted:\n\n" + Row("/" + Dashes(58), "C") + Row("|") +
                                 Row("+" + Dashes(58), "B") + "   |\n" + "   \\" + Dashes(58) + " A\n" + "\n";
    EXPECT_EQ(out, expected);
}

// With a single tip there is no joint to draw, so the one row is 59 blanks followed by the name,
// and the tree still counts as rooted.
TEST_F(UserTreeCommands, ShowtreeOfATreeWithoutAnInteriorTopNode) {
    RunOk("usertree = (A);");
    std::string out;
    ASSERT_EQ(Run("showtree;", &out), qv::NO_ERROR);
    EXPECT_EQ(out, "\n   Tree is rooted:\n\n" + Row("", "A") + "\n");
}

// A and C are in the matrix but not in the tree. Two tips give three rows, so absent taxa must not
// leave blank rows behind.
TEST_F(UserTreeCommands, ShowtreeOfAFewerTaxaTreeDrawsOnlyItsNodes) {
    RunOk("usertree = (B,D);");
    std::string out;
    ASSERT_EQ(Run("showtree;", &out), qv::NO_ERROR);
    EXPECT_EQ(out,
              "\n   Tree is rooted:\n\n" + Row("/" + Dashes(58), "B") + Row("+") + Row("\\" + Dashes(58), "D") + "\n");
}

// A tree of more levels than the 60 columns still spreads its levels over
// the columns (one each), instead of drawing every node in the first column.
class UserTreeDeep : public UserTreeTest {
protected:
    // 64 taxa allow a ladder of 63 nested groups, more than the columns can hold.
    void SetUp() override {
        for (int i = 1; i <= 64; i++) names_.push_back("t" + std::to_string(i));
        LoadTaxa(names_);
    }
    std::vector<std::string> names_;
};

TEST_F(UserTreeDeep, ATreeDeeperThanTheColumnsStillDraws) {
    std::string text;
    // Builds (t1,(t2,( and so on up to (t63, with one parenthesis opened per pass; t64 and 63
    // closing parentheses then complete the ladder.
    for (int i = 1; i < 64; i++) text += "(" + names_[i - 1] + ",";
    text += names_[63] + std::string(63, ')');
    RunOk("usertree = " + text + ";");
    std::string out;
    ASSERT_EQ(Run("showtree;", &out), qv::NO_ERROR);
    int tipLines = 0;
    std::size_t deepestJoint = 0;
    for (const std::string& line : Lines(out)) {
        // Counting from 0, the margin fills 0 to 2, the drawing 3 to 61, and a blank stands at 62,
        // so a tip's name begins at 63. The size test keeps the index within the line.
        if (line.size() > 63 && line[63] == 't') tipLines++;
        // The search from the right finds the deepest joint of a row. Its "not found" value is the
        // largest size_t, so it must be excluded before the comparison or it would win.
        const std::size_t joint = line.rfind('+');
        if (joint != std::string::npos && joint > deepestJoint) deepestJoint = joint;
    }
    EXPECT_EQ(tipLines, 64);
    // The joints of the levels that fit lie in the drawing, the deepest in
    // its last column (3 blanks of margin, then 59 columns).
    EXPECT_EQ(deepestJoint, 3u + 58u) << out;
}

// The steps build on each other: no tree, a tree rooted as written, the same tree derooted, then
// rooted again on B. Asking for the state the tree already has is reported but still returns
// NO_ERROR.
TEST_F(UserTreeCommands, RootAndDerootMessages) {
    std::string out;
    EXPECT_EQ(Run("root;", &out), qv::ERROR);
    EXPECT_TRUE(Has(out, "   No tree in memory\n")) << out;
    EXPECT_EQ(Run("deroot;", &out), qv::ERROR);
    EXPECT_TRUE(Has(out, "   No tree in memory\n")) << out;

    RunOk("usertree = ((A,B),(C,D));");
    EXPECT_EQ(Run("root;", &out), qv::NO_ERROR);
    EXPECT_TRUE(Has(out, "   Tree is already rooted\n")) << out;
    EXPECT_EQ(Run("deroot;", &out), qv::NO_ERROR);
    EXPECT_TRUE(Has(out, "   Derooting user tree\n")) << out;
    EXPECT_EQ(Run("deroot;", &out), qv::NO_ERROR);
    EXPECT_TRUE(Has(out, "   Tree is already unrooted\n")) << out;
    RunOk("outgroup B;");
    EXPECT_EQ(Run("root;", &out), qv::NO_ERROR);
    EXPECT_TRUE(Has(out, "   Rooting user tree midway between the outgroup (B) and the ingroup\n")) << out;
    EXPECT_EQ(userTree->isRooted, 1);
}

// Four tips and two interior nodes make 6 nodes; rooting adds a top interior node and a root node
// below it, giving 8 nodes, 3 of them interior. A's branch of 0.4 is split into 0.2 on each side
// of the new top node.
TEST_F(UserTreeCommands, RootPlacesTheRootMidwayOnTheOutgroupBranch) {
    RunOk("usertree = (A:0.4,B:1,(C:2,D:3):0.5);");
    RunOk("root;");
    ASSERT_EQ(userTree->isRooted, 1);
    EXPECT_EQ(userTree->nNodes, 8);
    EXPECT_EQ(userTree->nIntNodes, 3);
    const qv::TreeNode* a = Tip("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->anc->anc, userTree->root);
    EXPECT_DOUBLE_EQ(a->length, 0.2);
    // A may be the left or the right child, so its sister is picked by comparing pointers.
    const qv::TreeNode* other = a->anc->left == a ? a->anc->right : a->anc->left;
    EXPECT_DOUBLE_EQ(other->length, 0.2);
    EXPECT_EQ(userTree->root->length, 0.0);
    // The root takes the highest number, 7 of 0 to 7, and comes last in the down pass, after its
    // descendants.
    EXPECT_EQ(userTree->root->index, 7);
    EXPECT_EQ(userTree->allDownPass[7], userTree->root);
}

// The reverse of rooting: 8 nodes become 6 and 3 interior nodes become 2. The two basal branches,
// 0.5 each, merge into one of 1.0, held by the node above which C and D sit.
TEST_F(UserTreeCommands, DerootJoinsTheTwoTopBranches) {
    RunOk("usertree = ((A:1,B:1):0.5,(C:1,D:1):0.5);");
    RunOk("deroot;");
    ASSERT_EQ(userTree->isRooted, 0);
    EXPECT_EQ(userTree->nNodes, 6);
    EXPECT_EQ(userTree->nIntNodes, 2);
    EXPECT_STREQ(userTree->root->label, "A");
    const qv::TreeNode* ab = Tip("B")->anc;
    const qv::TreeNode* cd = Tip("C")->anc;
    ASSERT_EQ(cd->anc, ab);
    EXPECT_DOUBLE_EQ(cd->length, 1.0);
    EXPECT_EQ(Splits("A"), (std::vector<std::string>{"C D "}));
    // With two nodes gone, the numbers in use must still lie within 0 to 5.
    for (int i = 0; i < userTree->nNodes; i++) EXPECT_LT(userTree->allDownPass[i]->index, 6);
}

// root and deroot undo each other; outgroup moves only an unrooted tree.
TEST_F(UserTreeCommands, RoundTripsKeepTopologyAndLengths) {
    RunOk("usertree = (A:1,(B:2,C:3):4,D:5);");
    const std::vector<std::string> splits = {"B C "};
    EXPECT_EQ(Splits("A"), splits);
    const char* const labels[] = {"A", "B", "C", "D"};
    // In the order of labels. The interior branch of 4 is not listed here and is covered by the
    // total: 1 + 2 + 3 + 5 + 4 = 15.
    const std::vector<double> lengths = {1, 2, 3, 5};
    auto totalLength = [] {
        double sum = 0.0;
        // The node without an ancestor is skipped. In an unrooted tree that loses nothing, as the
        // root tip's branch is stored on its neighbour.
        for (int i = 0; i < userTree->nNodes; i++)
            if (userTree->allDownPass[i]->anc != nullptr) sum += userTree->allDownPass[i]->length;
        return sum;
    };
    EXPECT_DOUBLE_EQ(totalLength(), 15.0);

    // Each command starts from the tree the previous one left, and the last brings it back to A,
    // so errors would add up over the moves.
    for (const char* og : {"outgroup C;", "outgroup D;", "outgroup A;"}) {
        SCOPED_TRACE(og);
        RunOk(og);
        EXPECT_EQ(Splits("A"), splits);
        for (int i = 0; i < 4; i++) EXPECT_DOUBLE_EQ(TipBranch(labels[i]), lengths[i]);
        EXPECT_DOUBLE_EQ(totalLength(), 15.0);
    }

    RunOk("outgroup B;");
    RunOk("root;");
    // Half of B's branch of 2; the other half lies on the far side of the root until deroot joins
    // them again.
    EXPECT_DOUBLE_EQ(Tip("B")->length, 1.0);
    const int rootIndex = userTree->root->index;
    RunOk("outgroup D;");  // a rooted tree is not moved
    EXPECT_EQ(userTree->root->index, rootIndex);
    EXPECT_EQ(Tip("B")->anc->anc, userTree->root);
    RunOk("deroot;");  // derooted at the outgroup D
    EXPECT_EQ(userTree->isRooted, 0);
    EXPECT_STREQ(userTree->root->label, "D");
    EXPECT_EQ(Splits("A"), splits);
    for (int i = 0; i < 4; i++) EXPECT_DOUBLE_EQ(TipBranch(labels[i]), lengths[i]);
    EXPECT_DOUBLE_EQ(totalLength(), 15.0);
    std::string out;
    Run("showtree;", &out);
    EXPECT_TRUE(Has(out, "   Tree is unrooted:")) << out;
}

// A's length of 1 is printed on node 4, its neighbour, since the root tip's branch is held there.
// The left child is listed before the right, and a missing link shows as the -1 that Dex gives for
// null.
TEST_F(UserTreeCommands, ShowNodesListsEveryNode) {
    RunOk("usertree = (A:1,B:2,C:3);");
    const std::string out = Listing(0);
    EXPECT_EQ(out,
              "    N 0 (l=4 r=-1 a=-1) (A) \n"
              "     N 4 (l=2 r=1 a=0) 1.000000000000000 \n"
              "       N 2 (l=-1 r=-1 a=4) 3.000000000000000 (C) \n"
              "       N 1 (l=-1 r=-1 a=4) 2.000000000000000 (B) \n");
    EXPECT_EQ(qv::Dex(nullptr), -1);
}

// The root and the top node print X.XXXXXX in place of a length. Node 4, whose branch was given no
// length, shows 0.1 as rounded to single precision.
TEST_F(UserTreeCommands, ShowNodesOfARootedTree) {
    RunOk("usertree = ((A:1,B:2),C:3);");
    const std::string out = Listing(1);
    const std::string d = "depth=0.000000000000000\n";
    EXPECT_EQ(out, "    N 6 (l=5 r=-1 a=-1) X.XXXXXX " + d + "     N 5 (l=4 r=2 a=6) X.XXXXXX " + d +
                       "       N 4 (l=0 r=1 a=5) 0.100000001490116 " + d +
                       "         N 0 (l=-1 r=-1 a=4) 1.000000000000000 (A) " + d +
                       "         N 1 (l=-1 r=-1 a=4) 2.000000000000000 (B) " + d +
                       "       N 2 (l=-1 r=-1 a=5) 3.000000000000000 (C) " + d);
}

}  // namespace
}  // namespace usertreetest
