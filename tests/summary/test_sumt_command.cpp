// The sumt command on tree files with known answers: the split table with
// its convergence diagnostics, the ".parts", ".con", ".trprobs" and
// ".brlens" files, several runs and tree numbers, deleted and absent taxa.
#include "summary/sumt_fixture.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace qv {
namespace {

using qvtest::Contains;
using qvtest::Lines;
using qvtest::LinesFrom;

// Shared ground for the tests below: SetUp loads the five taxa A to E, and a test over other taxa
// calls LoadTaxa again before it runs sumt. A test places its tree files with CopyFixture or
// Write, runs sumt, and then checks the printed text, the files written beside the tree file, or
// both.
class SumtCommandTest : public qvtest::SumtTest {
protected:
    void SetUp() override {
        // The base class has to be set up before LoadTaxa can use the fixture.
        SumtTest::SetUp();
        LoadTaxa({"A", "B", "C", "D", "E"});
    }

    // The lines of text from the first one equal to first up to the first
    // empty line after it.
    static std::vector<std::string> Block(const std::string& text, const std::string& first) {
        // Lines are compared whole, so first must match in full, with its leading spaces. When it
        // never occurs the result is empty, and a comparison with an expected table fails on that.
        const std::vector<std::string> lines = Lines(text);
        std::vector<std::string> block;
        bool in = false;
        for (const std::string& l : lines) {
            if (!in && l != first) continue;
            // The closing empty line is left out. Without one the block runs to the end of the
            // text.
            if (in && l.empty()) break;
            in = true;
            block.push_back(l);
        }
        return block;
    }

    // Runs sumt on two files of 5 trees. With burnin=1 the first tree of each run is dropped,
    // which leaves 4 + 4 = 8 samples; these are the #obs of 8 in the table. brlensgeq=0.5 sends to
    // the ".brlens" file the seven splits found in at least half of the samples, out of nine.
    std::string SumtBrl() {
        CopyFixture("sumt_brl.run1.t");
        CopyFixture("sumt_brl.run2.t");
        return SumtOk("filename=" + File("sumt_brl") + " burnin=1 printbrlens=yes brlensgeq=0.5");
    }
};

TEST_F(SumtCommandTest, TwoRunsWithBranchLengthsGiveTheSplitTable) {
    const std::string out = SumtBrl();
    const std::string stem = File("sumt_brl");
    EXPECT_TRUE(Contains(out, "   Summarizing trees in files \"" + stem + ".run1.t\" and \"" + stem + ".run2.t\"\n"));
    EXPECT_TRUE(Contains(out, "   Found one tree block in file \"" + stem + ".run1.t\" with 5 trees in last block\n"));
    EXPECT_TRUE(Contains(out, "   Expecting the same number of trees in the last tree block of all files\n"));
    // The burnin is taken from both files: 2 x (5 - 1) = 8 trees sampled of the 10 read.
    EXPECT_TRUE(Contains(out,
                         "   Read a total of 10 trees in 2 files (sampling 8 of them)\n"
                         "      (Each file contained 5 trees of which 4 were sampled)\n"));
    // Row 6 was found in 3 of 4 samples of run 1 and in 4 of 4 of run 2: Probab. is 7/8 = 0.875
    // and Stdev(s) is that of 0.75 and 1, 0.25 / sqrt(2) = 0.176777. Mean(v) and Var(v) cover just
    // the trees that have the split, so row 6 averages seven lengths, 1.7 / 7 = 0.242857. The
    // variance divides by n - 1: the squared deviations of row 1 sum to 0.035, and 0.035 / 7 =
    // 0.005.
    const std::vector<std::string> table = {
        "   ID -- Partition  #obs   Probab.  Stdev(s)   Mean(v)   Var(v)    PSRF  Nruns",
        "   ---------------------------------------------------------------------------",
        "    1 -- ....*         8  1.000000  0.000000  0.450000  0.005000  1.348    2",
        "    2 -- .****         8  1.000000  0.000000  0.450000  0.008571  2.739    2",
        "    3 -- ...*.         8  1.000000  0.000000  0.312500  0.000536  0.866    2",
        "    4 -- .*...         8  1.000000  0.000000  0.212500  0.006250  0.866    2",
        "    5 -- ..*..         8  1.000000  0.000000  0.225000  0.004286  1.449    2",
        "    6 -- ..***         7  0.875000  0.176777  0.242857  0.009524  1.299    2",
        "    7 -- ...**         7  0.875000  0.176777  0.221429  0.014881  1.413    2",
        "    8 -- ..*.*         1  0.125000  0.176777  0.100000  0.000000  > 2.0    1 *",
        "    9 -- .*.**         1  0.125000  0.176777  0.150000  0.000000  > 2.0    1 *",
        "   ---------------------------------------------------------------------------",
        "   * The partition was not found in all runs so the values are unreliable",
    };
    // The table has no empty line inside it, so the block reaches from the heading to the
    // footnote, and a missing or extra row makes the vectors differ.
    EXPECT_EQ(Block(out, table[0]), table);
}

// The PSRF compares the run means with the spread inside the runs. For split 3 both runs average
// 0.3125, so just the factor (n - 1) / n with n = 4 remains: sqrt(0.75) = 0.866. For split 1 the
// run means are 0.4875 and 0.4125, with a mean variance inside the runs of 0.003958, which gives
// sqrt(0.75 + 1.5 x 0.0028125 / 0.003958) = 1.348.
TEST_F(SumtCommandTest, TwoRunsWithBranchLengthsWriteTheirFiles) {
    SumtBrl();
    // The rows hold the same numbers as the printed table, separated by tabs. They differ where a
    // split was seen in one run: the screen shows "> 2.0" and a star, the file shows N/A and no
    // star.
    const std::vector<std::string> parts = {
        "[ID: None Available]",
        "[   ID     = Partition ID number]",
        "[   PART   = Description of partition in .* format]",
        "[   NUM    = Number of trees sampled with the partition]",
        "[   PROB   = Posterior probability of the partition]",
        "[   STDDEV(s) = Standard deviation of partition probabilities across partitions]",
        "[   BRLEN  = Mean branch length]",
        "[   VAR    = Variance of branch length]",
        "[   PSRF   = Potential scale reduction factor for branch lengths]",
        "[   NRUNS  = Number of runs with this partition]",
        "",
        "ID\tPART\tNUM\tPROB\tSTDDEV(s)\tBRLEN\tVAR\tPSRF\tNRUNS",
        "1\t....*\t8\t1.000000\t0.000000\t0.450000\t0.005000\t1.348\t2",
        "2\t.****\t8\t1.000000\t0.000000\t0.450000\t0.008571\t2.739\t2",
        "3\t...*.\t8\t1.000000\t0.000000\t0.312500\t0.000536\t0.866\t2",
        "4\t.*...\t8\t1.000000\t0.000000\t0.212500\t0.006250\t0.866\t2",
        "5\t..*..\t8\t1.000000\t0.000000\t0.225000\t0.004286\t1.449\t2",
        "6\t..***\t7\t0.875000\t0.176777\t0.242857\t0.009524\t1.299\t2",
        "7\t...**\t7\t0.875000\t0.176777\t0.221429\t0.014881\t1.413\t2",
        "8\t..*.*\t1\t0.125000\t0.176777\t0.100000\t0.000000\tN/A\t1",
        "9\t.*.**\t1\t0.125000\t0.176777\t0.150000\t0.000000\tN/A\t1",
    };
    EXPECT_EQ(FileLines("sumt_brl.parts"), parts);
    // The same consensus is written twice, first with the probability of each inner split before
    // its length (0.875 printed as 0.88), then with lengths alone. A tip takes the mean of its own
    // split; A, the first taxon, is the split ".****", hence A:0.450000. Other tests read the
    // first of these trees as line index 7.
    const std::vector<std::string> con = {
        "#NEXUS",
        "",
        "[ID: None Available]",
        "begin trees;",
        "   [Note: This tree contains information on the topology, ",
        "          branch lengths (if present), and the probability",
        "          of the partition indicated by the branch.]",
        "   tree con_50_majrule = (A:0.450000,B:0.212500,(C:0.225000,(D:0.312500,E:0.450000)0.88:0.221429)0.88:0.242857);",
        "",
        "   [Note: This tree contains information only on the topology",
        "          and branch lengths (mean of the posterior probability density).]",
        "   tree con_50_majrule = (A:0.450000,B:0.212500,(C:0.225000,(D:0.312500,E:0.450000):0.221429):0.242857);",
        "end;",
    };
    EXPECT_EQ(FileLines("sumt_brl.con"), con);
    // Six of the eight samples share one topology, and two others occur once: 6/8 = 0.750 and 1/8
    // = 0.125 twice. P is the running sum 0.750, 0.875, 1.000. The trees name the taxa by their
    // numbers in the translate table.
    const std::vector<std::string> trprobs = {
        "#NEXUS",
        "",
        "[ID: None Available]",
        "[This file contains the trees that were found during the MCMC",
        "search, sorted by posterior probability. \"p\" indicates the",
        "posterior probability of the tree whereas \"P\" indicates the",
        "cumulative posterior probability.]",
        "",
        "begin trees;",
        "   translate",
        "    1 A,",
        "    2 B,",
        "    3 C,",
        "    4 D,",
        "    5 E;",
        "   tree tree_1 [p = 0.750, P = 0.750] = [&W 0.750000] (1,2,(3,(4,5)));",
        "   tree tree_2 [p = 0.125, P = 0.875] = [&W 0.125000] (1,2,(4,(3,5)));",
        "   tree tree_3 [p = 0.125, P = 1.000] = [&W 0.125000] (1,3,(2,(4,5)));",
        "end;",
    };
    EXPECT_EQ(FileLines("sumt_brl.trprobs"), trprobs);
    // One line per sampled tree, with the lengths of the seven splits of at
    // least 0.5 in the order of the table (N/A where a tree lacks a split).
    const std::vector<std::string> brlens = {
        "[ID: None Available]",
        "v1\tv2\tv3\tv4\tv5\tv6\tv7",
        "0.400000\t0.500000\t0.300000\t0.100000\t0.200000\t0.200000\t0.100000",
        "0.500000\t0.500000\t0.300000\t0.200000\t0.200000\t0.400000\t0.300000",
        "0.450000\t0.600000\t0.350000\t0.250000\t0.150000\tN/A\t0.050000",
        "0.600000\t0.500000\t0.300000\t0.300000\t0.200000\t0.300000\t0.200000",
        "0.400000\t0.400000\t0.300000\t0.100000\t0.300000\t0.100000\t0.200000",
        "0.400000\t0.400000\t0.300000\t0.200000\t0.300000\t0.300000\t0.400000",
        "0.400000\t0.400000\t0.300000\t0.300000\t0.300000\t0.200000\t0.300000",
        "0.450000\t0.300000\t0.350000\t0.250000\t0.150000\t0.200000\tN/A",
    };
    // The first four rows of lengths come from run 1 and the last four from run 2. The N/A under
    // v6 is the run 1 tree that lacks "..***", and the N/A under v7 is the run 2 tree that lacks
    // "...**".
    EXPECT_EQ(FileLines("sumt_brl.brlens"), brlens);
}

TEST_F(SumtCommandTest, TheConsensusIsDrawnAsCladogramAndPhylogram) {
    const std::string out = SumtBrl();
    // In the cladogram the tips end in one column whatever the branch lengths are. The numbers on
    // the inner branches are the split probabilities in percent, 0.875 shown as 88.
    const std::vector<std::string> cladogram = {
        "   Clade credibility values:",
        "",
        "   /------------------------------------------------------------------------- A (1)",
        "   |                                                                               ",
        "   |------------------------------------------------------------------------- B (2)",
        "   +                                                                               ",
        "   |                       /------------------------------------------------- C (3)",
        "   |                       |                                                       ",
        "   \\-----------88----------+                        /------------------------ D (4)",
        "                           \\-----------88-----------+                              ",
        "                                                    \\------------------------ E (5)",
    };
    EXPECT_EQ(LinesFrom(Lines(out), cladogram[0], cladogram.size()), cladogram);
    // Here the branches are drawn to scale, 80 characters to one unit of length: the mean of A,
    // 0.45, takes 36 dashes and that of B, 0.2125, takes 17. The scale comes from the deepest tip,
    // E, whose path 0.242857 + 0.221429 + 0.45 = 0.914286 takes up 73 characters.
    const std::vector<std::string> phylogram = {
        "   Phylogram:",
        "",
        "   /------------------------------------ A (1)                                     ",
        "   |                                                                               ",
        "   |----------------- B (2)                                                        ",
        "   +                                                                               ",
        "   |                  /------------------ C (3)                                    ",
        "   |                  |                                                            ",
        "   \\------------------+                 /------------------------- D (4)           ",
        "                      \\-----------------+                                          ",
        "                                        \\------------------------------------ E (5)",
        "   |---------------| 0.200 expected changes per site",
    };
    EXPECT_EQ(LinesFrom(Lines(out), phylogram[0], phylogram.size()), phylogram);
    EXPECT_TRUE(Contains(out, "   Branch length values printed to file.\n"));
}

TEST_F(SumtCommandTest, RootedTreesWithoutLengthsAndADeletedTaxon) {
    LoadTaxa({"A", "B", "C", "D", "E", "F"});
    // F is deleted from the data but still stands in the tree file, so sumt has to prune it. The
    // partitions further down therefore have five characters, not six.
    RunOk("delete F;");
    CopyFixture("sumt_rooted.t");
    const std::string out = SumtOk("filename=" + File("sumt_rooted") + " nruns=1 burnin=2");
    EXPECT_TRUE(Contains(out, "   The following species was pruned from trees:\n      F\n\n"));
    // Two of the six trees are burnin. The four that remain explain the probabilities below: 3/4 =
    // 0.75 for "...**" and 1/4 = 0.25 for "..**.".
    EXPECT_TRUE(Contains(out, "   Read 6 trees from last tree block (sampling 4 of them)\n"));
    // The trees carry no lengths, so there is nothing to draw to scale.
    EXPECT_FALSE(Contains(out, "   Phylogram:\n"));
    // A rooted summary counts every tip and every clade below the root.
    std::map<std::string, std::string> probs;
    for (const std::string& l : FileLines("sumt_rooted.parts")) {
        const std::vector<std::string> w = qvtest::Words(l);
        // With one run and no lengths a row is ID, PART, NUM and PROB, so four words pick out the
        // rows and the test on "ID" drops the heading. The map goes from PART to PROB.
        if (w.size() == 4 && w[0] != "ID") probs[w[1]] = w[3];
    }
    // "**..." and "..***" are both listed. In an unrooted summary they would be one split seen
    // from its two sides; under a root they are two clades.
    const std::map<std::string, std::string> expected = {
        {"*....", "1.000000"}, {".*...", "1.000000"}, {"..*..", "1.000000"},
        {"...*.", "1.000000"}, {"....*", "1.000000"}, {"**...", "1.000000"},
        {"..***", "1.000000"}, {"...**", "0.750000"}, {"..**.", "0.250000"}};
    EXPECT_EQ(probs, expected);
    const std::vector<std::string> con = FileLines("sumt_rooted.con");
    // An ASSERT, because con[7] is read next and the test must stop if the file is shorter.
    ASSERT_GE(con.size(), 8u);
    // The two clades below the root may be written in either order.
    EXPECT_TRUE(con[7] == "   tree con_50_majrule = ((A,B)1.00,(C,(D,E)0.75)1.00);" ||
                con[7] == "   tree con_50_majrule = ((C,(D,E)0.75)1.00,(A,B)1.00);")
        << con[7];
    EXPECT_EQ(con.back(), "end;");
    EXPECT_FALSE(std::filesystem::exists(File("sumt_rooted.brlens")));
}

TEST_F(SumtCommandTest, TreeProbabilitiesAndCredibleSets) {
    LoadTaxa({"P", "Q", "R", "S"});
    CopyFixture("sumt_tp.t");
    // The ten samples in the file are used in full, and showtreeprobs=yes adds the drawn trees
    // with their headings to the output.
    const std::string out = SumtOk("filename=" + File("sumt_tp") + " nruns=1 showtreeprobs=yes");
    // 7, 2 and 1 of 10 samples: the first two trees reach 90 % exactly.
    const std::vector<std::string> sets = {
        "   Credible sets of trees (3 trees sampled):",
        "      90 % credible set contains 2 trees",
        "      95 % credible set contains 3 trees",
        "      99 % credible set contains 3 trees",
    };
    EXPECT_EQ(Block(out, sets[0]), sets);
    // The first tree alone, at 0.700, would fill a 50 % set. The test expects no line for that
    // level.
    EXPECT_FALSE(Contains(out, "50 % credible set"));
    // p is the share of the tree itself and P the sum up to and including it: 0.700, 0.700 + 0.200
    // = 0.900, then 1.000.
    for (const char* heading : {"   Tree 1 (p = 0.700, P = 0.700):", "   Tree 2 (p = 0.200, P = 0.900):",
                                "   Tree 3 (p = 0.100, P = 1.000):"})
        EXPECT_TRUE(Contains(out, std::string("\n") + heading + "\n\n")) << heading;
    const std::vector<std::string> trprobs = FileLines("sumt_tp.trprobs");
    // The last four lines are the three trees and the closing "end;".
    const std::vector<std::string> trees(trprobs.end() - 4, trprobs.end());
    const std::vector<std::string> expected = {
        "   tree tree_1 [p = 0.700, P = 0.700] = [&W 0.700000] (1,2,(3,4));",
        "   tree tree_2 [p = 0.200, P = 0.900] = [&W 0.200000] (1,3,(2,4));",
        "   tree tree_3 [p = 0.100, P = 1.000] = [&W 0.100000] (1,4,(2,3));",
        "end;",
    };
    EXPECT_EQ(trees, expected);
    // The split of R and S occurs in the most frequent topology alone, so its probability is that
    // tree's 0.70. The other two splits, at 0.20 and 0.10, stay below one half.
    EXPECT_EQ(FileLines("sumt_tp.con")[7], "   tree con_50_majrule = (P,Q,(R,S)0.70);");
}

TEST_F(SumtCommandTest, WithoutTreeProbabilitiesNoFileIsWritten) {
    LoadTaxa({"P", "Q", "R", "S"});
    CopyFixture("sumt_tp.t");
    const std::string out = SumtOk("filename=" + File("sumt_tp") + " nruns=1 calctrprobs=no");
    EXPECT_FALSE(Contains(out, "Calculating tree probabilities"));
    EXPECT_FALSE(Contains(out, "Credible sets"));
    EXPECT_FALSE(std::filesystem::exists(File("sumt_tp.trprobs")));
    // The ".con" file shows that the run still went on to the consensus, so the absent ".trprobs"
    // file is due to calctrprobs=no and not to an early stop.
    EXPECT_TRUE(std::filesystem::exists(File("sumt_tp.con")));
}

// With several tree numbers the input names carry both, stem.tree<n>.run<m>.t, while the results
// are kept per tree number as stem.tree<n>.parts and so on, with the runs combined.
TEST_F(SumtCommandTest, SeveralTreeNumbersAreSummarisedOneByOne) {
    LoadTaxa({"W", "X", "Y", "Z"});
    for (const char* f :
         {"sumt_two.tree1.run1.t", "sumt_two.tree1.run2.t", "sumt_two.tree2.run1.t", "sumt_two.tree2.run2.t"})
        CopyFixture(f);
    const std::string out = SumtOk("filename=" + File("sumt_two") + " ntrees=2 nruns=2");
    EXPECT_TRUE(Contains(out, "\n   Tree reading status for tree 1:\n"));
    EXPECT_TRUE(Contains(out, "\n   Tree reading status for tree 2:\n"));
    EXPECT_TRUE(Contains(out, "   Results for tree number 1\n   ==========================\n\n"));
    EXPECT_TRUE(Contains(out, "   Results for tree number 2\n"));
    // The explanation comes once, before the first table.
    EXPECT_EQ(out.find("General explanation"), out.rfind("General explanation"));
    // The row is a fragment that starts with the tab before PART, so the test does not depend on
    // the ID the split receives.
    struct Case {
        const char* file;
        const char* header;
        const char* row;
    };
    // Five of six samples give 0.833333. The runs found the split in 3/3 and 2/3 of their trees,
    // and the deviation of 1 and 0.666667 is 0.333333 / sqrt(2) = 0.235702. The trees of number 2
    // have no lengths, so their table goes from STDDEV(s) straight to NRUNS.
    const Case cases[] = {
        {"sumt_two.tree1.parts", "ID\tPART\tNUM\tPROB\tSTDDEV(s)\tBRLEN\tVAR\tPSRF\tNRUNS",
         "\t..**\t5\t0.833333\t0.235702\t"},
        {"sumt_two.tree2.parts", "ID\tPART\tNUM\tPROB\tSTDDEV(s)\tNRUNS", "\t.**.\t5\t0.833333\t0.235702\t2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string parts = Read(c.file);
        EXPECT_TRUE(Contains(parts, std::string("\n") + c.header + "\n"));
        EXPECT_TRUE(Contains(parts, c.row));
    }
    for (const char* f :
         {"sumt_two.tree1.con", "sumt_two.tree2.con", "sumt_two.tree1.trprobs", "sumt_two.tree2.trprobs"})
        EXPECT_TRUE(std::filesystem::exists(File(f))) << f;
}

TEST_F(SumtCommandTest, AbsentAndDeletedTaxaKeepTheBranchLengthsOfTheirSplits) {
    LoadTaxa({"A", "B", "C", "D", "E", "F"});
    // E is in the trees but deleted from the data, and C is in the data but not in the trees. They
    // are reported apart, as pruned and as absent, and both drop out of the partitions.
    RunOk("delete E;");
    CopyFixture("sumt_absent.t");
    const std::string out = SumtOk("filename=" + File("sumt_absent") + " nruns=1 printbrlens=yes brlensgeq=0.5");
    EXPECT_TRUE(Contains(out, "   The following species was absent from trees:\n      C\n\n"));
    EXPECT_TRUE(Contains(out, "   The following species was pruned from trees:\n      E\n\n"));
    // The included taxa are A, B, D and F; the splits are named by them.
    const std::map<std::string, std::vector<std::string>> expected = {{".*..", {"0.100000", "0.110000", "0.120000"}},
                                                                      {"..*.", {"0.600000", "0.620000", "0.620000"}},
                                                                      {"...*", {"0.600000", "0.610000", "0.740000"}},
                                                                      {".**.", {"0.050000", "0.060000", "N/A"}},
                                                                      {".***", {"0.700000", "0.710000", "0.720000"}}};
    // The ".brlens" heading names its columns just v1, v2 and so on. Their splits are recovered
    // from the ".parts" rows with a probability of at least 0.5, which come in the same order, so
    // the test does not fix that order itself.
    std::vector<std::string> columns;
    for (const std::string& l : FileLines("sumt_absent.parts")) {
        const std::vector<std::string> w = qvtest::Words(l);
        // The word count is tested first so that w[0] and w[3] exist. The heading and the
        // bracketed notes must be skipped before std::stod, which throws on a word that is not a
        // number.
        if (w.size() >= 4 && w[0] != "ID" && w[0][0] != '[' && std::stod(w[3]) >= 0.5) columns.push_back(w[1]);
    }
    ASSERT_EQ(columns.size(), 5u);
    const std::vector<std::string> lines = FileLines("sumt_absent.brlens");
    // The ID line, the heading and three trees.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "v1\tv2\tv3\tv4\tv5");
    for (int tree = 0; tree < 3; tree++) {
        // The offset of 2 skips the ID line and the heading.
        const std::vector<std::string> values = qvtest::Words(lines[static_cast<std::size_t>(tree) + 2]);
        ASSERT_EQ(values.size(), 5u);
        for (std::size_t k = 0; k < 5; k++)
            EXPECT_EQ(values[k], expected.at(columns[k])[static_cast<std::size_t>(tree)])
                << columns[k] << " tree " << tree;
    }
}

TEST_F(SumtCommandTest, BranchLengthsThatAreAllZeroGiveNoPhylogram) {
    // One tree whose lengths are given but zero, which is a different case from a tree without
    // lengths: the consensus still prints them as 0.000000.
    Write("zero.t", "#NEXUS\nbegin trees;\n tree a = (A:0,B:0,(C:0,(D:0,E:0):0):0);\nend;\n");
    const std::string out = SumtOk("filename=" + File("zero") + " nruns=1");
    EXPECT_TRUE(Contains(out, "   Clade credibility values:\n"));
    // With a total depth of zero there is no scale to draw by, so neither the phylogram nor its
    // scale bar may appear.
    EXPECT_FALSE(Contains(out, "   Phylogram:\n"));
    EXPECT_FALSE(Contains(out, "expected changes per site"));
    EXPECT_EQ(
        FileLines("zero.con")[7],
        "   tree con_50_majrule = (A:0.000000,B:0.000000,(C:0.000000,(D:0.000000,E:0.000000)1.00:0.000000)1.00:0.000000);");
}

TEST_F(SumtCommandTest, ALongListOfAbsentTaxaIsBrokenIntoLines) {
    std::vector<std::string> names;
    for (int i = 1; i <= 12; i++) names.push_back(FormatString("taxon%02d________", i));  // 15 characters
    LoadTaxa(names);
    // The tree holds the last four names, taxon09 to taxon12, which leaves the first eight absent.
    Write("few.t", "#NEXUS\nbegin trees;\n tree a = (" + names[8] + "," + names[9] + ",(" + names[10] + "," +
                       names[11] + "));\nend;\n");
    const std::string out = SumtOk("filename=" + File("few") + " nruns=1");
    // Three names of 15 characters fill a line of 60.
    const std::string expected =
        "   The following 8 species were absent from trees:\n"
        "      taxon01________, taxon02________, taxon03________, \n"
        "      taxon04________, taxon05________, taxon06________, \n"
        "      taxon07________, and taxon08________\n\n";
    EXPECT_TRUE(Contains(out, expected)) << out;
}

TEST_F(SumtCommandTest, OnlyTheLastOfSeveralTreesBlocksIsSummarised) {
    Write("blocks.t",
          "#NEXUS\nbegin trees;\n tree a = (A,B,(C,(D,E)));\n tree b = (A,B,(C,(D,E)));\nend;\n"
          "begin trees;\n tree c = (A,C,(B,(D,E)));\n tree d = (A,C,(B,(D,E)));\n tree e = (A,C,(B,(D,E)));\nend;\n");
    const std::string out = SumtOk("filename=" + File("blocks") + " nruns=1");
    EXPECT_TRUE(Contains(out, "   Found 2 tree blocks in file \"" + File("blocks.t") +
                                  "\" with 3 trees in last block\n"
                                  "   Only the 3 trees in last tree block will be summarized\n"));
    EXPECT_TRUE(Contains(out, "   Read 3 trees from last tree block (sampling 3 of them)\n"));
    // The probability 1.00 shows that the first block was not counted. Pooled with its two trees,
    // the split of B, D and E would have 3/5 = 0.60.
    EXPECT_TRUE(Contains(Read("blocks.con"), "(A,C,(B,(D,E)1.00)1.00)"));
}

TEST_F(SumtCommandTest, AllcompatAddsCompatibleSplitsBelowOneHalf) {
    // Ten trees: D,E are together in a and b, 7/10; C,D,E in a, 4/10; and B,D,E in b, C,E in c and
    // B,C,E in c have 3/10 each.
    std::string trees;
    for (int i = 0; i < 4; i++) trees += " tree a = (A,B,(C,(D,E)));\n";
    for (int i = 0; i < 3; i++) trees += " tree b = (A,(B,(D,E)),C);\n";
    for (int i = 0; i < 3; i++) trees += " tree c = (A,(B,(C,E)),D);\n";
    Write("mix.t", "#NEXUS\nbegin trees;\n" + trees + "end;\n");
    struct Case {
        const char* contype;
        const char* tree;
    };
    // Halfcompat keeps D,E alone and leaves A, B and C unresolved. Allcompat goes on to C,D,E at
    // 0.40, which contains D,E and so fits with it. The tree is then fully resolved, and the
    // splits at 0.30 conflict with it. The name of the tree changes with the type as well.
    const Case cases[] = {
        {"halfcompat", "   tree con_50_majrule = (A,B,C,(D,E)0.70);"},
        {"allcompat", "   tree con_all_compat = (A,B,(C,(D,E)0.70)0.40);"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contype);
        SumtOk("filename=" + File("mix") + " nruns=1 contype=" + c.contype);
        // Both cases write mix.con, so the file has to be read before the next run replaces it.
        EXPECT_EQ(FileLines("mix.con")[7], c.tree);
    }
}

TEST_F(SumtCommandTest, OrdertaxaOrdersTheSubtreesByTheirSmallestTaxon) {
    Write("order.t", "#NEXUS\nbegin trees;\n tree a = (A,D,(E,(B,C)));\nend;\n");
    struct Case {
        const char* ordertaxa;
        const char* tree;
    };
    // Next to the tip E stands the clade of B and C, whose smallest taxon is B. As B comes before
    // E, "yes" moves the clade to the front, while "no" gives the order of the input tree.
    for (const Case& c : {Case{"yes", "(A,D,((B,C)1.00,E)1.00);"}, Case{"no", "(A,D,(E,(B,C)1.00)1.00);"}}) {
        SCOPED_TRACE(c.ordertaxa);
        SumtOk("filename=" + File("order") + " nruns=1 ordertaxa=" + c.ordertaxa);
        EXPECT_EQ(FileLines("order.con")[7], std::string("   tree con_50_majrule = ") + c.tree);
    }
}

TEST_F(SumtCommandTest, TheOutgroupTipComesFirstInTheConsensus) {
    RunOk("outgroup C;");
    Write("og.t", "#NEXUS\nbegin trees;\n tree a = (A,B,(C,(D,E)));\nend;\n");
    SumtOk("filename=" + File("og") + " nruns=1");
    const std::string tree = FileLines("og.con")[7];
    // rfind with position 0 can match at the start alone, so this tests for a prefix.
    EXPECT_EQ(tree.rfind("   tree con_50_majrule = (C,", 0), 0u) << tree;
    // Seen from C, the split of A,B against C,D,E is written as the clade (A,B), although the
    // input tree shows its other side. The leading commas require both clades to follow a sibling,
    // and their order is left open.
    EXPECT_TRUE(Contains(tree, ",(A,B)1.00")) << tree;
    EXPECT_TRUE(Contains(tree, ",(D,E)1.00")) << tree;
}

TEST_F(SumtCommandTest, DisplaygeqChoosesTheRowsShown) {
    CopyFixture("sumt_brl.run1.t");
    CopyFixture("sumt_brl.run2.t");
    struct Case {
        const char* displaygeq;
        int rows;
        const char* heading;
    };
    // The nine splits are five tips at 1.0, two at 0.875 and two at 0.125. A bound of 0 keeps them
    // all, 0.9 keeps the five tips, and 1.5 is above any probability.
    const Case cases[] = {
        {"0", 9, "   ID -- Partition  #obs   Probab.  Stdev(s)   Mean(v)   Var(v)    PSRF  Nruns"},
        {"0.9", 5, "   ID -- Partition  #obs   Probab.  Stdev(s)   Mean(v)   Var(v)    PSRF  Nruns"},
        {"1.5", 0, "   ID -- Partition  #obs   Probab.  Stdev(s)   Mean(v)   Var(v)    PSRF  Nruns"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.displaygeq);
        const std::string out = SumtOk("filename=" + File("sumt_brl") + " burnin=1 displaygeq=" + c.displaygeq);
        int rows = 0;
        // The heading also contains " -- ", so it is excluded by the word "Partition". The dashed
        // rules have no spaces around their dashes and do not count.
        for (const std::string& l : Block(out, c.heading))
            if (Contains(l, " -- ") && !Contains(l, "Partition")) rows++;
        EXPECT_EQ(rows, c.rows);
        int partsRows = 0;
        // Rows of the file begin with their ID, while the notes begin with a bracket and the
        // heading with "ID". The bound must hold for the file just as for the screen.
        for (const std::string& l : FileLines("sumt_brl.parts"))
            if (!l.empty() && l[0] >= '1' && l[0] <= '9') partsRows++;
        EXPECT_EQ(partsRows, c.rows);
    }
}

TEST_F(SumtCommandTest, ThePartitionColumnGrowsBeyondNineTaxa) {
    LoadTaxa({"t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9", "t10", "t11", "t12"});
    Write("wide.t",
          "#NEXUS\nbegin trees;\n tree a = (t1,t2,(t3,(t4,(t5,(t6,(t7,(t8,(t9,(t10,(t11,t12))))))))));\nend;\n");
    const std::string out = SumtOk("filename=" + File("wide") + " nruns=1");
    // "Partition" has nine letters. Twelve taxa need three columns more, so "#obs" stands after
    // five spaces here and after two in the tables of five taxa.
    const std::vector<std::string> block = Block(out, "   ID -- Partition     #obs   Probab.");
    ASSERT_GE(block.size(), 3u);
    // The rule is as wide as the heading without its indent of three: 37 - 3 = 34.
    EXPECT_EQ(block[1], "   " + std::string(34, '-'));
    // Every split is shown over the twelve taxa.
    EXPECT_EQ(block[2].size(), std::string("    1 -- ............     1  1.000000").size());
    // The pattern starts at column 9, after "    1 -- ", and its twelve characters end before
    // column 21.
    EXPECT_EQ(block[2].find_first_not_of(".*", 9), 21u);
}

TEST_F(SumtCommandTest, TheSettingsConfirmTheirValues) {
    struct Case {
        const char* setting;
        const char* message;
    };
    // Shortened values are accepted and reported in full: "y" as yes, "n" as no, and "allcompat"
    // as Allcompat.
    const Case cases[] = {
        {"burnin=5", "   Setting sumt burnin to 5\n"},
        {"nruns=3", "   Setting sumt nruns to 3\n"},
        {"ntrees=2", "   Setting sumt ntrees to 2\n"},
        {"displaygeq=0.25", "   Showing partitions with probability greater than or equal to 0.250000\n"},
        {"brlensgeq=0.5", "   Printing branch lengths to file for partitions with probability >= 0.500000\n"},
        {"contype=allcompat", "   Setting sumt contype to Allcompat\n"},
        {"calctrprobs=no", "   Setting calctrprobs to no\n"},
        {"showtreeprobs=yes", "   Setting showtreeprobs to yes\n"},
        {"printbrlens=y", "   Setting printbrlens to yes\n"},
        {"ordertaxa=n", "   Setting ordertaxa to no\n"},
        {"filename=some.name", "   Setting sumt filename to some.name\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        // The settings are confirmed before the command itself fails on the
        // missing files.
        const std::string out = Sumt(c.setting);
        EXPECT_TRUE(Contains(out, c.message)) << out;
    }
    // The values are checked after the loop, so they must also have outlasted the later sumt
    // commands, which set other parameters.
    EXPECT_EQ(sumtParams.burnin, 5);
    EXPECT_EQ(sumtParams.numRuns, 3);
    EXPECT_EQ(sumtParams.conType, "Allcompat");
    EXPECT_EQ(sumtParams.orderTaxa, 0);
}

TEST_F(SumtCommandTest, InvalidSettingsAreRefused) {
    struct Case {
        const char* setting;
        const char* message;
    };
    const Case cases[] = {
        {"nruns=0", "   Nruns must be at least 1\n"},
        {"ntrees=0", "   Ntrees must be at least 1\n"},
        {"calctrprobs=maybe", "   Invalid argument for calctrprobs\n"},
        {"ordertaxa=maybe", "   Invalid argument for ordertaxa\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        EXPECT_TRUE(Contains(SumtFails(c.setting), c.message));
    }
    // An unknown contype is reported and leaves the setting as it was.
    const std::string out = Sumt("contype=neither");
    EXPECT_TRUE(Contains(out, "   No valid match for argument \"neither\"\n"));
    EXPECT_EQ(sumtParams.conType, "Halfcompat");
    EXPECT_TRUE(Contains(out, "   Summarizing trees in"));
}

TEST_F(SumtCommandTest, ANewMatrixIsNeeded) {
    // SetUp has loaded taxa, so the flag is cleared by hand to stand for a session without a
    // matrix. The refusal must come with and without a setting in the command.
    defMatrix = 0;
    EXPECT_TRUE(Contains(SumtFails(""), "   A matrix must be specified before sumt can be used\n"));
    EXPECT_TRUE(Contains(SumtFails("nruns=1"), "   A matrix must be specified before sumt can be used\n"));
    // A failed EXPECT does not leave the test, so the flag is set again in either case.
    defMatrix = 1;
}

}  // namespace
}  // namespace qv
