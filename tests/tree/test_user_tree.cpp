// The usertree command: the texts it accepts and refuses, the numbering and
// down passes of the trees it defines, their branch lengths, and the release
// of the tree.
#include "include/mem_allocs.h"
#include "interpreter/data.h"
#include "tree/user_tree_fixture.h"

#include "support/capture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace usertreetest {
namespace {

using qv::userTree;

class UserTreeParse : public UserTreeTest {
protected:
    void SetUp() override { LoadTaxa({"A", "B", "C", "D", "E"}); }
};

struct TreeCase {
    const char* text;
    bool defined;         // the tree is defined afterwards
    int isRooted;         // when defined
    int tips;             // tips in the down pass, the root tip included
    const char* message;  // a line the command prints
};

TEST_F(UserTreeParse, TextsAndTheirOutcome) {
    const TreeCase cases[] = {
        {"usertree = (A,B);", true, 1, 2, "   Defining a rooted user tree"},
        {"usertree = ((A,B),C);", true, 1, 3, "   Defining a rooted user tree"},
        {"usertree = ((A,B),(C,(D,E)));", true, 1, 5, "   Defining a rooted user tree"},
        {"usertree = (A,B,C);", true, 0, 3, "   Defining an unrooted user tree"},
        {"usertree = (A,B,(C,(D,E)));", true, 0, 5, "   Defining an unrooted user tree"},
        {"usertree = ((A,B),(C,D),E);", true, 0, 5, "   Defining an unrooted user tree"},
        {"usertree = (A:0.1,B:0.2,(C:0.3,D:0.4):0.5);", true, 0, 4, "   Defining an unrooted user tree"},
        {"usertree = (1,2,(3,5));", true, 0, 4, "   Defining an unrooted user tree"},
        {"usertree = (A);", true, 1, 1, "   Defining a rooted user tree"},
        // refusals
        {"usertree = (A,(B,C,D));", false, 0, 0, "   Tree is not bifurcating"},
        {"usertree = (A,(B,C,(D,E)));", false, 0, 0, "   ERROR: Tree is not bifurcating"},
        {"usertree = (A,B,C,D);", false, 0, 0, "   Tree is not bifurcating"},
        {"usertree = (A,A,B);", false, 0, 0, "   Taxon name A already used in tree"},
        {"usertree = (A,X);", false, 0, 0, "   Could not find taxon X in list of taxa"},
        {"usertree = (1,6);", false, 0, 0, "   Taxon number is out of range"},
        {"usertree = (A,1);", false, 0, 0, "   Taxon name 1 has already been used in tree"},
        {"usertree = (A,B));", false, 0, 0, "   Cannot go down"},
        {"usertree = (A,B),C;", false, 0, 0, "   Cannot go down"},
        {"usertree = (A,(B,C);", false, 0, 0, "   ERROR: Something wrong with user tree"},
        // a group of one member is no bifurcation (a tree of one taxon aside)
        {"usertree = (A,B,(C));", false, 0, 0, "   Tree is not bifurcating"},
        {"usertree = ((A),B,C);", false, 0, 0, "   Tree is not bifurcating"},
        {"usertree = (B,((C,D)));", false, 0, 0, "   Tree is not bifurcating"},
        {"usertree = ((A,B));", false, 0, 0, "   Tree is not bifurcating"},
        {"usertree = ((A));", false, 0, 0, "   Tree is not bifurcating"},
        {"usertree = ((((((((((A))))))))));", false, 0, 0, "   Too many nodes on user tree"},
        // only "," or ")" may follow a branch length: not a length after the
        // closing ")" of the whole tree
        {"usertree = (A,B,C):0.5;", false, 0, 0, "   Expecting"},
        {"usertree = ((A,B):1,C):2;", false, 0, 0, "   Expecting"},
        {"usertree = (A:1:2,B);", false, 0, 0, "   Expecting"},
        {"usertree = (A,);", false, 0, 0, "   Expecting"},
    };
    for (const TreeCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::string out;
        const int rc = Run(c.text, &out);
        EXPECT_EQ(rc, c.defined ? qv::NO_ERROR : qv::ERROR) << out;
        EXPECT_TRUE(Has(out, c.message)) << out;
        EXPECT_EQ(qv::isUserTreeDefined, c.defined ? 1 : 0);
        if (!c.defined || qv::isUserTreeDefined != 1) continue;
        EXPECT_EQ(userTree->isRooted, c.isRooted);
        // node counts are those of a tree of all five taxa
        EXPECT_EQ(userTree->nNodes, c.isRooted == 1 ? 10 : 8);
        EXPECT_EQ(userTree->nIntNodes, c.isRooted == 1 ? 4 : 3);
        int tips = 0;
        int used = 0;
        for (int i = 0; i < userTree->nNodes; i++) {
            const qv::TreeNode* p = userTree->allDownPass[i];
            if (p == nullptr) continue;
            used++;
            if ((p->left == nullptr && p->right == nullptr) || (c.isRooted == 0 && p == userTree->root)) tips++;
        }
        EXPECT_EQ(tips, c.tips);
        EXPECT_EQ(used, c.isRooted == 1 ? 2 * c.tips : 2 * c.tips - 2 + (c.tips == 1 ? 1 : 0));
    }
}

TEST_F(UserTreeParse, TheTwoNotBifurcatingMessagesDiffer) {
    std::string atTaxon;
    std::string atGroup;
    Run("usertree = (A,(B,C,D));", &atTaxon);
    Run("usertree = (A,(B,C,(D,E)));", &atGroup);
    EXPECT_EQ(atTaxon, "   Tree is not bifurcating\n");
    EXPECT_EQ(atGroup, "\n   ERROR: Tree is not bifurcating\n");
}

TEST_F(UserTreeParse, NeedsAMatrix) {
    qvtest::ResetProgram();
    std::string out;
    EXPECT_EQ(Run("usertree = (A,B);", &out), qv::ERROR);
    EXPECT_TRUE(Has(out, "   A matrix must be specified before a user tree can be defined\n")) << out;
    EXPECT_EQ(qv::memAllocs[qv::ALLOC_USERTREE], 0);
}

// Post-order numbering from numTaxa: tips keep their taxon numbers, the root
// node of a rooted tree takes the last number.
TEST_F(UserTreeParse, RootedTreeNumberingAndDownPasses) {
    RunOk("usertree = ((A,B),(C,(D,E)));");
    EXPECT_EQ(DownPassIndices(), (std::vector<int>{0, 1, 5, 2, 3, 4, 6, 7, 8, 9}));
    ASSERT_EQ(userTree->root, userTree->allDownPass[9]);
    EXPECT_EQ(userTree->root->left, &userTree->nodes[0]);
    EXPECT_EQ(userTree->root->right, nullptr);
    std::vector<int> interior;
    for (int i = 0; i < userTree->nIntNodes; i++) interior.push_back(userTree->intDownPass[i]->index);
    EXPECT_EQ(interior, (std::vector<int>{5, 6, 7, 8}));
    for (int i = 0; i < userTree->nNodes; i++) {
        EXPECT_EQ(userTree->nodes[i].marked, 0);
        EXPECT_EQ(userTree->nodes[i].memoryIndex, i);
    }
}

TEST_F(UserTreeParse, UnrootedTreeIsHeldAtTheOutgroup) {
    // The parse ends with E, the last taxon of the third group, as root tip
    // (it keeps its taxon number); the tree is then held at the outgroup A.
    RunOk("usertree = (A,B,(C,(D,E)));");
    ASSERT_EQ(userTree->isRooted, 0);
    EXPECT_EQ(userTree->root->index, 0);
    EXPECT_STREQ(userTree->root->label, "A");
    EXPECT_EQ(userTree->allDownPass[userTree->nNodes - 1], userTree->root);
    std::vector<int> indices = DownPassIndices();
    std::sort(indices.begin(), indices.end());
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    for (int i = 0; i < userTree->nIntNodes; i++) EXPECT_GE(userTree->intDownPass[i]->index, 5);
    EXPECT_EQ(Splits("A"), (std::vector<std::string>{"C D E ", "D E "}));

    RunOk("outgroup D;");
    EXPECT_EQ(userTree->root->index, 3);
    EXPECT_EQ(Splits("A"), (std::vector<std::string>{"C D E ", "D E "}));
}

TEST_F(UserTreeParse, TreeOfFewerTaxaKeepsTheCountsOfAllTaxa) {
    RunOk("usertree = (B,(C,D));");
    EXPECT_EQ(userTree->nNodes, 10);
    EXPECT_EQ(userTree->nIntNodes, 4);
    // Interior nodes from numTaxa (5), the root node last among those used.
    EXPECT_EQ(DownPassIndices(), (std::vector<int>{1, 2, 3, 5, 6, 7}));
    for (int i = 6; i < userTree->nNodes; i++) EXPECT_EQ(userTree->allDownPass[i], nullptr);

    // An unrooted tree without the outgroup keeps its own root tip, quietly.
    RunOk("usertree = (B,C,D);");
    EXPECT_EQ(userTree->root->index, 3);
    std::string out;
    EXPECT_EQ(Run("outgroup E;", &out), qv::NO_ERROR);
    EXPECT_FALSE(Has(out, "Problem")) << out;
    EXPECT_EQ(userTree->root->index, 3);
    RunOk("outgroup C;");
    EXPECT_EQ(userTree->root->index, 2);
}

TEST_F(UserTreeParse, OneLongLineOfManyTaxa) {
    qvtest::ResetProgram();
    std::vector<std::string> names;
    for (int i = 1; i <= 60; i++) names.push_back("taxon_" + std::to_string(i));
    LoadTaxa(names);
    // A caterpillar with lengths: (taxon_1:0.01,(taxon_2:0.02,(...)))
    std::string text;
    for (int i = 1; i < 60; i++) text += "(" + names[i - 1] + ":0.0" + std::to_string(i % 10 + 1) + ",";
    text += names[59] + ":0.5" + std::string(59, ')');
    RunOk("usertree = " + text + ";");
    EXPECT_EQ(userTree->isRooted, 1);
    EXPECT_EQ(DownPassIndices().size(), 120u);
    EXPECT_DOUBLE_EQ(Tip("taxon_60")->length, 0.5);
    EXPECT_DOUBLE_EQ(Tip("taxon_3")->length, 0.04);
}

class UserTreeNumbers : public UserTreeTest {
protected:
    void SetUp() override { LoadTaxa({"4", "B", "C", "D"}); }
};

// A number is first looked up as a taxon name, then taken as a taxon number.
TEST_F(UserTreeNumbers, ANumberIsANameFirst) {
    RunOk("usertree = ((4,3),B);");
    EXPECT_EQ(Tip("4")->index, 0);
    EXPECT_EQ(Tip("C")->index, 2);  // the label of a number is the stored name

    std::string out;
    EXPECT_EQ(Run("usertree = (4,1);", &out), qv::ERROR);
    EXPECT_TRUE(Has(out, "   Taxon name 1 has already been used in tree\n")) << out;
    EXPECT_EQ(Run("usertree = (1,4);", &out), qv::ERROR);
    EXPECT_TRUE(Has(out, "   Taxon 1 has already been used in tree\n")) << out;
}

class UserTreeLengths : public UserTreeTest {
protected:
    void SetUp() override { LoadTaxa({"A", "B", "C", "D"}); }
};

TEST_F(UserTreeLengths, LengthsAndTheirAbsence) {
    RunOk("usertree = ((A,B),(C,D));");
    EXPECT_EQ(qv::userBrlensDef, 0);
    for (int i = 0; i < userTree->nNodes; i++) EXPECT_EQ(userTree->nodes[i].length, 0.0);

    // A branch without a length in a tree with lengths gets the length of a
    // tree without lengths; the top node's branch cannot be typed.
    RunOk("usertree = ((A:1,B):0.25,(C:0,D:2));");
    EXPECT_EQ(qv::userBrlensDef, 1);
    const double fill = static_cast<double>(0.1f);
    EXPECT_EQ(Tip("A")->length, 1.0);
    EXPECT_EQ(Tip("B")->length, fill);
    EXPECT_EQ(Tip("A")->anc->length, 0.25);
    EXPECT_EQ(Tip("C")->length, 0.0);  // a length given as 0 stays as typed
    EXPECT_EQ(Tip("D")->length, 2.0);
    EXPECT_EQ(Tip("C")->anc->length, fill);
    EXPECT_EQ(userTree->root->left->length, 0.0);
    EXPECT_EQ(userTree->root->length, 0.0);
}

// The length after the last member of an unrooted tree is the branch of that
// member, also once the tree is held at another root tip.
TEST_F(UserTreeLengths, TheBranchOfTheRootTipStaysWithIt) {
    RunOk("outgroup C;");
    RunOk("usertree = (A:1,B:2,C:3);");
    EXPECT_EQ(userTree->root->index, 2);
    EXPECT_EQ(userTree->root->left->length, 3.0);
    RunOk("outgroup A;");
    EXPECT_EQ(userTree->root->index, 0);
    EXPECT_EQ(userTree->root->left->length, 1.0);
    EXPECT_EQ(TipBranch("B"), 2.0);
    EXPECT_EQ(TipBranch("C"), 3.0);
}

class UserTreeRelease : public UserTreeTest {
protected:
    void SetUp() override { LoadTaxa({"A", "B", "C"}); }
};

// A failed parse leaves no user tree; the next usertree frees the tree the
// failed one allocated (the sanitizer build reports a leak otherwise).
TEST_F(UserTreeRelease, RepeatedUsertreeAfterAFailedParse) {
    std::string out;
    EXPECT_EQ(Run("usertree = (A,A);", &out), qv::ERROR);
    EXPECT_EQ(qv::isUserTreeDefined, 0);
    EXPECT_EQ(Run("showtree;", &out), qv::NO_ERROR);
    EXPECT_TRUE(Has(out, "   A user tree has not been defined\n")) << out;
    EXPECT_EQ(Run("root;", &out), qv::ERROR);
    EXPECT_TRUE(Has(out, "   No tree in memory\n")) << out;
    EXPECT_EQ(Run("usertree = (A,(B,C);", &out), qv::ERROR);
    EXPECT_EQ(qv::isUserTreeDefined, 0);
    RunOk("usertree = (A,(B,C));");
    EXPECT_EQ(qv::isUserTreeDefined, 1);
    EXPECT_EQ(Run("usertree = (A,B,B);", &out), qv::ERROR);
    EXPECT_EQ(qv::isUserTreeDefined, 0);
    EXPECT_EQ(qv::memAllocs[qv::ALLOC_USERTREE], 1);
}

TEST_F(UserTreeRelease, FreedWithTheMatrix) {
    RunOk("usertree = (A,B,C);");
    ASSERT_EQ(qv::memAllocs[qv::ALLOC_USERTREE], 1);
    qvtest::StdoutCapture capture;
    qv::FreeMatrix();
    const std::string out = capture.Text();
    EXPECT_EQ(qv::memAllocs[qv::ALLOC_USERTREE], 0);
    EXPECT_EQ(userTree, nullptr);
    EXPECT_EQ(qv::isUserTreeDefined, 0);

    // A failed parse is freed with the matrix too.
    LoadTaxa({"A", "B", "C"});
    std::string failed;
    EXPECT_EQ(Run("usertree = (A,A);", &failed), qv::ERROR);
    ASSERT_EQ(qv::memAllocs[qv::ALLOC_USERTREE], 1);
    qvtest::Captured([] { qv::FreeMatrix(); });
    EXPECT_EQ(qv::memAllocs[qv::ALLOC_USERTREE], 0);
}

}  // namespace
}  // namespace usertreetest
