// The comparetree command on small tree files with hand-computed answers:
// the split list and its ".parts" file, the bivariate plot, the distances
// of the ".dists" file with their plots and means, burn-in, files of
// different lengths, files without branch lengths, trees lacking a taxon,
// and the failures.
#include "summary/comp_tree_lists.h"
#include "summary/splits.h"
#include "summary/summary_params.h"
#include "summary/sumt_fixture.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace qv {
namespace {

using qvtest::Contains;
using qvtest::Lines;

// Five-taxon trees with the outgroup A at the base. Their splits (the side
// without A) and branch lengths:
//   T1: B .2, C .3, D .4, E .5, DE .6, CDE .7, BCDE .1 (total 2.8)
//   T2: as T1 with C and D exchanged: DE becomes CE (one inner split differs)
//   T3: E .2, C .3, B .4, D .5, BD .6, BCD .7, BCDE .1 (both inner splits differ)
//   T4: T1 with every length doubled
//   T1noE: B .2, C .3, D .4, CD .7, BCD .1 (total 1.7)
const char* const kT1 = "(A:0.1,B:0.2,(C:0.3,(D:0.4,E:0.5):0.6):0.7)";
const char* const kT2 = "(A:0.1,B:0.2,(D:0.3,(C:0.4,E:0.5):0.6):0.7)";
const char* const kT3 = "(A:0.1,E:0.2,(C:0.3,(B:0.4,D:0.5):0.6):0.7)";
const char* const kT4 = "(A:0.2,B:0.4,(C:0.6,(D:0.8,E:1.0):1.2):1.4)";
const char* const kT1NoE = "(A:0.1,B:0.2,(C:0.3,D:0.4):0.7)";

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> f;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        f.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return f;
        start = tab + 1;
    }
}

class ComparetreeTest : public qvtest::SumtTest {
protected:
    void SetUp() override {
        SumtTest::SetUp();
        LoadTaxa({"A", "B", "C", "D", "E"});
    }

    void TearDown() override {
        EXPECT_EQ(comparingFiles, 0);
        EXPECT_EQ(compTreeLists[0].found + compTreeLists[1].found, 0);
        SumtTest::TearDown();
    }

    std::string TreeFile(const std::string& name, const std::vector<std::string>& trees) const {
        std::string text = "#NEXUS\nbegin trees;\n";
        for (std::size_t i = 0; i < trees.size(); i++)
            text += "   tree t" + std::to_string(i + 1) + " = " + trees[i] + ";\n";
        return Write(name, text + "end;\n");
    }

    // comparetree of the two files, writing cmp.parts and cmp.dists.
    std::string Compare(const std::string& f1, const std::string& f2, const std::string& more = "", int* rc = nullptr) {
        return Run("comparetree filename1=" + File(f1) + " filename2=" + File(f2) + " outputname=" + File("cmp") + " " +
                       more + ";",
                   rc);
    }
    std::string CompareOk(const std::string& f1, const std::string& f2, const std::string& more = "") {
        int rc = -1;
        std::string out = Compare(f1, f2, more, &rc);
        EXPECT_EQ(rc, NO_ERROR) << out;
        return out;
    }
    std::string CompareFails(const std::string& f1, const std::string& f2, const std::string& more = "") {
        int rc = -1;
        std::string out = Compare(f1, f2, more, &rc);
        EXPECT_EQ(rc, ERROR) << out;
        return out;
    }

    std::vector<std::string> Dists() const { return Lines(Read("cmp.dists")); }

    // The 40 rows of the bivariate plot, without their indent and labels.
    static std::vector<std::string> Grid(const std::string& out) {
        const std::vector<std::string> lines = Lines(out);
        std::vector<std::string> grid;
        for (const std::string& l : lines) {
            if (l.size() >= 83 && (l[3] == '+' || l[3] == '|' || l[3] == '*') && l.substr(0, 3) == "   " &&
                (l.size() == 83 || l.substr(83) == " 1.00" || l.substr(83) == " 0.00"))
                grid.push_back(l.substr(3, 80));
        }
        return grid;
    }

    // The rows of the distance plots ("   |...|").
    static std::vector<std::string> PlotRows(const std::string& out) {
        const std::size_t from = out.find("Distance(Robinson-Foulds):");
        std::vector<std::string> rows;
        if (from == std::string::npos) return rows;
        for (const std::string& l : Lines(out.substr(from)))
            if (l.size() == 65 && l.compare(0, 4, "   |") == 0) rows.push_back(l);
        return rows;
    }
};

TEST_F(ComparetreeTest, DistancesAgreeWithHandComputedValues) {
    TreeFile("a.t", {kT1, kT1, kT1});
    TreeFile("b.t", {kT2, kT3, kT4});
    const std::string out = CompareOk("a.t", "b.t");
    // rf counts the splits in one tree only; bl sums |x - y| over all splits
    // (tips included, a missing split with length 0); scaledBl does the same
    // with each length divided by its tree's total (2.8, and 5.6 for T4).
    const std::vector<std::string> expected = {
        "[ID: None Available]",
        "1\t2.000000\t1.400000\t0.500000",  // DE against CE, C and D lengths .3/.4 exchanged
        "2\t4.000000\t3.200000\t1.142857",  // 3.2 / 2.8
        "3\t0.000000\t2.800000\t0.000000",  // same shares of the total
    };
    EXPECT_EQ(Dists(), expected);
    EXPECT_TRUE(Contains(out, "   Distance(Robinson-Foulds with branch lengths):\n"));
    EXPECT_TRUE(Contains(out, "   Distance(Robinson-Foulds with scaled branch lengths):\n"));
    EXPECT_TRUE(Contains(out, "      Mean(Robinson-Foulds with scaled branch lengths) = "));
}

TEST_F(ComparetreeTest, SplitListCountsEachFile) {
    TreeFile("a.t", {kT1, kT1, kT1});
    TreeFile("b.t", {kT2, kT3, kT4});
    const std::string out = CompareOk("a.t", "b.t");
    const std::vector<std::string> parts = Lines(Read("cmp.parts"));
    ASSERT_EQ(parts.size(), 11u);
    EXPECT_EQ(parts[0], "[ID: None Available]");
    // (c1, c2) of every split: B, C, D, E and BCDE in all six trees, CDE in
    // five, DE in four, CE, BD and BCD in one tree of file 2 only.
    std::vector<std::tuple<int, int, std::string, std::string>> rows;
    int lastTotal = 7;
    for (std::size_t i = 1; i < parts.size(); i++) {
        const std::vector<std::string> f = Fields(parts[i]);
        ASSERT_EQ(f.size(), 5u) << parts[i];
        EXPECT_EQ(std::stoi(f[0]), static_cast<int>(i));
        const int c1 = std::stoi(f[1]), c2 = std::stoi(f[2]);
        EXPECT_LE(c1 + c2, lastTotal) << "sorted by total count";
        lastTotal = c1 + c2;
        rows.emplace_back(c1, c2, f[3], f[4]);
    }
    std::sort(rows.begin(), rows.end());
    const std::vector<std::tuple<int, int, std::string, std::string>> expected = {
        {0, 1, "0.000", "0.333"}, {0, 1, "0.000", "0.333"}, {0, 1, "0.000", "0.333"}, {3, 1, "1.000", "0.333"},
        {3, 2, "1.000", "0.667"}, {3, 3, "1.000", "1.000"}, {3, 3, "1.000", "1.000"}, {3, 3, "1.000", "1.000"},
        {3, 3, "1.000", "1.000"}, {3, 3, "1.000", "1.000"}};
    EXPECT_EQ(rows, expected);
    // On the screen: the split, then c1, c2 and both frequencies.
    EXPECT_TRUE(Contains(out, " -- ..***      3    2 1.000 0.667\n")) << out;
    EXPECT_TRUE(Contains(out, " -- ...**      3    1 1.000 0.333\n"));
    EXPECT_TRUE(Contains(out, " -- ..*.*      0    1 0.000 0.333\n"));
    EXPECT_TRUE(Contains(out, "   Read 3 trees from last tree block (sampling 3 of them)\n"));
    EXPECT_TRUE(Contains(out, "      1 -- A\n"));
}

TEST_F(ComparetreeTest, BivariatePlotMarksOnlySplitsOfBothFiles) {
    TreeFile("a.t", {kT1, kT1, kT1});
    TreeFile("b.t", {kT2, kT3, kT4});
    const std::string out = CompareOk("a.t", "b.t");
    const std::vector<std::string> grid = Grid(out);
    ASSERT_EQ(grid.size(), 40u) << out;
    // File 1 has every split at 1.000 (column 79); file 2 at 1.000 (top
    // row), 0.667 (row 26) and 0.333 (row 13). The splits of file 2 only
    // have frequency 0 in file 1 and are not drawn.
    std::vector<std::pair<int, int>> marks;
    for (int t = 0; t < 40; t++)
        for (int k = 0; k < 80; k++)
            if (grid[static_cast<std::size_t>(t)][static_cast<std::size_t>(k)] == '*') marks.emplace_back(39 - t, k);
    const std::vector<std::pair<int, int>> expected = {{39, 79}, {26, 79}, {13, 79}};
    EXPECT_EQ(marks, expected);
    EXPECT_EQ(grid[0], "+" + std::string(78, '-') + "*");
    EXPECT_EQ(grid[39], "+" + std::string(78, '-') + "+");
    EXPECT_EQ(grid[1], "|" + std::string(78, ' ') + "|");
    EXPECT_TRUE(Contains(out, "   +" + std::string(78, '-') + "* 1.00\n"));
    EXPECT_TRUE(Contains(out, "\n   ^" + std::string(78, ' ') + "^\n  0.00" + std::string(74, ' ') + "1.00\n"));
}

TEST_F(ComparetreeTest, FileAgainstItselfGivesZeroDistancesAndADiagonal) {
    TreeFile("a.t", {kT1, kT2, kT3});
    const std::string out = CompareOk("a.t", "a.t");
    const std::vector<std::string> dists = Dists();
    ASSERT_EQ(dists.size(), 4u);
    for (std::size_t i = 1; i < dists.size(); i++)
        EXPECT_EQ(dists[i], std::to_string(i) + "\t0.000000\t0.000000\t0.000000");
    const std::vector<std::string> parts = Lines(Read("cmp.parts"));
    for (std::size_t i = 1; i < parts.size(); i++) {
        const std::vector<std::string> f = Fields(parts[i]);
        ASSERT_EQ(f.size(), 5u);
        EXPECT_EQ(f[1], f[2]);
        EXPECT_EQ(f[3], f[4]);
    }
    const std::vector<std::string> grid = Grid(out);
    ASSERT_EQ(grid.size(), 40u);
    int marks = 0;
    for (int t = 0; t < 40; t++) {
        for (int k = 0; k < 80; k++) {
            if (grid[static_cast<std::size_t>(t)][static_cast<std::size_t>(k)] != '*') continue;
            marks++;
            EXPECT_EQ(k / 2, 39 - t) << "a mark off the diagonal at row " << 39 - t << ", column " << k;
        }
    }
    EXPECT_EQ(marks, 3);  // frequencies 1/3, 2/3 and 1
    // All distances are equal: the plots have a flat range and no "*".
    const std::vector<std::string> rows = PlotRows(out);
    EXPECT_EQ(rows.size(), 45u);
    for (const std::string& r : rows) EXPECT_EQ(r.find('*'), std::string::npos) << r;
    EXPECT_TRUE(Contains(out, "   +" + std::string(60, '-') + "+ 0.00\n"));
}

TEST_F(ComparetreeTest, DistancePlotSpansTheDistancesAtBurninPlusPair) {
    TreeFile("a.t", {kT3, kT3, kT1, kT1, kT1});
    TreeFile("b.t", {kT3, kT3, kT1, kT2, kT3});
    const std::string out = CompareOk("a.t", "b.t", "burnin=2");
    const std::vector<std::string> expected = {"[ID: None Available]", "1\t0.000000\t0.000000\t0.000000",
                                               "2\t2.000000\t1.400000\t0.500000", "3\t4.000000\t3.200000\t1.142857"};
    EXPECT_EQ(Dists(), expected);
    EXPECT_TRUE(Contains(out, "   Read 5 trees from last tree block (sampling 3 of them)\n"));
    // The Robinson-Foulds plot: y from 0 to 4, pairs at x = 2, 3 and 4.
    const std::size_t rf = out.find("   Distance(Robinson-Foulds):\n\n\n   +" + std::string(60, '-') + "+ 4.00\n");
    ASSERT_NE(rf, std::string::npos) << out;
    const std::string plot = out.substr(rf);
    EXPECT_TRUE(Contains(plot, "+ 0.00\n   ^" + std::string(60, ' ') + "^\n   2" + std::string(60, ' ') + "4\n"));
    const std::vector<std::string> rows = PlotRows(out);
    ASSERT_EQ(rows.size(), 45u);
    // rf 4 in the last bin on the top row, rf 2 in the middle bin on row 7
    // (its range (1.867, 2.133]), rf 0 on no row (the bottom is exclusive).
    EXPECT_EQ(rows[0], "   |" + std::string(59, ' ') + "*|");
    EXPECT_EQ(rows[7], "   |" + std::string(30, ' ') + "*" + std::string(29, ' ') + "|");
    int stars = 0;
    for (std::size_t k = 0; k < 15; k++) stars += static_cast<int>(std::count(rows[k].begin(), rows[k].end(), '*'));
    EXPECT_EQ(stars, 2);
}

TEST_F(ComparetreeTest, FilesOfDifferentLengthsCompareTheShorter) {
    TreeFile("a.t", {kT1, kT1, kT1, kT1});
    TreeFile("b.t", {kT2, kT2});
    CompareOk("a.t", "b.t");
    const std::vector<std::string> expected = {"[ID: None Available]", "1\t2.000000\t1.400000\t0.500000",
                                               "2\t2.000000\t1.400000\t0.500000"};
    EXPECT_EQ(Dists(), expected);
    CompareOk("b.t", "a.t");
    EXPECT_EQ(Dists(), expected);
}

TEST_F(ComparetreeTest, TreeListsGrowPastTheirFirstThousandTrees) {
    std::vector<std::string> a(1001, kT1), b(1001, kT1);
    b[1000] = kT2;
    TreeFile("a.t", a);
    TreeFile("b.t", b);
    CompareOk("a.t", "b.t");
    const std::vector<std::string> d = Dists();
    ASSERT_EQ(d.size(), 1002u);
    EXPECT_EQ(d[1000], "1000\t0.000000\t0.000000\t0.000000");
    EXPECT_EQ(d[1001], "1001\t2.000000\t1.400000\t0.500000");
}

TEST_F(ComparetreeTest, MeanDistancesLieWithinThePairwiseDistances) {
    TreeFile("a.t", {kT1, kT1, kT1});
    TreeFile("b.t", {kT2, kT2, kT2});
    const std::string out = CompareOk("a.t", "b.t");
    // Every pair of trees of the two files has the same distances.
    EXPECT_TRUE(Contains(out,
                         "   Mean tree-to-tree distances, based on 1000 trees randomly sampled from both files:\n\n"
                         "                                 Mean(Robinson-Foulds) = 2.000\n"
                         "             Mean(Robinson-Foulds with branch lengths) = 1.400\n"
                         "      Mean(Robinson-Foulds with scaled branch lengths) = 0.500\n"))
        << out;
}

TEST_F(ComparetreeTest, FileOneWithoutBranchLengthsGivesOnlyRobinsonFoulds) {
    TreeFile("a.t", {"(A,B,(C,(D,E)))", "(A,B,(C,(D,E)))"});
    TreeFile("b.t", {"(A,B,(D,(C,E)))", "(A,E,(C,(B,D)))"});
    const std::string out = CompareOk("a.t", "b.t");
    const std::vector<std::string> expected = {"[ID: None Available]", "1\t2.000000", "2\t4.000000"};
    EXPECT_EQ(Dists(), expected);
    EXPECT_TRUE(Contains(out, "   Distance(Robinson-Foulds):\n"));
    EXPECT_FALSE(Contains(out, "with branch lengths"));
    EXPECT_FALSE(Contains(out, "with scaled branch lengths"));
    EXPECT_TRUE(Contains(out, "Mean(Robinson-Foulds) = "));
}

TEST_F(ComparetreeTest, TheLastTreeLineOfFileOneDecidesOnBranchLengths) {
    // A ":" before the first "," of the last tree line switches the lengths
    // on, whatever the first tree line holds.
    TreeFile("a.t", {"(A,B,(C,(D,E)))", kT1});
    TreeFile("b.t", {kT1, kT1});
    CompareOk("a.t", "b.t");
    EXPECT_EQ(Dists().at(2), "2\t0.000000\t0.000000\t0.000000");
    EXPECT_EQ(Fields(Dists().at(1)).size(), 4u);
    // A ":" only after the first "," leaves them off.
    TreeFile("c.t", {"(A,B,(C,(D,E)))", "(A,B,(C,(D,E)))"});
    Write("d.t", "#NEXUS\nbegin trees;\n   tree t1 = (A,B,(C,(D,E)));\n   tree t2 = (A,B,(C,(D,E)));[x:1]\nend;\n");
    CompareOk("d.t", "c.t");
    EXPECT_EQ(Dists().at(1), "1\t0.000000");
}

TEST_F(ComparetreeTest, TreeLackingATaxonIsComparedOverItsOwnSplits) {
    // The second tree of file 2 lacks E: five splits against the seven of
    // T1. Only B, C and D are shared: rf = 4 + 2. Lengths: E .5, DE .6,
    // CDE .7, BCDE .1 of T1 and CD .7, BCD .1 of the other.
    TreeFile("a.t", {kT1, kT1});
    TreeFile("b.t", {kT1, kT1NoE});
    CompareOk("a.t", "b.t");
    const std::vector<std::string> d = Dists();
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[1], "1\t0.000000\t0.000000\t0.000000");
    const std::vector<std::string> f = Fields(d[2]);
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[1], "6.000000");
    EXPECT_EQ(f[2], "2.700000");
    const double scaled =
        0.2 * (1 / 1.7 - 1 / 2.8) + 0.3 * (1 / 1.7 - 1 / 2.8) + 0.4 * (1 / 1.7 - 1 / 2.8) + 1.9 / 2.8 + 0.8 / 1.7;
    EXPECT_NEAR(std::stod(f[3]), scaled, 1e-6);
}

TEST_F(ComparetreeTest, DifferentTaxonCountsAreRefused) {
    TreeFile("a.t", {kT1, kT1});
    TreeFile("b.t", {kT1NoE, kT1NoE});
    const std::string out = CompareFails("a.t", "b.t");
    EXPECT_TRUE(Contains(out, "   The following species was absent from trees:\n      E\n"));
    EXPECT_TRUE(Contains(out, "   The number of taxa to be compared in each file is not the same\n"));
    const std::string back = CompareFails("b.t", "a.t");
    EXPECT_TRUE(Contains(back, "   The number of taxa to be compared in each file is not the same\n"));
}

// The splits of rooted trees are clades and those of unrooted ones
// bipartitions: a comparison of the two kinds (a clock run's ".t" file
// against an unrooted one, or a file that holds both) is refused before
// anything is written, while rooted trees compare with rooted ones.
TEST_F(ComparetreeTest, RootedTreesAreNotComparedWithUnrootedOnes) {
    const char* const rooted1 = "((A:0.1,B:0.2):0.3,(C:0.3,(D:0.4,E:0.5):0.6):0.7)";
    const char* const rooted2 = "((A:0.1,C:0.2):0.3,(B:0.3,(D:0.4,E:0.5):0.6):0.7)";
    TreeFile("unrooted.t", {kT1, kT2});
    TreeFile("rooted.t", {rooted1, rooted2});
    TreeFile("mixed.t", {kT1, rooted1});
    const std::pair<const char*, const char*> refused[] = {
        {"unrooted.t", "rooted.t"}, {"rooted.t", "unrooted.t"}, {"mixed.t", "unrooted.t"}, {"rooted.t", "mixed.t"}};
    for (const auto& [f1, f2] : refused) {
        SCOPED_TRACE(std::string(f1) + " against " + f2);
        const std::string out = CompareFails(f1, f2);
        EXPECT_TRUE(Contains(out,
                             "   Read 2 trees from last tree block (sampling 2 of them)\n"
                             "   Rooted trees cannot be compared with unrooted ones\n"))
            << out;
        EXPECT_FALSE(std::filesystem::exists(File("cmp.parts")));
        EXPECT_FALSE(std::filesystem::exists(File("cmp.dists")));
        EXPECT_TRUE(qvtest::SumtSlotsFree());
    }
    // Two rooted trees of 5 taxa have 8 entries, the root's split among
    // them: the second pair differs in two clades.
    CompareOk("rooted.t", "rooted.t");
    EXPECT_EQ(Dists().at(1), "1\t0.000000\t0.000000\t0.000000");
    TreeFile("rooted21.t", {rooted2, rooted1});
    CompareOk("rooted.t", "rooted21.t");
    EXPECT_EQ(Fields(Dists().at(1)).at(1), "4.000000");
}

TEST_F(ComparetreeTest, OnePairGivesAFlatPlotWithoutMarks) {
    TreeFile("a.t", {kT1});
    TreeFile("b.t", {kT3});
    const std::string out = CompareOk("a.t", "b.t");
    EXPECT_EQ(Dists().size(), 2u);
    for (const std::string& r : PlotRows(out)) EXPECT_EQ(r.find('*'), std::string::npos) << r;
    EXPECT_TRUE(Contains(out, "+ 4.00\n   ^" + std::string(60, ' ') + "^\n   0" + std::string(60, ' ') + "0\n"));
}

TEST_F(ComparetreeTest, BrokenFilesFailCleanly) {
    TreeFile("good.t", {kT1, kT1});
    Write("unterminated.t", std::string("#NEXUS\nbegin trees;\n   tree t1 = ") + kT1 + ";\n");
    Write("notbifurcating.t", "#NEXUS\nbegin trees;\n   tree t1 = (A,B,C,D,E);\nend;\n");
    Write("unknowntaxon.t", "#NEXUS\nbegin trees;\n   tree t1 = (A,B,(C,(D,Q)));\nend;\n");
    Write("empty.t", "#NEXUS\nbegin trees;\nend;\n");
    Write("longtoken.t", "#NEXUS\nbegin trees;\n   tree t1 = (A,B,(C,(D," + std::string(30000, 'E') + ")));\nend;\n");
    struct Case {
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"missing.t", "Could not open file"},
        {"unterminated.t", "   Unterminated tree block in file "},
        {"notbifurcating.t", "Tree is not bifurcating"},
        {"unknowntaxon.t", "   Could not find taxon Q in list of taxa\n"},
        {"empty.t", "   No trees were found in last tree block of file "},
        {"longtoken.t", "in list of taxa\n"},
    };
    for (const Case& c : cases) {
        for (int second = 0; second < 2; second++) {
            const std::string out = second == 1 ? CompareFails("good.t", c.file) : CompareFails(c.file, "good.t");
            EXPECT_TRUE(Contains(out, c.message)) << c.file << "\n" << out;
            EXPECT_TRUE(qvtest::SumtSlotsFree()) << c.file;
            EXPECT_EQ(comparingFiles, 0);
        }
    }
}

TEST_F(ComparetreeTest, BurninBeyondTheTreesIsRefused) {
    TreeFile("a.t", {kT1, kT1});
    const std::string out = CompareFails("a.t", "a.t", "burnin=3");
    EXPECT_TRUE(Contains(out,
                         "   No trees are sampled as the burnin exceeds the number of trees in last block\n"
                         "   Try setting burnin to a number less than 2\n"));
    const std::string all = CompareFails("a.t", "a.t", "burnin=2");
    EXPECT_TRUE(Contains(all, "   No trees read in\n"));
}

TEST_F(ComparetreeTest, SettingsAreConfirmedAndANegativeBurninRefused) {
    std::string out = Run("comparetree filename1=x.t filename2=y.t outputname=z burnin=4;");
    // The command itself runs after the settings and fails on the missing file.
    EXPECT_TRUE(Contains(out, "   Setting comparetree filename 1 to x.t\n"));
    EXPECT_TRUE(Contains(out, "   Setting comparetree filename 2 to y.t\n"));
    EXPECT_TRUE(Contains(out, "   Setting comparetree output file to z\n"));
    EXPECT_EQ(comptreeParams.burnin, 4);
    int rc = -1;
    out = Run("comparetree burnin=-1;", &rc);
    EXPECT_EQ(rc, ERROR) << out;
    EXPECT_EQ(comptreeParams.burnin, 4);
    EXPECT_EQ(comptreeParams.fileName1, "x.t");
}

}  // namespace
}  // namespace qv
