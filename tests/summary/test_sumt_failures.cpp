// The failures of sumt: missing, malformed and inconsistent tree files end
// the command with a message and release everything it held.
#include "summary/sumt_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace qv {
namespace {

using qvtest::Contains;

// A trees block of the trees given, with an optional translate table of the
// taxa A to E.
std::string TreeFile(const std::vector<std::string>& trees, const char* eol = "\n") {
    // The four pieces before the first tree end with the same eol as the tree lines, so one file
    // never mixes line ends and a test can vary them through this one argument.
    std::string text = std::string("#NEXUS") + eol + "[ID: 1]" + eol + "begin trees;" + eol;
    // Each tree gets the same name, rep.1; no test here depends on names telling trees apart.
    for (const std::string& t : trees) text += "   tree rep.1 = " + t + ";" + eol;
    return text + "end;" + eol;
}

// The first and third trees are identical, so these are three trees but two topologies. None has
// branch lengths, and each has three members at its base, which is the unrooted form.
const std::vector<std::string> kThreeTrees = {"(A,B,(C,(D,E)))", "(A,C,(B,(D,E)))", "(A,B,(C,(D,E)))"};

// Each test writes its tree files, runs sumt on them and looks for messages in the output. The
// five taxa loaded here fix which names and numbers a tree may use, so F and 9 are wrong ones in
// the tests below.
class SumtFailureTest : public qvtest::SumtTest {
protected:
    void SetUp() override {
        SumtTest::SetUp();
        LoadTaxa({"A", "B", "C", "D", "E"});
    }

    // Runs sumt on the files given (name, text); it must fail with every
    // message listed, and leave sumt as the parser's command.
    void ExpectFailure(const std::vector<std::pair<std::string, std::string>>& files, const std::string& settings,
                       const std::vector<std::string>& messages) {
        // An empty list writes nothing, which is how the missing-file test reaches sumt without an
        // input.
        for (const auto& [name, text] : files) Write(name, text);
        // The file name is only a stem. With nruns=1 sumt reads f.t, with nruns=2 it reads
        // f.run1.t and f.run2.t, so the names in files have to fit the nruns given in settings.
        const std::string out = SumtFails("filename=" + File("f") + " " + settings);
        // Each message is looked for on its own, so neither their order nor other text between
        // them matters. The whole output is shown when one is absent.
        for (const std::string& m : messages) EXPECT_TRUE(Contains(out, m)) << m << "\n" << out;
        EXPECT_TRUE(Contains(out, "   Error in command \"Sumt\"\n")) << out;
        // These two globals have to be back at their resting values even though the command
        // stopped midway, otherwise the next command would start with leftovers of this one.
        EXPECT_EQ(spacer[0], '\0');
        EXPECT_EQ(printingBrlens, 0);
    }
};

TEST_F(SumtFailureTest, MissingFilesGiveAHint) {
    // With two runs the file of run 1 is tried first, so the message names f.run1.t and not the
    // stem.
    ExpectFailure({}, "nruns=2",
                  {"   Could not open file \"" + File("f") + ".run1.t\"\n",
                   "   Make sure that 'Nruns' and 'Ntrees' are set correctly\n"});
    // A file name that already ends in ".t" is looked for with one more.
    Write("x.t", TreeFile(kThreeTrees));
    // The file x.t exists, but sumt appends its own ".t" and looks for x.t.t. That is the case in
    // which the hint about removing '.t' is printed.
    const std::string out = SumtFails("filename=" + File("x.t") + " nruns=1");
    EXPECT_TRUE(Contains(out, "   Could not open file \"" + File("x.t") + ".t\"\n"));
    EXPECT_TRUE(Contains(out,
                         "   You probably need to remove '.t' from 'Filename'\n"
                         "   Also make sure that 'Nruns' and 'Ntrees' are set correctly\n"));
}

TEST_F(SumtFailureTest, TheBlockStructureOfTheFileIsChecked) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> messages;
    };
    // The messages carry the full path, so it is built once and shared by the table.
    const std::string f = File("f.t");
    // Every text has one structural fault and is otherwise well formed: trees that appear are
    // valid, so the message can only come from the block structure. The last two cases show that
    // an empty block and a file without a block end in the same message.
    const Case cases[] = {
        {"unterminated block",
         "#NEXUS\nbegin trees;\n tree a = (A,B,(C,(D,E)));\n",
         {"   Unterminated tree block in file " + f + ". You probably need to\n",
          "   add a new line to the end of the file with \"End;\" on it.\n"}},
        {"unterminated comment",
         "#NEXUS\nbegin trees;\n tree a = (A,B,(C,(D,E)));\nend;\n[ note\n",
         {"   Unterminated comment in file " + f + "\n"}},
        {"tree outside a block",
         "#NEXUS\ntree a = (A,B,(C,(D,E)));\nbegin trees;\n tree b = (A,B,(C,(D,E)));\nend;\n",
         {"   Found a \"Tree\" statement that is not in a tree block\n",
          "   Found formatting errors in file " + f + "\n"}},
        {"end outside a block",
         "#NEXUS\nend;\nbegin trees;\n tree b = (A,B,(C,(D,E)));\nend;\n",
         {"   Found inappropriate \"End\" statement in file\n", "   Found formatting errors in file " + f + "\n"}},
        {"no trees", "#NEXUS\nbegin trees;\nend;\n", {"   No trees were found in last tree block of file " + f + "\n"}},
        {"no block", "#NEXUS\n[nothing here]\n", {"   No trees were found in last tree block of file " + f + "\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases write to the same f.t, each replacing the text of the one before.
        ExpectFailure({{"f.t", c.text}}, "nruns=1", c.messages);
    }
}

TEST_F(SumtFailureTest, BurninMustLeaveTrees) {
    // A burn-in of 4 exceeds the 3 trees of the file and is refused before sampling; the hint
    // names the tree count as the bound. The next call uses 3, which equals the count, gets past
    // that check and fails later because 3 - 3 = 0 trees are sampled.
    ExpectFailure({{"f.t", TreeFile(kThreeTrees)}}, "nruns=1 burnin=4",
                  {"   No trees are sampled as the burnin exceeds the number of trees in last block\n",
                   "   Try setting burnin to a number less than 3\n"});
    // A burn-in of all trees passes the check but samples nothing.
    ExpectFailure({{"f.t", TreeFile(kThreeTrees)}}, "nruns=1 burnin=3",
                  {"   Read 3 trees from last tree block (sampling 0 of them)\n", "   No trees read in\n"});
}

TEST_F(SumtFailureTest, TheFilesOfTheRunsMustAgree) {
    struct Case {
        const char* name;
        std::string second;
        std::vector<std::string> messages;
    };
    // The first file stays fixed at three trees, no lengths and "\n" line ends, and each second
    // file departs from it in one respect. The branch-length case therefore also has three trees,
    // or the tree count would be reported instead.
    const Case cases[] = {
        {"tree count",
         TreeFile({"(A,B,(C,(D,E)))", "(A,B,(C,(D,E)))"}),
         {"   Found 3 trees in first file but 2 trees in file 2\n"}},
        {"branch lengths",
         TreeFile({"(A:1,B:1,(C:1,(D:1,E:1):1):1)", "(A,B,(C,(D,E)))", "(A,B,(C,(D,E)))"}),
         {"   Tree files with and without brlens mixed\n"}},
        {"line ends", TreeFile(kThreeTrees, "\r\n"), {"   Inconsistent line termination for file 2\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectFailure({{"f.run1.t", TreeFile(kThreeTrees)}, {"f.run2.t", c.second}}, "nruns=2", c.messages);
    }
}

TEST_F(SumtFailureTest, TheLastRunMustPruneTheSameTaxa) {
    // The deletion has to come before sumt runs, because it decides which taxa are pruned while
    // the trees are read.
    RunOk("delete E;");
    // E is absent from the first run and deleted from the trees of the
    // second, so the second run prunes a taxon that the first did not.
    ExpectFailure({{"f.run1.t", TreeFile({"(A,B,(C,D))", "(A,C,(B,D))"})},
                   {"f.run2.t", TreeFile({"(A,B,(C,(D,E)))", "(A,C,(B,(D,E)))"})}},
                  "nruns=2", {"\n\n   Mismatch in the absent or pruned taxa\n"});
}

TEST_F(SumtFailureTest, MalformedTreesEndTheCommand) {
    struct Case {
        const char* tree;
        const char* message;
    };
    // Most of these differ from a valid tree by one token. "((A,B),((C,D),E)" opens four
    // parentheses and closes three, while "((A,B),(C,D)),E)" closes its base before E arrives. The
    // number 9 is no taxon name and lies beyond the five taxa, and a length may not begin with a
    // minus sign.
    const Case cases[] = {
        {"(A,B,C,D,E)", "   Tree is not bifurcating\n"},
        {"(A,B,C,(D,E))", "\n   ERROR: Tree is not bifurcating\n"},
        {"((A,B),((C,D),E)", "   Tree is not rooted correctly\n"},
        {"((A,B),(C,D),F)", "   Could not find taxon F in list of taxa\n"},
        {"((A,B),(C,D),A)", "   Taxon name A already used in tree\n"},
        {"((A,B),(C,D)),E)", "   Too many closing parentheses or commas in tree\n"},
        {"((A,B),(C,D),9)", "   Taxon number is out of range\n"},
        {"((A,B),(C,D),E:-1)", "   Instead found '-' in command 'Tree'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree);
        // The first tree carries lengths, so lengths may follow in every tree.
        ExpectFailure({{"f.t", TreeFile({"(A:1,B:1,(C:1,(D:1,E:1):1):1)", c.tree})}}, "nruns=1", {c.message});
    }
}

TEST_F(SumtFailureTest, AVeryLongNameInATreeFails) {
    const std::string name(25000, 'x');
    // Only the start of the name is compared, so the test does not depend on how much of the 25000
    // characters the message prints.
    ExpectFailure({{"f.t", TreeFile({"(A,B,(C,(D," + name + ")))"})}}, "nruns=1", {"   Could not find taxon xxxx"});
    // The block is written out here because TreeFile cannot add a translate table. The failure
    // comes from the table entry, before the tree after it is read.
    const std::string translate = "#NEXUS\nbegin trees;\n translate 1 " + name + ";\n tree a = (1,2,3);\nend;\n";
    ExpectFailure({{"f.t", translate}}, "nruns=1", {"   Entry 1 of the translation table is too long\n"});
}

TEST_F(SumtFailureTest, SumtInsideATreeFileIsRefused) {
    // The tree before the inner sumt is complete and valid, so the refusal is due to the nested
    // command alone.
    ExpectFailure({{"f.t", "#NEXUS\nbegin trees;\n tree a = (A,B,(C,(D,E)));\n sumt;\nend;\n"}}, "nruns=1",
                  {"   Sumt cannot be used inside a tree file\n"});
}

TEST_F(SumtFailureTest, TooFewIncludedTaxaForAConsensus) {
    // This replaces the five taxa of SetUp by three. The tree (A,B,C) is then complete and valid,
    // and the failure can only come from the number of taxa included.
    LoadTaxa({"A", "B", "C"});
    ExpectFailure({{"f.t", TreeFile({"(A,B,C)"})}}, "nruns=1", {"   Too few taxa included to show consensus trees\n"});
}

TEST_F(SumtFailureTest, BranchLengthsAboveEveryFrequencyAreRefused) {
    // A frequency is at most 1, so 1.5 excludes every split. The tree does carry lengths, which
    // rules out their absence as the reason, and ExpectFailure also checks that printingBrlens is
    // 0 again after printbrlens=yes.
    ExpectFailure({{"f.t", TreeFile({"(A:1,B:1,(C:1,(D:1,E:1):1):1)"})}}, "nruns=1 printbrlens=yes brlensgeq=1.5",
                  {"   No branch lengths above the frequency to display (1.500000)."});
}

}  // namespace
}  // namespace qv
