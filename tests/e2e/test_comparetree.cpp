// comparetree driven through the program: the tree files of two short runs
// of the lungfish alignment compared pair by pair with an independent
// reading of their trees, and failures that end a batch run with status 1.
#include "e2e/harness.h"
#include "e2e/malformed_trees.h"
#include "e2e/newick_splits.h"
#include "e2e/small_data.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using qvtest::Lines;
using qvtest::NewickSplits;
using qvtest::Pattern;
using qvtest::RunQv;
using qvtest::Splits;
using qvtest::TempDir;

namespace {

// kBurnin must equal the burnin given to comparetree in the fixture. Otherwise pair i here and
// pair i in the ".dists" file would be different trees.
constexpr int kLungfishTaxa = 17;
constexpr int kBurnin = 1;

// The trees of a tree file after the burn-in, in their order.
std::vector<Splits> ReadTrees(const std::string& text) {
    std::vector<Splits> trees;
    std::istringstream in(text);
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        // The match is four characters long and the tree starts at its last one, hence eq + 3
        // below. In "   tree rep.1 = (1,2);" eq is 13 and the parenthesis stands at 16.
        const std::size_t eq = line.find(" = (");
        if (line.find("   tree rep.") != 0 || eq == std::string::npos) continue;
        // n counts tree lines from 1, so with a burn-in of 1 the first tree is dropped and the
        // second is the first one kept.
        if (++n <= kBurnin) continue;
        trees.push_back(NewickSplits(line.substr(eq + 3), kLungfishTaxa).Read());
    }
    return trees;
}

// rf counts the splits found in one tree only, bl adds up the absolute differences of the split
// lengths, and scaled does the same after each length is divided by the total of its own tree.
struct Distances {
    double rf = 0.0, bl = 0.0, scaled = 0.0;
};

// The tree length by which Compare scales each split, so it has to be above zero for both trees
// compared.
double Total(const Splits& t) {
    double sum = 0.0;
    for (const auto& [side, length] : t) sum += length;
    return sum;
}

// The splits of either tree, each counted once, with their lengths in
// both (0 where a tree lacks the split).
Distances Compare(const Splits& a, const Splits& b) {
    Distances d;
    const double ta = Total(a), tb = Total(b);
    // The set merges the splits of both trees, so a shared split is visited once and not once per
    // tree.
    std::set<std::set<int>> sides;
    for (const auto& [side, length] : a) sides.insert(side);
    for (const auto& [side, length] : b) sides.insert(side);
    // Example: a has X of length 1 and Y of 3, b has X of 1 and Z of 1. Then rf is 2 for Y and Z,
    // bl is 0 + 3 + 1 = 4, and scaled is |1/4 - 1/2| + 3/4 + 1/2 = 1.5.
    for (const std::set<int>& side : sides) {
        const auto ia = a.find(side), ib = b.find(side);
        const double x = ia == a.end() ? 0.0 : ia->second, y = ib == b.end() ? 0.0 : ib->second;
        // Presence decides here and not length: a split of length 0 that the other tree lacks
        // still counts. The sum stays a whole number, which allows an exact comparison later.
        if (ia == a.end() || ib == b.end()) d.rf += 1.0;
        d.bl += std::fabs(x - y);
        d.scaled += std::fabs(x / ta - y / tb);
    }
    return d;
}

// Splits a line at its tabs. An empty field between two tabs is kept, but a tab at the very end
// adds no field: "a\t\tb" gives three fields and "a\tb\t" gives two.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> f;
    std::istringstream in(line);
    for (std::string w; std::getline(in, w, '\t');) f.push_back(w);
    return f;
}

// One program run serves the whole suite, since SetUpTestSuite runs once before the first test.
// The tests share its output, its directory and the two lists of trees, so they should only read
// them.
class ShortRunComparison : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        dir_->copyIn(std::string(QV_EXAMPLES_DIR) + "/lungfish.nex", "lungfish.nex");
        dir_->copyIn(QV_TEST_DATA_DIR "/shortrun.run1.t", "shortrun.run1.t");
        dir_->copyIn(QV_TEST_DATA_DIR "/shortrun.run2.t", "shortrun.run2.t");
        // This file is run after lungfish.nex, which supplies the taxa the trees refer to. The
        // output name "cmp" gives the cmp.dists and cmp.parts read by the tests below.
        dir_->write("c.nex",
                    "begin quorvel;\n comparetree filename1=shortrun.run1.t filename2=shortrun.run2.t "
                    "outputname=cmp burnin=1;\nend;\n");
        result_ = new qvtest::RunResult(RunQv(*dir_, {"lungfish.nex", "c.nex"}));
        // These are the same copies the program was given, read here by separate code, so that the
        // expected values do not come from the program under test.
        trees1_ = new std::vector<Splits>(ReadTrees(dir_->read("shortrun.run1.t")));
        trees2_ = new std::vector<Splits>(ReadTrees(dir_->read("shortrun.run2.t")));
    }
    static void TearDownTestSuite() {
        delete trees2_;
        delete trees1_;
        delete result_;
        delete dir_;
    }

    static TempDir* dir_;
    static qvtest::RunResult* result_;
    static std::vector<Splits>* trees1_;
    static std::vector<Splits>* trees2_;
};

// Static members need a definition outside the class. They stay null until SetUpTestSuite fills
// them.
TempDir* ShortRunComparison::dir_ = nullptr;
qvtest::RunResult* ShortRunComparison::result_ = nullptr;
std::vector<Splits>* ShortRunComparison::trees1_ = nullptr;
std::vector<Splits>* ShortRunComparison::trees2_ = nullptr;

TEST_F(ShortRunComparison, ReadsBothFilesAfterBurnin) {
    EXPECT_EQ(result_->exitStatus, 0) << result_->out;
    EXPECT_TRUE(result_->hasLine("      Summarizing trees in file shortrun.run1.t"));
    EXPECT_TRUE(result_->hasLine("      Summarizing trees in file shortrun.run2.t"));
    EXPECT_TRUE(
        result_->hasLine("      Found one tree block in file \"shortrun.run2.t\" with 101 trees in last block"));
    // The file holds 101 trees and a burn-in of 1 leaves 100. ReadTrees must arrive at the same
    // number for the pairs to line up.
    EXPECT_TRUE(result_->hasLine("      Read 101 trees from last tree block (sampling 100 of them)"));
    ASSERT_EQ(trees1_->size(), 100u);
    ASSERT_EQ(trees2_->size(), 100u);
}

TEST_F(ShortRunComparison, DistancesAgreeWithAnIndependentReading) {
    const std::vector<std::string> dists = Lines(dir_->read("cmp.dists"));
    // One ID line and then one row for each of the 100 pairs, which is why row i is looked up at i
    // + 1. The rows themselves number the pairs from 1.
    ASSERT_EQ(dists.size(), 101u);
    EXPECT_EQ(dists[0].compare(0, 5, "[ID: "), 0) << dists[0];
    double highest = 0.0;
    for (std::size_t i = 0; i < 100; i++) {
        const std::vector<std::string> f = Fields(dists[i + 1]);
        ASSERT_EQ(f.size(), 4u) << dists[i + 1];
        EXPECT_EQ(std::stoi(f[0]), static_cast<int>(i + 1));
        const Distances d = Compare((*trees1_)[i], (*trees2_)[i]);
        // The split count is a whole number and must agree exactly. The two length sums went
        // through decimal text, so they get a small tolerance.
        EXPECT_EQ(std::stod(f[1]), d.rf) << "pair " << i + 1;
        EXPECT_NEAR(std::stod(f[2]), d.bl, 2e-6) << "pair " << i + 1;
        EXPECT_NEAR(std::stod(f[3]), d.scaled, 2e-6) << "pair " << i + 1;
        highest = std::max(highest, d.rf);
    }
    // Guards against an empty success: if no pair differed in its splits, a column of zeros would
    // agree with anything that yields zero.
    EXPECT_GT(highest, 0.0);
}

TEST_F(ShortRunComparison, MeanDistancesLieWithinTheDistancesOfAllPairs) {
    // The pairs are drawn from the clock: each mean lies between the
    // smallest and the largest distance of any tree of file 1 to any tree
    // of file 2.
    Distances low{1e300, 1e300, 1e300}, high{-1e300, -1e300, -1e300};
    for (const Splits& a : *trees1_) {
        // Every tree of one file meets every tree of the other, 100 times 100 pairs, so whichever
        // pairs the program drew are among them.
        for (const Splits& b : *trees2_) {
            const Distances d = Compare(a, b);
            low = {std::min(low.rf, d.rf), std::min(low.bl, d.bl), std::min(low.scaled, d.scaled)};
            high = {std::max(high.rf, d.rf), std::max(high.bl, d.bl), std::max(high.scaled, d.scaled)};
        }
    }
    // The closing parenthesis in each label keeps the searches apart: "Mean(Robinson-Foulds)" does
    // not match the two longer labels, which go on with " with" at that place.
    const struct {
        const char* label;
        double lo, hi;
    } means[] = {{"Mean(Robinson-Foulds)", low.rf, high.rf},
                 {"Mean(Robinson-Foulds with branch lengths)", low.bl, high.bl},
                 {"Mean(Robinson-Foulds with scaled branch lengths)", low.scaled, high.scaled}};
    for (const auto& m : means) {
        const std::string key = std::string(m.label) + " = ";
        const std::size_t at = result_->out.find(key);
        ASSERT_NE(at, std::string::npos) << m.label << "\n" << result_->out;
        // stod stops at the first character that cannot belong to the number, so the output
        // following it does no harm.
        const double v = std::stod(result_->out.substr(at + key.size()));
        // The slack is half a unit in the third decimal, so a mean rounded there for printing
        // still passes at the edge of the range.
        EXPECT_GE(v, m.lo - 5e-4) << m.label;
        EXPECT_LE(v, m.hi + 5e-4) << m.label;
    }
    EXPECT_TRUE(result_->hasLine("      Distance(Robinson-Foulds with scaled branch lengths):"));
}

TEST_F(ShortRunComparison, SplitListAgreesWithCountsPerFile) {
    // Maps a split pattern to the number of trees holding it in file 1 and in file 2. The first
    // access creates a pair of zeros, so a split seen in one file only keeps 0 for the other.
    std::map<std::string, std::pair<int, int>> expected;
    for (const Splits& t : *trees1_)
        for (const auto& [side, length] : t) expected[Pattern(side, kLungfishTaxa)].first++;
    for (const Splits& t : *trees2_)
        for (const auto& [side, length] : t) expected[Pattern(side, kLungfishTaxa)].second++;
    // The captures are the row number, the pattern and the two counts. The last two columns are
    // matched for their shape but not compared.
    const std::regex row(R"(^ +([0-9]+) -- ([.*]+) +([0-9]+) +([0-9]+) ([0-9.]+) ([0-9.]+)$)");
    // With 100 trees per file a total cannot exceed 200, so 201 lets any first row pass. From then
    // on no row may have a larger total than the one before.
    int listed = 0, lastTotal = 201;
    for (const std::string& l : result_->lines()) {
        std::smatch m;
        if (!std::regex_match(l, m, row)) continue;
        listed++;
        EXPECT_EQ(std::stoi(m[1]), listed);
        const std::string pattern = m[2];
        // This comes before the operator[] lookups, which would silently add an unknown pattern
        // with zero counts.
        ASSERT_EQ(expected.count(pattern), 1u) << pattern;
        const int c1 = std::stoi(m[3]), c2 = std::stoi(m[4]);
        EXPECT_EQ(c1, expected[pattern].first) << pattern;
        EXPECT_EQ(c2, expected[pattern].second) << pattern;
        EXPECT_LE(c1 + c2, lastTotal);
        lastTotal = c1 + c2;
        // The limit of 0.05 means 10 of the 200 trees: a split in 10 trees is listed, one in 9 is
        // not.
        EXPECT_GE((c1 + c2) / 200.0, 0.05) << pattern;
    }
    // The loop above shows that each listed row is right. Counting the frequent splits from the
    // trees shows the converse, that none was left out.
    int frequent = 0;
    for (const auto& [pattern, counts] : expected)
        if ((counts.first + counts.second) / 200.0 >= 0.05) frequent++;
    EXPECT_EQ(listed, frequent);
    // A change of row format would make the regex match nothing, and this check keeps that from
    // going unnoticed.
    EXPECT_GT(listed, 30);
    // The ".parts" file holds the same rows after its ID line.
    EXPECT_EQ(static_cast<int>(Lines(dir_->read("cmp.parts")).size()), listed + 1);
}

// A failing comparetree in batch mode ends the program with status 1,
// with the files it wrote left in place.
TEST(ComparetreeBatch, BrokenOrMissingFilesEndTheRunWithStatusOne) {
    struct Case {
        const char* treeText;  // the second file, or null for none
        const char* message;
    };
    // The first file is good in each case, so the failure has to come from the second: absent,
    // with unbalanced parentheses, or without the "end;" of its tree block.
    const Case cases[] = {
        {nullptr, "Could not open file"},
        {"#NEXUS\nbegin trees;\n   tree rep.1 = (1,2,(3;\nend;\n", "Error in command \"Comparetree\""},
        {"#NEXUS\nbegin trees;\n   tree rep.1 = (1,2,3);\n",
         "Unterminated tree block in file b.t. You probably need to"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.copyIn(std::string(QV_EXAMPLES_DIR) + "/lungfish.nex", "lungfish.nex");
        dir.copyIn(QV_TEST_DATA_DIR "/shortrun.run1.t", "a.t");
        if (c.treeText != nullptr) dir.write("b.t", c.treeText);
        // The sumt after comparetree is there to be noticed: a.t exists, so if the batch went on,
        // sumt would name that file in the output.
        dir.write("c.nex",
                  "begin quorvel;\n comparetree filename1=a.t filename2=b.t outputname=cmp;\n"
                  " sumt filename=a;\nend;\n");
        const qvtest::RunResult r = RunQv(dir, {"lungfish.nex", "c.nex"});
        EXPECT_EQ(r.exitStatus, 1) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        // Nothing after the failing command runs.
        EXPECT_EQ(r.out.find("Summarizing trees in file \"a.t\""), std::string::npos) << r.out;
    }
}

// The tree file of an unrooted run against that of a clock run of the same
// data: rooted and unrooted splits cannot be told apart in one table, so
// comparetree ends the batch with one line saying so and writes no file.
TEST(ComparetreeBatch, AClockRunIsNotComparedWithAnUnrootedOne) {
    TempDir dir;
    // Both runs and the comparison sit in one file, so a single start of the program makes u.t and
    // c.t and then compares them. The prset between the runs changes only the second one to a
    // clock tree.
    dir.write("f.nex", qvtest::WithCommands(qvtest::kFiveTaxa,
                                            "mcmc ngen=100 samplefreq=10 printfreq=100 nruns=1 nchains=1 seed=3 "
                                            "swapseed=4 filename=u;\n"
                                            "prset brlenspr=clock:uniform;\n"
                                            "mcmc ngen=100 samplefreq=10 printfreq=100 nruns=1 nchains=1 seed=3 "
                                            "swapseed=4 filename=c;\n"
                                            "comparetree filename1=u.t filename2=c.t outputname=cmp;\n"
                                            "sumt filename=u.t;\n"));
    const qvtest::RunResult r = RunQv(dir, {"f.nex"});
    EXPECT_EQ(r.exitStatus, 1) << r.out;
    EXPECT_TRUE(r.hasLine("      Rooted trees cannot be compared with unrooted ones")) << r.out;
    EXPECT_FALSE(dir.exists("cmp.parts"));
    EXPECT_FALSE(dir.exists("cmp.dists"));
    // No distance heading may appear on the screen either, so the refusal comes before any result
    // is reported.
    EXPECT_EQ(r.out.find("Robinson-Foulds"), std::string::npos) << r.out;
}

// A malformed tree in either file fails the command before it writes.
TEST(ComparetreeBatch, MalformedTreesAreRefused) {
    // A well-formed tree over the taxa A to E, the ones the data file defines. Only the malformed
    // partner can make the command fail.
    const std::string good = "#NEXUS\nbegin trees;\n tree a = ((A:1,B:1):1,C:1,(D:1,E:1):1);\nend;\n";
    for (const qvtest::MalformedTree& c : qvtest::MalformedTrees()) {
        // Each malformed tree is tried in both places, as an error in the second file is met with
        // a good first file already named in the command.
        for (bool first : {true, false}) {
            // The tree is cut to 40 characters to keep the trace of a long one readable.
            SCOPED_TRACE(c.tree.substr(0, 40) + (first ? " in file 1" : " in file 2"));
            TempDir dir;
            const std::string bad = "#NEXUS\nbegin trees;\n tree b = " + c.tree + ";\nend;\n";
            dir.write("a.t", first ? bad : good);
            dir.write("b.t", first ? good : bad);
            dir.write("d.nex", std::string(qvtest::kFiveTaxaAToE) +
                                   "begin quorvel;\n comparetree filename1=a.t filename2=b.t outputname=cmp;\nend;\n");
            const qvtest::RunResult r = RunQv(dir, {"d.nex"});
            EXPECT_EQ(r.exitStatus, 1);
            // The added newline ties the message to the end of its line, so a longer message with
            // the same beginning does not pass.
            EXPECT_NE(r.out.find(c.treeFile + "\n"), std::string::npos) << r.out;
            EXPECT_TRUE(r.hasLine("   Error in command \"Comparetree\"")) << r.out;
            // The directory is new for each combination, so a file found here could only come from
            // this run.
            for (const char* f : {"cmp.parts", "cmp.dists"}) EXPECT_FALSE(dir.exists(f)) << f;
        }
    }
}

}  // namespace
