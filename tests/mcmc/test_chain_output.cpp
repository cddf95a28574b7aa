// The sample files of a run: names, creation and the overwrite rules, the
// text buffer, the Newick writer with the outgroup ordering, the tree-file
// header with its translate block, and closing.
#include "run/run_output.h"
#include "tree/run_trees.h"
#include "tree/tree_utils.h"
#include "mcmc/output_files.h"

#include "support/capture.h"
#include "support/chain_test_support.h"
#include "support/run_fixture.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace chaintest {
namespace {

using qvtest::ReadFile;

// Replaces whatever the file held. Binary mode keeps the line ends as given, so contents can be
// compared byte for byte.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string TempPath(const std::string& name) { return testing::TempDir() + "chain-output-" + name; }

// The tree part appears only with more than one tree and the run part only with more than one run,
// tree before run. The parameter file is shared by the trees of a run and has no tree part: tree 1
// of 3 in run 4 of 5 gives x.run4.p but x.tree1.run4.t.
TEST(ChainOutput, FileNamesForRunsAndTrees) {
    struct Case {
        int tree, nTrees, run, nRuns;
        const char *parm, *trees, *cal;
    };
    const Case cases[] = {
        {1, 1, 1, 1, "x.p", "x.t", "x.cal"},
        {1, 1, 2, 2, "x.run2.p", "x.run2.t", "x.run2.cal"},
        {2, 2, 1, 1, "x.p", "x.tree2.t", "x.tree2.cal"},
        {1, 3, 4, 5, "x.run4.p", "x.tree1.run4.t", "x.tree1.run4.cal"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(qv::ParmFileName("x", k.run, k.nRuns), k.parm);
        EXPECT_EQ(qv::TreeFileName("x", k.tree, k.nTrees, k.run, k.nRuns), k.trees);
        EXPECT_EQ(qv::CalFileName("x", k.tree, k.nTrees, k.run, k.nRuns), k.cal);
    }
    EXPECT_EQ(qv::McmcFileName("x"), "x.mcmc");
    // A stem far longer than the old 100-byte name buffer keeps every character.
    const std::string stem(300, 's');
    EXPECT_EQ(qv::TreeFileName(stem, 2, 2, 3, 4), stem + ".tree2.run3.t");
}

// The buffer has to hold the text and its final zero. Ten characters need 11 bytes, so a buffer of
// 10 must grow. The new size is the text length plus 100, giving 110 here and 102 for "ab". The
// buffer belongs to the caller, who frees it.
TEST(ChainOutput, SaveSprintfGrowsWhenTheTerminatingZeroDoesNotFit) {
    char* buf = static_cast<char*>(std::malloc(10));
    int size = 10;
    ASSERT_EQ(qv::SaveSprintf(&buf, &size, "%s", "123456789"), qv::NO_ERROR);  // 9 + 1 fit
    EXPECT_EQ(size, 10);
    EXPECT_STREQ(buf, "123456789");
    ASSERT_EQ(qv::SaveSprintf(&buf, &size, "%d%s", 1, "234567890"), qv::NO_ERROR);  // exactly 10
    EXPECT_EQ(size, 110);
    EXPECT_STREQ(buf, "1234567890");
    std::free(buf);
    // A null buffer of size 0 is a valid start; the first call allocates it.
    char* none = nullptr;
    int zero = 0;
    ASSERT_EQ(qv::SaveSprintf(&none, &zero, "%s", "ab"), qv::NO_ERROR);
    EXPECT_EQ(zero, 102);
    EXPECT_STREQ(none, "ab");
    std::free(none);
}

// Links node `parent` to its children.
void Join(qv::TreeNode* parent, qv::TreeNode* left, qv::TreeNode* right) {
    parent->left = left;
    parent->right = right;
    left->anc = parent;
    if (right != nullptr) right->anc = parent;
}

// ((1,2),3,4) unrooted with taxon 4 as the root tip, lengths as given.
qv::Tree* FourTaxonTree() {
    qv::Tree* t = qv::AllocateTree(4, 0);
    qv::TreeNode* n = t->nodes;
    // Nodes 0 to 3 are the tips, printed as taxa 1 to 4, and nodes 4 and 5 are interior.
    for (int i = 0; i < 6; i++) n[i].index = i;
    qv::TreeNode* b = &n[4];
    qv::TreeNode* a = &n[5];
    Join(b, &n[0], &n[1]);
    Join(a, b, &n[2]);
    // The root tip has the rest of the tree as its only child. The length of `a` is thus the
    // branch to taxon 4, which is why the writer prints 0.4 beside 4.
    n[3].left = a;
    a->anc = &n[3];
    t->root = &n[3];
    n[0].length = 0.1;
    n[1].length = 0.2;
    b->length = 0.05;
    n[2].length = 0.3;
    a->length = 0.4;
    // The down-pass order is derived from the links, so it is computed after they are all set. The
    // caller frees the tree.
    qv::GetDownPass(t);
    return t;
}

std::string Newick(qv::Tree* t, int brlens) {
    // The writer leaves its text in the global printString, which is emptied before and after so
    // that no text runs into the next call. Writing starts at the node above the root, not at the
    // root itself.
    qv::printString.clear();
    EXPECT_EQ(qv::WriteTreeToFile(t->root->left, brlens, t->isRooted), qv::NO_ERROR);
    std::string s = qv::printString;
    qv::printString.clear();
    return s;
}

TEST(ChainOutput, UnrootedTreesEndWithTheRootTipAndRootedTreesHaveTwoMembers) {
    qv::Tree* u = FourTaxonTree();
    EXPECT_EQ(Newick(u, 1), "((1:0.100000,2:0.200000):0.050000,3:0.300000,4:0.400000)");
    EXPECT_EQ(Newick(u, 0), "((1,2),3,4)");
    qv::FreeTree(u);

    qv::Tree* r = qv::AllocateTree(3, 1);
    qv::TreeNode* n = r->nodes;
    // Three tips, the interior nodes 3 and 4, and node 5 as the root below them. Node 4 is where
    // the written tree starts, and it has exactly two children.
    for (int i = 0; i < 6; i++) n[i].index = i;
    Join(&n[3], &n[0], &n[1]);
    Join(&n[4], &n[3], &n[2]);
    n[5].left = &n[4];
    n[4].anc = &n[5];
    r->root = &n[5];
    r->isRooted = 1;
    n[0].length = 0.5;
    n[1].length = 0.25;
    n[2].length = 1.0;
    n[3].length = 0.125;
    n[4].length = 9.0;  // below the root node: never written
    qv::GetDownPass(r);
    EXPECT_EQ(Newick(r, 1), "((1:0.500000,2:0.250000):0.125000,3:1.000000)");
    EXPECT_EQ(Newick(r, 0), "((1,2),3)");

    // Calibrated trees carry ages (depth / clock rate).
    n[0].nodeDepth = n[1].nodeDepth = n[2].nodeDepth = 0.0;
    // With clock rate 0.5 the depth 0.5 becomes age 1.000000, while the tips stay at 0. The depth
    // of node 4 doesn't appear in the text.
    n[3].nodeDepth = 0.5;
    n[4].nodeDepth = 1.0;
    qv::printString.clear();
    ASSERT_EQ(qv::WriteCalTreeToFile(r->root->left, 0.5), qv::NO_ERROR);
    EXPECT_EQ(qv::printString, "((1:0.000000,2:0.000000):1.000000,3:0.000000)");
    qv::printString.clear();
    qv::FreeTree(r);
}

TEST(ChainOutput, OrderTaxaPutsTheOutgroupAndSmallerTaxaFirst) {
    qvtest::ScopedValue outgroup(qv::localOutGroup);
    // Rooted ((1,2),(3,4)) with outgroup taxon 4 (index 3).
    qv::Tree* r = qv::AllocateTree(4, 1);
    qv::TreeNode* n = r->nodes;
    for (int i = 0; i < 8; i++) n[i].index = i;
    // Taxon 2 is joined to the left of taxon 1, and the outgroup sits on the right of the
    // right-hand pair, so both pairs and the top node need turning.
    Join(&n[4], &n[1], &n[0]);
    Join(&n[5], &n[2], &n[3]);
    Join(&n[6], &n[4], &n[5]);
    n[7].left = &n[6];
    n[6].anc = &n[7];
    r->root = &n[7];
    r->isRooted = 1;
    qv::GetDownPass(r);
    qv::localOutGroup = 3;
    qv::OrderTaxa(r);
    // The side holding the outgroup comes first, and the outgroup comes first within it. The other
    // pair is sorted by taxon number.
    EXPECT_EQ(Newick(r, 0), "((4,3),(1,2))");
    // The down passes follow the new order (left before right).
    EXPECT_EQ(r->allDownPass[0]->index, 3);
    qv::FreeTree(r);

    // Unrooted, root tip taxon 1: the subtree with the smaller taxon first.
    qv::Tree* u = qv::AllocateTree(4, 0);
    n = u->nodes;
    for (int i = 0; i < 6; i++) n[i].index = i;
    // Here the children are 4 and (3,2). The pair moves forward because its smallest taxon, 2, is
    // below 4, and within it 2 goes before 3. The root tip is still written last.
    Join(&n[4], &n[2], &n[1]);
    Join(&n[5], &n[3], &n[4]);
    n[0].left = &n[5];
    n[5].anc = &n[0];
    u->root = &n[0];
    qv::GetDownPass(u);
    qv::localOutGroup = 0;
    qv::OrderTaxa(u);
    EXPECT_EQ(Newick(u, 0), "((2,3),4,1)");
    qv::FreeTree(u);
}

// The tests change global run settings and file pointers, so everything is reset after each one,
// also when an assertion ends the test early.
class ChainFiles : public ::testing::Test {
protected:
    void TearDown() override { qvtest::ResetProgram(); }
};

TEST_F(ChainFiles, EveryFileOfTheRunIsOpenedAndTreeFilesEndOnceWhenClosed) {
    struct Case {
        int nRuns, nTrees, diagn;
        std::vector<std::string> files;
    };
    const std::vector<Case> cases = {
        {2, 1, 1, {"a.run1.p", "a.run2.p", "a.run1.t", "a.run2.t", "a.mcmc"}},
        {1, 2, 0, {"a.p", "a.tree1.t", "a.tree2.t"}},
    };
    for (const Case& k : cases) {
        // Each case has its own directory, named after its run and tree counts, so files of one
        // case can't be mistaken for those of another. It is created before the files are opened
        // in it.
        const std::string stem = TempPath(std::to_string(k.nRuns) + "-" + std::to_string(k.nTrees));
        qv::chainParams.fileName = stem + "/a";
        std::filesystem::create_directories(stem);
        qv::chainParams.nRuns = k.nRuns;
        qv::chainParams.mcmcDiagn = k.diagn;
        qv::numTrees = k.nTrees;
        qv::numCalibratedTrees = 0;
        const std::string out = Printed([] { EXPECT_EQ(qv::PreparePrintFiles(), qv::NO_ERROR); });
        EXPECT_EQ(out, "");  // new files are created silently
        EXPECT_EQ(qv::memAllocs[qv::ALLOC_FILEPTRS], 1);
        EXPECT_EQ(qv::fpMcmc != nullptr, k.diagn == 1);
        qv::CloseQVPrintFiles();
        // Closing a second time must change nothing: the tree files are expected to hold exactly
        // one "end;" line.
        qv::CloseQVPrintFiles();
        for (const std::string& f : k.files) {
            const std::string path = stem + "/" + f;
            ASSERT_TRUE(std::filesystem::exists(path)) << path;
            // Of the names listed, only the tree files end in 't'. The others must exist but stay
            // empty.
            const bool isTree = f.back() == 't';
            EXPECT_EQ(ReadFile(path), isTree ? "end;\n" : "") << path;
        }
        EXPECT_FALSE(std::filesystem::exists(stem + "/a.mcmc") && k.diagn == 0);
        // Releases the pointers and clears their allocation mark. Without it the next case would
        // be refused, as the end of this test shows.
        qv::FreeFilePointers();
        EXPECT_EQ(qv::memAllocs[qv::ALLOC_FILEPTRS], 0);
        EXPECT_EQ(qv::fpParm, nullptr);
        std::filesystem::remove_all(stem);
    }
    // A second allocation while the pointers are held is refused.
    qv::chainParams.fileName = TempPath("twice");
    qv::chainParams.nRuns = 1;
    qv::chainParams.mcmcDiagn = 0;
    qv::numTrees = 1;
    qv::echoQV = 0;
    ASSERT_EQ(qv::PreparePrintFiles(), qv::NO_ERROR);
    const std::string again = Printed([] { EXPECT_EQ(qv::PreparePrintFiles(), qv::ERROR); });
    EXPECT_EQ(again, "   File pointers already allocated in PreparePrintFiles\n");
    qv::FreeFilePointers();
    // One run and one tree give names without a run or tree part.
    std::remove((TempPath("twice") + ".p").c_str());
    std::remove((TempPath("twice") + ".t").c_str());
}

TEST_F(ChainFiles, AnExistingFileIsOverwrittenOrAppendedAsTheSettingsSay) {
    const std::string path = TempPath("exists.p");
    struct Case {
        int overwrite;
        const char* message;
        const char* content;
    };
    const Case cases[] = {{1, "Overwriting file", "new"}, {0, "Appending to file", "oldnew"}};
    // With warnings off no question is asked, and autoOverwrite alone decides between overwriting
    // and appending.
    qv::noWarn = 1;
    for (const Case& k : cases) {
        // Written afresh for each case, so that the second one doesn't start from the result of
        // the first.
        WriteText(path, "old");
        qv::autoOverwrite = k.overwrite;
        FILE* fp = nullptr;
        const std::string out = Printed([&] { fp = qv::OpenRunOutputFile(path.c_str()); });
        ASSERT_NE(fp, nullptr);
        std::fputs("new", fp);
        std::fclose(fp);
        EXPECT_EQ(out, std::string("   ") + k.message + " \"" + path + "\"\n");
        EXPECT_EQ(ReadFile(path), k.content);
    }
    std::remove(path.c_str());
}

// An answer is a whole line and its case doesn't matter: "yess" is turned down and asked again,
// "YES" overwrites, "No" appends. The line after the accepted answer must stay unread for the
// command that follows.
TEST_F(ChainFiles, TheOverwriteQuestionReadsOnlyItsAnswers) {
    const std::string path = TempPath("asked.t");
    qv::noWarn = 0;
    struct Case {
        const char* answers;
        const char* content;
        int enterAgain;
    };
    const Case cases[] = {
        {"yess\nYES\nnext command\n", "new", 1},
        {"No\nnext command\n", "oldnew", 0},
    };
    for (const Case& k : cases) {
        WriteText(path, "old");
        std::string rest;
        std::string out;
        {
            StdinFeed feed(k.answers);
            FILE* fp = nullptr;
            out = Printed([&] { fp = qv::OpenRunOutputFile(path.c_str()); });
            ASSERT_NE(fp, nullptr);
            std::fputs("new", fp);
            std::fclose(fp);
            // What is left of the input is read while the feed is still in scope.
            rest = StdinFeed::Rest();
        }
        EXPECT_EQ(ReadFile(path), k.content);
        EXPECT_EQ(rest, "next command\n");
        EXPECT_NE(out.find("   File \"" + path + "\" already exists\n"), std::string::npos);
        // The prompt for a second try is expected just when the first answer was not understood.
        EXPECT_EQ(out.find("   Enter Yes or No: ") != std::string::npos, k.enterAgain == 1) << out;
    }
    std::remove(path.c_str());
}

using TreeFileHeader = runtest::RunTest;

TEST_F(TreeFileHeader, TranslateBlockNumbersTheTaxaInUse) {
    Load(runtest::DataBlock("datatype=dna", {"ACGT", "ACGA", "ACGG", "ACGC", "ACTT"}));
    // Deleting taxon 2 leaves four, renumbered 1 to 4 without a gap, so number 2 in the translate
    // block stands for t3. The tree built below uses these local numbers.
    ASSERT_EQ(Run("delete 2;").status, qv::NO_ERROR);
    qv::echoQV = 0;
    qv::numLocalTaxa = qv::NumNonExcludedTaxa();
    ASSERT_EQ(qv::numLocalTaxa, 4);
    qv::stamp = "0123456789";
    qv::Tree* t = FourTaxonTree();
    qv::chainParams.saveBrlens = 0;
    qv::chainParams.orderTaxa = 0;
    // Generation 1 writes the header and the translate block ahead of the tree.
    ASSERT_EQ(qv::PrintTree(1, t), qv::NO_ERROR);
    EXPECT_EQ(qv::printString,
              "#NEXUS\n[ID: 0123456789]\nbegin trees;\n   translate\n"
              "       1 t1,\n       2 t3,\n       3 t4,\n       4 t5;\n"
              "   tree rep.1 = ((1,2),3,4);\n");
    ASSERT_EQ(qv::PrintTree(200, t), qv::NO_ERROR);
    // Later generations give only the tree line. The full comparison also shows that the text of
    // the previous call is gone from printString.
    EXPECT_EQ(qv::printString, "   tree rep.200 = ((1,2),3,4);\n");
    qv::printString.clear();
    qv::FreeTree(t);
}

}  // namespace
}  // namespace chaintest
