// Reading trees: the lines of a trees block replayed through the command
// parser, the translate table, the Newick descriptions with their branch
// lengths, rooting at the outgroup, pruning of deleted taxa and burn-in.
#include "base/bitsets.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"
#include "tree/newick_text.h"
#include "summary/splits.h"
#include "summary/sumt_fixture.h"
#include "summary/tree_file_reader.h"

#include "support/capture.h"
#include "support/newick_test_support.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qv {
namespace {

using qvtest::Contains;

// A split counted: the trees that had it and its mean branch length.
struct Counted {
    int count;
    // Stays 0.0 when the tables were allocated without branch lengths.
    double mean;
};

// Tests call Replay to feed lines to the command parser as if they came from a trees block, then
// read the global split tables through Splits or Lengths. The tables outlive a Replay, so a test
// that replays several independent cases calls FreeBits before each.
class TreeReaderTest : public qvtest::SumtTest {
protected:
    void SetUp() override {
        SumtTest::SetUp();
        LoadTaxa({"A", "B", "C", "D", "E"});
        // One run by default; a test that needs more sets it before its first Replay, because the
        // tables are allocated for the number of runs known at that time.
        sumtParams.numRuns = 1;
    }

    // A replay keeps the splits it counted (and a test may stop inside one),
    // which sumt itself never leaves behind.
    void TearDown() override {
        // The flag and the tables are cleared before the base class tears down, so that it finds
        // no open block and no held slot.
        inSumtBlock = 0;
        FreeBits();
        SumtTest::TearDown();
    }

    // Replays the lines as the body of a trees block of run 0; returns the
    // first failure or NO_ERROR, with what was printed in out_.
    int Replay(const std::vector<std::string>& lines, int withBrlens = 1) {
        // This has to be set before AllocBits, which creates the length arrays only when lengths
        // are expected.
        sumtBrlensDef = withBrlens;
        // Tables that are already held are kept, so a second Replay without FreeBits adds to the
        // earlier splits and also keeps the earlier choice about lengths.
        if (memAllocs[ALLOC_TREEBITS] == 0 && AllocBits(numTaxa) == ERROR) return ERROR;
        numSumtTrees = numSumTreesSampled = numAsterices = 0;
        // Every line counts as a tree here, translate lines included. The number is exact only
        // when each line holds one tree, as in the progress test, where it sets how many stars a
        // tree earns.
        numTreesInLastBlock = static_cast<int>(lines.size());
        // Tree and translate commands are refused unless this flag is set.
        inSumtBlock = 1;
        // A block may define only one translation, so a table left from an earlier replay would
        // make the next translate command fail.
        ResetTranslateTable();
        // The parser has to start at the beginning of a command. Within the loop this state is
        // carried from line to line, which lets one command span several lines.
        expecting = Expecting(TOKEN_COMMAND);
        int rc = NO_ERROR;
        qvtest::StdoutCapture capture;
        for (const std::string& line : lines) {
            runIndex = 0;
            rc = ParseCommand(line.c_str());
            // Stopping at the first failure keeps its code in rc and leaves the later lines
            // unread.
            if (rc != NO_ERROR) break;
        }
        out_ = capture.Text();
        inSumtBlock = 0;
        // A failed line can leave the parser in the middle of a command, so its state is reset for
        // the next caller.
        expecting = Expecting(TOKEN_COMMAND);
        return rc;
    }

    // The splits counted so far, as "*" and "." over the matrix taxa.
    static std::map<std::string, Counted> Splits() {
        std::map<std::string, Counted> splits;
        for (int id = 0; id < numTreePartsFound; id++) {
            std::string text;
            // Each split takes taxonLongsNeeded words, so split id starts at id times that number.
            // Taxon i gives character i: the split of B alone reads ".*..." with five taxa.
            for (int i = 0; i < numTaxa; i++) text += Bit(i, treePartsFound + id * taxonLongsNeeded) == 1 ? '*' : '.';
            // The array of means exists only while its slot is held, so the slot is tested before
            // the array is read.
            const double mean = memAllocs[ALLOC_ABRLENS] == 1 ? aBrlens[id] : 0.0;
            splits[text] = {numFoundOfThisPart[id], mean};
        }
        return splits;
    }

    // The split lengths of a single tree, by split.
    static std::map<std::string, double> Lengths() {
        std::map<std::string, double> lengths;
        // With a single tree each split was counted once, so its mean is the branch length itself.
        for (const auto& [text, c] : Splits()) lengths[text] = c.mean;
        return lengths;
    }

    // Holds the output of the latest Replay only; each one overwrites it.
    std::string out_;
};

TEST_F(TreeReaderTest, EveryBranchLengthReachesItsSplit) {
    // The base of the description receives a third and a fourth member.
    ASSERT_EQ(Replay({"tree t = (A:1,B:2,(C:3,D:4):5);"}), NO_ERROR) << out_;
    // A is the outgroup, so no split contains it, and its own branch of length 1 appears as the
    // other side, ".***.". E is not in the tree and has no star anywhere. Four taxa give 2 * 4 - 3
    // = 5 splits.
    const std::map<std::string, double> expected = {
        {".*...", 2}, {"..*..", 3}, {"...*.", 4}, {".***.", 1}, {"..**.", 5}};
    EXPECT_EQ(Lengths(), expected);
    EXPECT_EQ(isSumtTreeRooted, 0);
}

TEST_F(TreeReaderTest, TheTokensBuildWhatTheTextReaderBuilds) {
    // The parser's tokens drive the node builder that Newick text drives.
    const char* const trees[] = {"((A,B),(C,(D,E)))", "(A:1,B:2,(C:3,D:4):5)", "(A,B,(C,(D,E):0.5):2)",
                                 "((B,A),C,(E,D))"};
    // The trees cover a rooted base, lengths on every branch, lengths on some branches only, and
    // children written in reverse order.
    for (const char* tree : trees) {
        SCOPED_TRACE(tree);
        FreeBits();
        ASSERT_EQ(Replay({std::string("tree t = ") + tree + ";"}), NO_ERROR) << out_;
        NewickBuilder text;
        NewickShape shape;
        // The text builder is set up by hand with a capacity derived from the same node pool and
        // with the basal rule Raise, so that its tree can be compared with the one left in
        // sumtBuilder.
        shape.capacity = SumtPoolSize() - 1;
        shape.basal = NewickBasal::Raise;
        text.Start(shape);
        // The text reader gets the description alone with its closing semicolon, without the "tree
        // t =" that the command needs.
        ASSERT_TRUE(ReadNewickText(std::string(tree) + ";", NewickForm::NewickFile, &text).ok());
        EXPECT_EQ(qvtest::BuiltTree(sumtBuilder), qvtest::BuiltTree(text));
    }
}

TEST_F(TreeReaderTest, TheFormOfTheTreeFilesOfARun) {
    // The translate command is spread over six lines, each passed to the parser separately, and
    // ends only at the semicolon after E. Number 2 then stands for B, 3 for C and so on.
    ASSERT_EQ(
        Replay({"   translate", "      1 A,", "      2 B,", "      3 C,", "      4 D,", "      5 E;",
                "   tree rep.1 = ((2:0.200000,3:0.300000):0.050000,4:0.400000,(5:0.500000,1:0.100000):0.600000);"}),
        NO_ERROR)
        << out_;
    // The clade (5,1) holds the outgroup A, so its length 0.6 is stored under the opposite side B,
    // C, D. The clade (2,3) does not hold A and keeps its own form ".**..".
    const std::map<std::string, double> expected = {{".*...", 0.2}, {"..*..", 0.3},  {"...*.", 0.4}, {"....*", 0.5},
                                                    {".****", 0.1}, {".**..", 0.05}, {".***.", 0.6}};
    EXPECT_EQ(Lengths(), expected);
}

TEST_F(TreeReaderTest, UnrootedAndRootedDescriptionsGiveOneSplitPerBranch) {
    struct Case {
        const char* tree;
        int rooted;
        std::size_t splits;
    };
    // A base with two members makes a tree rooted, one with three makes it unrooted. For five taxa
    // that gives 2 * 5 - 2 = 8 splits for the third tree and 2 * 5 - 3 = 7 for the fourth.
    const Case cases[] = {
        {"tree t = (A,B,C);", 0, 3},    // 2k - 3
        {"tree t = ((A,B),C);", 1, 4},  // 2k - 2: the clade of all taxa is not a split
        {"tree t = ((A,B),(C,(D,E)));", 1, 8},
        {"tree t = ((A,B),C,(D,E));", 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree);
        FreeBits();
        ASSERT_EQ(Replay({c.tree}, 0), NO_ERROR) << out_;
        EXPECT_EQ(isSumtTreeRooted, c.rooted);
        EXPECT_EQ(Splits().size(), c.splits);
        EXPECT_EQ(numFullTreesFound, 1);
    }
}

TEST_F(TreeReaderTest, TheOrderOfChildrenDoesNotMakeANewTopology) {
    // The second tree also reverses both pairs, and the third only rotates the members of the
    // base. All three hold the same splits and so have to be counted as one topology seen three
    // times.
    ASSERT_EQ(Replay({"tree a = ((A,B),C,(D,E));", "tree b = (C,(E,D),(B,A));", "tree c = ((D,E),(A,B),C);"}, 0),
              NO_ERROR)
        << out_;
    EXPECT_EQ(numFullTreesFound, 1);
    EXPECT_EQ(numOfThisFullTree[0], 3);
}

TEST_F(TreeReaderTest, MalformedTreesFailWithTheirMessage) {
    struct Case {
        std::vector<std::string> lines;
        const char* message;
    };
    // The numbers 0 and 6 lie just outside the valid range 1 to 5. In the table with six entries
    // the last also repeats A, yet the expected message is the one about too many entries. Once a
    // translation exists, a number without an entry is an error and no longer falls back to a
    // taxon number, as 3 shows.
    const Case cases[] = {
        {{"tree t = (A,B,C,D);"}, "   Tree is not bifurcating\n"},
        {{"tree t = (A,B,C,(D,E));"}, "\n   ERROR: Tree is not bifurcating\n"},
        {{"tree t = ((A,B),((C,D),E);"}, "   Tree is not rooted correctly\n"},
        {{"tree t = ((A,B),(C,(D)),E);"}, "   Tree is not bifurcating\n"},
        {{"tree t = ((A,B),(C,D)),E);"}, "   Too many closing parentheses or commas in tree\n"},
        {{"tree t = ((A,B),(C,D),X);"}, "   Could not find taxon X in list of taxa\n"},
        {{"tree t = ((A,B),(C,D),A);"}, "   Taxon name A already used in tree\n"},
        {{"tree t = ((1,2),(3,4),0);"}, "   Taxon number is out of range\n"},
        {{"tree t = ((1,2),(3,4),6);"}, "   Taxon number is out of range\n"},
        {{"tree t = ((1,2),(3,4),2);"}, "   Taxon name 2 has already been used in tree\n"},
        {{"translate 1 A, 2 B;", "tree t = ((1,2),(3,4),5);"},
         "   Could not find taxon 3 in list of translation taxa\n"},
        {{"translate 1 A, 2 B, 3 C, 4 D, 5 E, 6 A;"}, "   Too many entries in translation table\n"},
        {{"translate 1 A, 1 B;"}, "   Already found name (1) in list\n"},
        {{"translate 1 A, 2 A;"}, "   Already found name (A) in list\n"},
        {{"translate 1 " + std::string(120, 'x') + ";"}, "   Entry 1 of the translation table is too long\n"},
        {{"translate 1 A;", "translate 2 B;"}, "   A translation has already been defined for this tree block\n"},
        {{"tree t = ((A,B),(C:x,D),E);"}, "   Instead found 'x' in command 'Tree'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.back());
        // Some cases fail after the tables were allocated, so they are released before the next
        // one.
        FreeBits();
        EXPECT_EQ(Replay(c.lines), ERROR);
        EXPECT_TRUE(Contains(out_, c.message)) << out_;
        EXPECT_EQ(inSumtBlock, 0);
    }
}

TEST_F(TreeReaderTest, TreesAndTranslationsAreRefusedOutsideATreesBlock) {
    sumtBrlensDef = 0;
    // With the matrix loaded and the tables allocated, the missing trees block is the only reason
    // left for a refusal.
    ASSERT_EQ(AllocBits(numTaxa), NO_ERROR);
    EXPECT_TRUE(Contains(RunFails("tree t = (A,B,C);"), "   You must be in a trees block to read a tree\n"));
    EXPECT_TRUE(Contains(RunFails("translate 1 A;"), "   You must be in a trees block to read a translate command\n"));
    FreeBits();
    // No trees block is open here either, so these two checks also show that a missing matrix is
    // reported ahead of a missing block.
    defMatrix = 0;
    EXPECT_TRUE(
        Contains(RunFails("tree t = (A,B,C);"), "   A matrix must be specified before a tree can be read in\n"));
    EXPECT_TRUE(
        Contains(RunFails("translate 1 A;"), "   A matrix must be specified before a translate command can be used\n"));
    defMatrix = 1;
}

TEST_F(TreeReaderTest, NumbersAreTaxonNumbersUnlessTheyNameATaxon) {
    // No taxon is called "1", so the numbers are read as positions in the matrix, counted from 1:
    // 1 is A and 5 is E.
    ASSERT_EQ(Replay({"tree t = ((1,2),(3,4),5);"}, 0), NO_ERROR) << out_;
    std::set<std::string> found;
    for (const auto& [text, counted] : Splits()) found.insert(text);
    // These are the 2 * 5 - 3 = 7 splits of ((A,B),(C,D),E) seen from A. The pair A, B appears as
    // its other side, "..***".
    const std::set<std::string> expected = {"..*..", "..**.", "..***", "...*.", "....*", ".*...", ".****"};
    EXPECT_EQ(found, expected);
}

TEST_F(TreeReaderTest, UnrootedTreesAreSummarisedWithoutTheOutgroup) {
    struct Case {
        int outgroup;
        const char* tree;
        int hidden;  // the taxon that no split contains
    };
    // The outgroup is numbered from 0, so 2 is C. In the second tree the outgroup A is missing and
    // B, the lowest taxon present, takes its place.
    const Case cases[] = {
        {2, "tree t = (A,B,(C,(D,E)));", 2},  // the third taxon
        {0, "tree t = (B,(C,D),E);", 1},      // A is absent: the lowest taxon present
        {4, "tree t = ((A,B),(C,D),E);", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree);
        FreeBits();
        outGroupNum = c.outgroup;
        ASSERT_EQ(Replay({c.tree}, 0), NO_ERROR) << out_;
        for (const auto& [text, counted] : Splits()) EXPECT_EQ(text[static_cast<std::size_t>(c.hidden)], '.') << text;
    }
}

TEST_F(TreeReaderTest, PruningDeletedTaxaJoinsTheirBranches) {
    struct Case {
        std::vector<int> deleted;
        const char* tree;
        std::map<std::string, double> lengths;
    };
    // In the first case E absorbs the branch below the removed parent, 5 + 6 = 11. In the second
    // the pair D, E joins the branch of its parent, 6 + 7 = 13. In the third the whole cherry
    // goes, its lengths 1, 2 and 3 vanish with it, and C gets 1 + 4 = 5. That tree stays rooted,
    // so its splits may contain A.
    const Case cases[] = {
        // the sibling of D is a tip: E takes the branch below their parent
        {{3},
         "tree t = (A:1,B:2,(C:3,(D:4,E:5):6):7);",
         {{".*...", 2}, {"..*..", 3}, {"....*", 11}, {"..*.*", 7}, {".**.*", 1}}},
        // the sibling of C is an inner node
        {{2},
         "tree t = (A:1,B:2,(C:3,(D:4,E:5):6):7);",
         {{".*...", 2}, {"...*.", 4}, {"....*", 5}, {"...**", 13}, {".*.**", 1}}},
        // both taxa of a cherry of a rooted tree
        {{3, 4},
         "tree t = ((A:1,B:1):1,(C:1,(D:1,E:2):3):4);",
         {{"*....", 1}, {".*...", 1}, {"**...", 1}, {"..*..", 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree);
        FreeBits();
        // Deletions of the previous case are undone first, otherwise they would add up over the
        // table.
        for (int i = 0; i < numTaxa; i++) taxaInfo[i].isDeleted = 0;
        for (int d : c.deleted) taxaInfo[d].isDeleted = 1;
        ASSERT_EQ(Replay({c.tree}), NO_ERROR) << out_;
        EXPECT_EQ(Lengths(), c.lengths);
        for (int d : c.deleted) {
            // A deleted taxon that occurs in a tree is recorded as pruned, and it does not count
            // among the taxa found.
            EXPECT_EQ(prunedTaxa[d], 1);
            EXPECT_EQ(sumTaxaFound[d], 0);
        }
    }
}

TEST_F(TreeReaderTest, BurninSkipsTheFirstTreesOfAFile) {
    sumtParams.burnin = 2;
    ASSERT_EQ(Replay({"tree a = ((A,B),C,(D,E));", "tree b = ((A,C),B,(D,E));", "tree c = ((A,D),B,(C,E));"}, 0),
              NO_ERROR)
        << out_;
    // The trees of the burn-in are read and counted in numSumtTrees, but only the tree after them
    // is sampled: 3 - 2 = 1.
    EXPECT_EQ(numSumtTrees, 3);
    EXPECT_EQ(numSumTreesSampled, 1);
    EXPECT_EQ(numFullTreesFound, 1);
    // Only the third tree pairs C with E, so this split shows which tree was sampled.
    EXPECT_EQ(Splits().count("..*.*"), 1u);  // only the third tree was counted
}

TEST_F(TreeReaderTest, TheProgressLineFollowsTheTreesOfAllRuns) {
    struct Case {
        int trees;
        int starsAfterFirstRun;
    };
    // 20 trees in each of 2 runs: 2 stars per tree; 100: one per 2.5 trees
    for (const Case& c : {Case{20, 40}, Case{100, 40}}) {
        SCOPED_TRACE(c.trees);
        FreeBits();
        // Set after FreeBits and before Replay, so the new tables are made for two runs.
        sumtParams.numRuns = 2;
        std::vector<std::string> lines(static_cast<std::size_t>(c.trees), "tree t = (A,B,(C,(D,E)));");
        ASSERT_EQ(Replay(lines, 0), NO_ERROR);
        // Replay feeds only run 0, so the line stops halfway through the trees of both runs: 20 *
        // 2 = 40 stars in the first case and 100 / 2.5 = 40 in the second.
        EXPECT_EQ(numAsterices, c.starsAfterFirstRun);
        // The counter has to agree with the stars actually printed.
        EXPECT_EQ(std::count(out_.begin(), out_.end(), '*'), c.starsAfterFirstRun);
    }
}

}  // namespace
}  // namespace qv
