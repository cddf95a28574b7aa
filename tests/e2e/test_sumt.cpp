// sumt driven through the program: the tree files of a short run of the
// lungfish alignment checked against an independent count of their splits,
// several runs and tree numbers in batch, the log file, and failures that
// end the program cleanly.
#include "e2e/harness.h"
#include "e2e/malformed_trees.h"
#include "e2e/newick_splits.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using qvtest::Lines;
using qvtest::RunQv;
using qvtest::TempDir;

namespace {

// ---- An independent reading of tree files ----------------------------------

using qvtest::NewickSplits;
using qvtest::Splits;

// Tests run sumt on tree files and compare what it writes with splits, lengths and topologies
// counted here by separate code. Reference holds that count, filled by ReadTreeFiles, with each
// split keyed by the set of taxon numbers on one side. The ShortRun fixture runs the program once
// and shares the directory, the result and the reference among its tests, which must therefore
// only read them. The later Sumt tests each build a directory and run the program themselves, in
// batch.
struct Reference {
    int trees = 0;
    std::map<std::set<int>, int> counts;
    std::map<std::set<int>, double> sums;
    std::map<std::string, int> topologies;  // by their sorted splits
};

// The burn-in is counted afresh in each text, as sumt does for each file: with 101 trees and a
// burn-in of 25, two files give 76 + 76 = 152 trees. Sums are total lengths, so a mean needs
// dividing by the split's own count, not by the number of trees.
Reference ReadTreeFiles(const std::vector<std::string>& texts, int numTaxa, int burnin) {
    Reference ref;
    for (const std::string& text : texts) {
        std::istringstream in(text);
        int n = 0;
        for (std::string line; std::getline(in, line);) {
            // Only lines with both the sampled-tree prefix and " = (" are trees; the offset of 3
            // below makes the Newick text start at its opening bracket.
            const std::size_t eq = line.find(" = (");
            if (line.find("   tree rep.") != 0 || eq == std::string::npos) continue;
            if (++n <= burnin) continue;
            ref.trees++;
            const Splits s = NewickSplits(line.substr(eq + 3), numTaxa).Read();
            // The key joins the splits of a tree and leaves out the lengths, so trees that differ
            // only in branch lengths share a topology. The bar closes each split: {1,2} and {3}
            // give "1,2,|3,|", while {1} and {2,3} give "1,|2,3,|".
            std::string key;
            for (const auto& [side, length] : s) {
                ref.counts[side]++;
                ref.sums[side] += length;
                for (int t : side) key += std::to_string(t) + ",";
                key += "|";
            }
            ref.topologies[key]++;
        }
    }
    return ref;
}

using qvtest::Pattern;

// Empty fields between tabs are kept, but a tab at the end of the line adds none: "a\t\tb\t" gives
// three fields. The column counts below depend on this.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> f;
    std::istringstream in(line);
    for (std::string w; std::getline(in, w, '\t');) f.push_back(w);
    return f;
}

void CopyShortRun(const TempDir& dir) {
    dir.copyIn(std::string(QV_EXAMPLES_DIR) + "/lungfish.nex", "lungfish.nex");
    dir.copyIn(QV_TEST_DATA_DIR "/shortrun.run1.t", "shortrun.run1.t");
    dir.copyIn(QV_TEST_DATA_DIR "/shortrun.run2.t", "shortrun.run2.t");
}

// This must equal the number of taxa in lungfish.nex, because the split reader and the patterns
// compared with the program's output both take it.
constexpr int kLungfishTaxa = 17;

// ---- The short run of the lungfish alignment ------------------------------

class ShortRun : public ::testing::Test {
protected:
    // Runs once before the first test of the fixture. The alignment is named before s.nex, so the
    // taxa are known when sumt starts. The burn-in of 25 stands both in the command and in the
    // reference and must be changed in both, and printbrlens=yes is needed for the .brlens file
    // that a later test reads.
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        CopyShortRun(*dir_);
        dir_->write("s.nex", "begin quorvel;\n sumt filename=shortrun burnin=25 printbrlens=yes;\nend;\n");
        result_ = new qvtest::RunResult(RunQv(*dir_, {"lungfish.nex", "s.nex"}));
        ref_ = new Reference(
            ReadTreeFiles({dir_->read("shortrun.run1.t"), dir_->read("shortrun.run2.t")}, kLungfishTaxa, 25));
    }
    // Runs once after the last test of the fixture; until then the directory must stay, since the
    // tests read the output files from it.
    static void TearDownTestSuite() {
        delete ref_;
        delete result_;
        delete dir_;
    }

    static TempDir* dir_;
    static qvtest::RunResult* result_;
    static Reference* ref_;
};

TempDir* ShortRun::dir_ = nullptr;
qvtest::RunResult* ShortRun::result_ = nullptr;
Reference* ShortRun::ref_ = nullptr;

TEST_F(ShortRun, ReadsBothRunsAfterBurnin) {
    EXPECT_EQ(result_->exitStatus, 0) << result_->out;
    EXPECT_TRUE(result_->hasLine("      Summarizing trees in files \"shortrun.run1.t\" and \"shortrun.run2.t\""));
    EXPECT_TRUE(
        result_->hasLine("      Found one tree block in file \"shortrun.run1.t\" with 101 trees in last block"));
    EXPECT_TRUE(result_->hasLine("      Read a total of 202 trees in 2 files (sampling 152 of them)"));
    EXPECT_TRUE(result_->hasLine("         (Each file contained 101 trees of which 76 were sampled)"));
    // The tests below use 152 as a plain number for the denominator, so this check also guards
    // their arithmetic.
    EXPECT_EQ(ref_->trees, 152);
}

TEST_F(ShortRun, TheSplitFileAgreesWithAnIndependentCount) {
    std::map<std::string, std::vector<std::string>> rows;
    for (const std::string& l : Lines(dir_->read("shortrun.parts"))) {
        const std::vector<std::string> f = Fields(l);
        // Nine columns and a first field other than "ID" select the data rows; they are stored by
        // their pattern column so that each reference split can be looked up.
        if (f.size() == 9 && f[0] != "ID") rows[f[1]] = f;
    }
    int expectedRows = 0;
    for (const auto& [side, count] : ref_->counts) {
        const double prob = count / 152.0;
        // Rarer splits are not expected in the file. Of 152 trees, 5% is 7.6, so a split seen 8
        // times is listed and one seen 7 times is not.
        if (prob < 0.05) continue;
        expectedRows++;
        const std::string pattern = Pattern(side, kLungfishTaxa);
        ASSERT_EQ(rows.count(pattern), 1u) << pattern;
        const std::vector<std::string>& f = rows[pattern];
        EXPECT_EQ(std::stoi(f[2]), count) << pattern;
        // The tolerance is half a unit in the sixth decimal, which allows for rounding in the
        // printed value and no more.
        EXPECT_NEAR(std::stod(f[3]), prob, 5e-7) << pattern;
        EXPECT_NEAR(std::stod(f[5]), ref_->sums.at(side) / count, 5e-7) << pattern;
    }
    // The loop proves that no expected split is missing; equal totals prove that the file lists no
    // others. The lower bound after it keeps the test from passing on very few splits.
    EXPECT_EQ(static_cast<int>(rows.size()), expectedRows);
    EXPECT_GT(expectedRows, 30);
}

TEST_F(ShortRun, TheConsensusHoldsTheMajoritySplits) {
    const std::vector<std::string> con = Lines(dir_->read("shortrun.con"));
    ASSERT_GE(con.size(), 8u);
    const std::string prefix = "   tree con_50_majrule = ";
    ASSERT_EQ(con[7].compare(0, prefix.size(), prefix), 0) << con[7];
    // Every clade of the consensus carries a support of at least 0.50, and
    // there is one clade per split of frequency 0.5 or more that is neither
    // a single taxon nor all but the first.
    int clades = 0;
    // A bracket counts as a clade only when a support value starting with 0 or 1 follows it
    // directly. The four characters after the bracket are that value, as in ")0.88".
    for (std::size_t at = con[7].find(")0."); at != std::string::npos; at = con[7].find(")", at + 1)) {
        if (con[7].compare(at, 2, ")0") != 0 && con[7].compare(at, 2, ")1") != 0) continue;
        EXPECT_GE(std::stod(con[7].substr(at + 1, 4)), 0.5);
        clades++;
    }
    int majority = 0;
    // Doubling the count keeps the comparison in whole numbers: 76 of 152 trees is exactly half
    // and is included, 75 is not. The sizes that remain are 2 to 15 taxa.
    for (const auto& [side, count] : ref_->counts)
        if (count * 2 >= 152 && side.size() > 1 && static_cast<int>(side.size()) < kLungfishTaxa - 1) majority++;
    EXPECT_EQ(clades, majority);
    EXPECT_GE(clades, 10);
    EXPECT_EQ(con.back(), "end;");
    EXPECT_TRUE(result_->hasLine("      Clade credibility values:"));
    EXPECT_TRUE(result_->hasLine("      Phylogram:"));
}

TEST_F(ShortRun, TreeProbabilitiesRankEveryTopology) {
    std::vector<double> p, cumulative;
    for (const std::string& l : Lines(dir_->read("shortrun.trprobs"))) {
        double a = 0, b = 0;
        int rank = 0;
        // All three values must be read for a line to count, which passes over the other lines of
        // the file. The ranks must run from 1 without a gap.
        if (std::sscanf(l.c_str(), "   tree tree_%d [p = %lf, P = %lf]", &rank, &a, &b) == 3) {
            EXPECT_EQ(rank, static_cast<int>(p.size()) + 1);
            p.push_back(a);
            cumulative.push_back(b);
        }
    }
    // The sizes must agree before the loop below, which uses one index for both lists.
    ASSERT_EQ(p.size(), ref_->topologies.size());
    std::vector<int> counts;
    for (const auto& [key, n] : ref_->topologies) counts.push_back(n);
    // Sorting through reverse iterators puts the largest count first, the order in which the file
    // ranks its trees. Topologies with equal counts may come in either order, because only the
    // frequencies are compared.
    std::sort(counts.rbegin(), counts.rend());
    for (std::size_t i = 0; i < p.size(); i++) EXPECT_NEAR(p[i], counts[i] / 152.0, 5e-4) << i;
    EXPECT_NEAR(cumulative.back(), 1.0, 1e-9);
    EXPECT_TRUE(result_->hasLine("      Credible sets of trees (" + std::to_string(p.size()) + " trees sampled):"));
}

TEST_F(ShortRun, TheBranchLengthFileHasALinePerSampledTree) {
    const std::vector<std::string> lines = Lines(dir_->read("shortrun.brlens"));
    ASSERT_EQ(lines.size(), 2u + 152u);
    EXPECT_EQ(lines[0], "[ID: None Available]");
    int listed = 0;
    // A split gets a column from a frequency of 0.2 upward: 0.2 * 152 is 30.4, so 31 trees are
    // enough and 30 are not. The header and all 152 rows must have that same number of fields.
    for (const auto& [side, count] : ref_->counts)
        if (count >= 0.2 * 152) listed++;
    EXPECT_EQ(Fields(lines[1]).size(), static_cast<std::size_t>(listed));
    for (std::size_t i = 2; i < lines.size(); i++) EXPECT_EQ(Fields(lines[i]).size(), static_cast<std::size_t>(listed));
}

// ---- Batch files -------------------------------------------------------------

const char* const kFourTaxa =
    "#NEXUS\nbegin data;\n dimensions ntax=4 nchar=2;\n format datatype=dna;\n matrix\n"
    " W AC\n X AC\n Y AG\n Z AG\n ;\nend;\n";

// With ntrees=2 and nruns=2 the one stem expands to four input files. The runs of a tree number
// are summarized together, so the output names carry the tree number but no run number.
TEST(Sumt, SeveralTreeNumbersAndRunsInBatch) {
    TempDir dir;
    for (const char* f :
         {"sumt_two.tree1.run1.t", "sumt_two.tree1.run2.t", "sumt_two.tree2.run1.t", "sumt_two.tree2.run2.t"})
        dir.copyIn(std::string(QV_TEST_DATA_DIR) + "/" + f, f);
    dir.write("d.nex", std::string(kFourTaxa) + "begin quorvel;\n sumt filename=sumt_two ntrees=2 nruns=2;\nend;\n");
    auto r = RunQv(dir, {"d.nex"});
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    EXPECT_TRUE(r.hasLine("      Summarizing trees in files \"sumt_two.tree1.run1.t\" and \"sumt_two.tree1.run2.t\""));
    EXPECT_TRUE(r.hasLine("      Summarizing trees in files \"sumt_two.tree2.run1.t\" and \"sumt_two.tree2.run2.t\""));
    EXPECT_TRUE(r.hasLine("      Results for tree number 2"));
    for (const char* f : {"sumt_two.tree1.parts", "sumt_two.tree1.con", "sumt_two.tree1.trprobs",
                          "sumt_two.tree2.parts", "sumt_two.tree2.con", "sumt_two.tree2.trprobs"})
        EXPECT_TRUE(dir.exists(f)) << f;
}

TEST(Sumt, AMalformedTreeEndsTheBatchWithAnError) {
    TempDir dir;
    // The root has four branches here, one more than the root of the well-formed tree in the next
    // test.
    dir.write("bad.t", "#NEXUS\nbegin trees;\n tree a = (W,X,Y,Z);\nend;\n");
    dir.write("d.nex", std::string(kFourTaxa) + "begin quorvel;\n sumt filename=bad nruns=1;\nend;\n");
    auto r = RunQv(dir, {"d.nex"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.out.find("   Tree is not bifurcating\n"), std::string::npos) << r.out;
    EXPECT_TRUE(r.hasLine("   Error in command \"Sumt\""));
}

// The first tree of each file is well formed, so the error has to come from the second. By then
// reading has begun, and still no consensus or tree probability file may exist.
TEST(Sumt, MalformedTreesAreRefused) {
    for (const qvtest::MalformedTree& c : qvtest::MalformedTrees()) {
        SCOPED_TRACE(c.tree.substr(0, 40));
        TempDir dir;
        dir.write("bad.t",
                  "#NEXUS\nbegin trees;\n tree a = ((A:1,B:1):1,C:1,(D:1,E:1):1);\n tree b = " + c.tree + ";\nend;\n");
        dir.write("d.nex", std::string(qvtest::kFiveTaxaAToE) + "begin quorvel;\n sumt filename=bad nruns=1;\nend;\n");
        auto r = RunQv(dir, {"d.nex"});
        EXPECT_EQ(r.exitStatus, 1);
        // The text is searched up to its line end but with its beginning left free, so indentation
        // before the message does not matter.
        EXPECT_NE(r.out.find(c.treeFile + "\n"), std::string::npos) << r.out;
        EXPECT_TRUE(r.hasLine("   Error in command \"Sumt\"")) << r.out;
        for (const char* f : {"bad.con", "bad.trprobs"}) EXPECT_FALSE(dir.exists(f)) << f;
    }
}

TEST(Sumt, TheDrawingsAreCopiedIntoTheLogFile) {
    TempDir dir;
    dir.copyIn(QV_TEST_DATA_DIR "/sumt_brl.run1.t", "sumt_brl.run1.t");
    dir.copyIn(QV_TEST_DATA_DIR "/sumt_brl.run2.t", "sumt_brl.run2.t");
    // The sumt command stands between log start and log stop, so its output falls within the
    // logged stretch.
    dir.write(
        "d.nex",
        "#NEXUS\nbegin data;\n dimensions ntax=5 nchar=1;\n format datatype=dna;\n matrix\n A A\n B A\n C A\n"
        " D A\n E A\n ;\nend;\nbegin quorvel;\n log start filename=sumt.log replace;\n sumt filename=sumt_brl burnin=1;\n"
        " log stop;\nend;\n");
    auto r = RunQv(dir, {"d.nex"});
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    const std::string log = dir.read("sumt.log");
    EXPECT_NE(log.find("Clade credibility values:"), std::string::npos) << log;
    // This is a branch of the drawing with its number, and the scale is searched for below;
    // headings alone in the log would not satisfy the test.
    EXPECT_NE(log.find("      \\-----------88----------+"), std::string::npos) << log;
    EXPECT_NE(log.find("Phylogram:"), std::string::npos);
    EXPECT_NE(log.find("| 0.200 expected changes per site"), std::string::npos);
}

}  // namespace
