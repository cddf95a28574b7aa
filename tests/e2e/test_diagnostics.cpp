// The convergence diagnostic of analyses with several runs: the average
// standard deviation of split frequencies printed at each diagnosis and
// written to the ".mcmc" file, recomputed here from the run's own tree files;
// the stop rule; the warning at the end; and a tree without a qualifying
// split.
#include "e2e/harness.h"
#include "support/split_reference.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using qvtest::Lines;
using qvtest::RunQv;
using qvtest::RunResult;
using qvtest::Split;
using qvtest::TempDir;
using qvtest::WithCommands;

namespace {

std::string Data(const char* name) { return qvtest::ReadFile(std::string(QV_TEST_DATA_DIR) + "/" + name); }

// Runs the commands (a quit follows them) on data in dir.
RunResult Analyse(const TempDir& dir, const std::string& data, const std::string& commands) {
    dir.write("f.nex", WithCommands(data, commands + "\nquit;\n"));
    return RunQv(dir, {"f.nex"});
}

// The samples of a tree file: generation and Newick text.
struct Sample {
    int gen;
    std::string tree;
};

// Lines that don't match the pattern from end to end are skipped, so the other text of the tree
// file needs no handling. The samples stay in file order, which Recompute relies on when it drops
// the leading ones as burn-in.
std::vector<Sample> Samples(const std::string& t) {
    std::vector<Sample> out;
    // Group 1 is the generation and group 2 the Newick text without its closing semicolon.
    const std::regex line("   tree rep\\.([0-9]+) = (.*);");
    for (const std::string& l : Lines(t)) {
        std::smatch m;
        if (std::regex_match(l, m, line)) out.push_back({std::stoi(m[1]), m[2]});
    }
    return out;
}

// The values printed after "Average standard deviation of split
// frequencies" (for tree `tree` when several), in order.
std::vector<std::string> PrintedValues(const RunResult& r, int tree = 0) {
    std::vector<std::string> out;
    // The key runs up to the colon and blank. The plain form therefore doesn't match a "for tree
    // 1: " line, and the key for tree 1 doesn't match one for tree 10.
    const std::string key =
        tree == 0 ? "Average standard deviation of split frequencies: "
                  : "Average standard deviation of split frequencies for tree " + std::to_string(tree) + ": ";
    for (const std::string& l : r.lines()) {
        const std::size_t at = l.find(key);
        if (at != std::string::npos) out.push_back(l.substr(at + key.size()));
    }
    return out;
}

// The data lines of a ".mcmc" file as fields, with the column line first.
std::vector<std::vector<std::string>> McmcTable(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    bool columns = false;
    for (const std::string& l : Lines(text)) {
        // The legend also names Gen, but behind leading blanks, so a match at position 0 finds the
        // column line itself. Without such a line the table stays empty.
        if (l.rfind("Gen\t", 0) == 0) columns = true;
        if (columns && !l.empty()) rows.push_back(Split(l, '\t'));
    }
    return rows;
}

// Names are compared whole, so "StdDev(s)" isn't mistaken for "StdDev(s)[1-2]". An absent column
// gives -1, which callers check before they use the result as an index.
int ColumnOf(const std::vector<std::string>& header, const std::string& name) {
    for (std::size_t i = 0; i < header.size(); i++)
        if (header[i] == name) return static_cast<int>(i);
    return -1;
}

// One analysis, described twice: the settings text goes to the program, and the numbers go to
// Recompute. The two have to be changed together, or the reference is computed for a different
// run.
struct Config {
    const char* name;
    std::string settings;  // mcmc settings beyond the common ones
    int nRuns;
    int sampleFreq;
    // Chooses the burn-in rule: true uses burninFrac and ignores burnin, false does the reverse.
    bool relBurnin;
    double burninFrac;
    // Counted in samples, not generations: 12 with a sampleFreq of 10 leaves out everything before
    // generation 120.
    int burnin;
};

// The statistics of diagnosis generation g recomputed from the tree texts:
// the samples written up to g, less the burn-in.
qvtest::SplitSummary Recompute(const std::vector<std::vector<Sample>>& runs, const Config& c, int g, int nTaxa) {
    std::vector<std::vector<std::string>> kept(runs.size());
    for (std::size_t r = 0; r < runs.size(); r++) {
        // An absolute burn-in is applied here by generation, while a relative one is cut
        // afterwards, because its size depends on how many samples exist up to g.
        std::vector<std::string> upToG;
        for (const Sample& s : runs[r])
            if (s.gen <= g && (c.relBurnin || s.gen >= c.burnin * c.sampleFreq)) upToG.push_back(s.tree);
        // The cast rounds down: 21 samples with a fraction of 0.25 give 5.25, so the 5 oldest go
        // and 16 stay. A fraction of at most 1 keeps the start of the copied range inside upToG.
        const std::size_t drop = c.relBurnin ? static_cast<std::size_t>(upToG.size() * c.burninFrac) : 0;
        kept[r].assign(upToG.begin() + static_cast<long>(drop), upToG.end());
    }
    // The last argument equals the minpartfreq=0.1 in the mcmc command of the configs. If one
    // changes without the other, reference and program judge different sets of splits.
    return qvtest::SummarizeSplits(kept, nTaxa, false, 0.10);
}

// A value written with "%.6f" (or "N/A") against the recomputed one.
void ExpectValue(const std::string& text, double expected) {
    if (std::isnan(expected)) {
        EXPECT_EQ(text, "N/A");
    } else {
        EXPECT_TRUE(std::regex_match(text, std::regex("[0-9]+\\.[0-9]{6}"))) << text;
        // Rounding to six decimals alone can shift a value by 5e-7. The remaining 1e-7 allows for
        // small floating-point differences between the two computations.
        EXPECT_NEAR(std::stod(text), expected, 6e-7) << text;
    }
}

TEST(Diagnostics, AverageStandardDeviationMatchesTheTreeFiles) {
    // The cases vary what decides which samples count: the sampling step, the kind and size of the
    // burn-in and the number of runs. With ngen=295 the last generation is a multiple of neither
    // samplefreq nor diagnfreq.
    const std::vector<Config> configs = {
        {"two runs", "nruns=2 ngen=400 samplefreq=10 diagnfreq=100", 2, 10, true, 0.25, 0},
        {"every generation sampled", "nruns=2 ngen=250 samplefreq=1 diagnfreq=50", 2, 1, true, 0.25, 0},
        {"last generation off the sampling grid", "nruns=2 ngen=295 samplefreq=10 diagnfreq=100 burninfrac=0.5", 2, 10,
         true, 0.5, 0},
        {"absolute burn-in", "nruns=2 ngen=400 samplefreq=10 diagnfreq=100 relburnin=no burnin=12", 2, 10, false, 0.25,
         12},
        {"three runs, all comparisons", "nruns=3 ngen=300 samplefreq=5 diagnfreq=100 allcomps=yes", 3, 5, true, 0.25,
         0},
    };
    const std::string data = Data("six_taxa_weak.nex");
    for (const Config& c : configs) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const RunResult r = Analyse(dir, data,
                                    "mcmc " + c.settings +
                                        " nchains=1 printfreq=100 minpartfreq=0.1 seed=17 "
                                        "swapseed=3 filename=r;");
        ASSERT_EQ(r.exitStatus, 0) << r.out;

        std::vector<std::vector<Sample>> runs;
        for (int k = 1; k <= c.nRuns; k++) runs.push_back(Samples(dir.read("r.run" + std::to_string(k) + ".t")));
        const auto table = McmcTable(dir.read("r.mcmc"));
        // The column line and at least one diagnosis are required, since the loop below would
        // otherwise pass without comparing anything.
        ASSERT_GE(table.size(), 2u);
        const int col = ColumnOf(table[0], "StdDev(s)");
        ASSERT_GE(col, 0);
        const std::vector<std::string> printed = PrintedValues(r);
        // Index of the next unread value on the screen. It advances just for rows with statistics,
        // which keeps the printed values in step with the rows of the file.
        std::size_t next = 0;
        for (std::size_t i = 1; i < table.size(); i++) {
            ASSERT_EQ(table[i].size(), table[0].size());
            // The generation is taken from the row, so the test follows the diagnoses the program
            // made instead of predicting them from ngen and diagnfreq.
            const int g = std::stoi(table[i][0]);
            SCOPED_TRACE(g);
            // For burnin=12 and samplefreq=10 the limit is 120. The diagnosis at 100 falls before
            // it and must have printed no average, so next stays where it is.
            if (!c.relBurnin && g < c.burnin * c.sampleFreq) {
                // Before the absolute burn-in ends there are no statistics.
                EXPECT_EQ(table[i][static_cast<std::size_t>(col)], "N/A");
                continue;
            }
            const qvtest::SplitSummary ref = Recompute(runs, c, g, 6);
            // Stops the test before printed is read past its end when the screen shows fewer
            // values than the file has rows.
            ASSERT_LT(next, printed.size());
            ExpectValue(printed[next++], ref.avgStdDev);
            ExpectValue(table[i][static_cast<std::size_t>(col)], ref.avgStdDev);
            const bool allComps = c.settings.find("allcomps=yes") != std::string::npos;
            // Each pair is visited once with j < k: for three runs 1-2, 1-3 and 2-3. Column names
            // count runs from 1, the reference matrix from 0.
            for (int j = 1; allComps && j <= c.nRuns; j++)
                for (int k = j + 1; k <= c.nRuns; k++) {
                    const int pc = ColumnOf(table[0], "StdDev(s)[" + std::to_string(j) + "-" + std::to_string(k) + "]");
                    ASSERT_GE(pc, 0);
                    ExpectValue(table[i][static_cast<std::size_t>(pc)],
                                ref.pair[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(k - 1)]);
                }
        }
        // All printed values must have been used up; an average on the screen without a row in the
        // file fails here.
        EXPECT_EQ(next, printed.size());
        if (c.nRuns == 3) {
            EXPECT_TRUE(r.out.find("Pairwise average standard deviation of split frequencies (upper diagonal)") !=
                        std::string::npos);
        }
    }
}

TEST(Diagnostics, AnAbsoluteBurninBeyondTheRunGivesNoStatistics) {
    // burnin x samplefreq is beyond the largest int: no sample is counted.
    TempDir dir;
    // 21474837 x 100 is 2147483700, which is 53 above the largest 32-bit int. Wrapped to 32 bits,
    // the product would turn negative and every sample would pass as being after the burn-in.
    const RunResult r = Analyse(dir, Data("six_taxa_weak.nex"),
                                "mcmc nruns=2 nchains=1 ngen=100 samplefreq=100 diagnfreq=50 printfreq=50 "
                                "relburnin=no burnin=21474837 seed=3 filename=r;");
    ASSERT_EQ(r.exitStatus, 0) << r.out;
    EXPECT_TRUE(PrintedValues(r).empty()) << r.out;
    const auto table = McmcTable(dir.read("r.mcmc"));
    // The column line and the diagnoses at 50 and 100. No pairwise columns are requested, so the
    // average is the last field of each row.
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[1].back(), "N/A");
    EXPECT_EQ(table[2].back(), "N/A");
    // No average was computed at all, so there is nothing to warn about. This differs from
    // NoQualifyingSplitIsNotConvergence, where samples were compared and the warning does appear
    // with "N/A".
    EXPECT_EQ(r.out.find("WARNING!!"), std::string::npos);
}

TEST(Diagnostics, McmcFileHasLegendColumnsAndALinePerDiagnosis) {
    TempDir dir;
    const RunResult r = Analyse(dir, Data("six_taxa_weak.nex"),
                                "mcmc nruns=2 nchains=2 ngen=300 samplefreq=10 diagnfreq=100 printfreq=100 "
                                "seed=4 swapseed=9 filename=r;");
    ASSERT_EQ(r.exitStatus, 0) << r.out;
    const std::vector<std::string> lines = Lines(dir.read("r.mcmc"));
    const std::vector<std::string> legend = {
        "[LEGEND:",
        "   Gen               --  Generation",
        "   <name>(1){2}      --  Acceptance rate of move <name> changing parameter 1 in run 2",
        "   Swap(1-2){3}      --  Acceptance rate of swaps between chains 1 and 2 in run 3",
        "   StdDev(s)         --  Average standard deviation of split frequencies",
        "]",
        ""};
    // Seven legend lines, the last of them empty, then the column line and the diagnoses at 100,
    // 200 and 300: 11 lines.
    ASSERT_EQ(lines.size(), legend.size() + 1 + 3);
    for (std::size_t i = 0; i < legend.size(); i++) EXPECT_EQ(lines[i], legend[i]);
    // N holds the place of the run number and is replaced in the pattern text itself, so no other
    // capital N may be used in it. The columns must come as all of run 1, then all of run 2, then
    // the average.
    const std::string moveCols = "(\t[A-Za-z]+\\([0-9]+\\)\\{N\\})+\tSwap\\(1-2\\)\\{N\\}";
    const std::string header = std::regex_replace(moveCols, std::regex("N"), "1") +
                               std::regex_replace(moveCols, std::regex("N"), "2") + "\tStdDev\\(s\\)";
    EXPECT_TRUE(std::regex_match(lines[legend.size()], std::regex("Gen" + header))) << lines[legend.size()];
    const std::size_t columns = Split(lines[legend.size()], '\t').size();
    for (int k = 1; k <= 3; k++) {
        const std::string& l = lines[legend.size() + static_cast<std::size_t>(k)];
        // The pattern has no room for "N/A": by each diagnosis every move and swap must have a
        // rate, and the average must exist.
        EXPECT_TRUE(std::regex_match(l, std::regex(std::to_string(100 * k) + "(\t[01]\\.[0-9]{6})+"))) << l;
        EXPECT_EQ(Split(l, '\t').size(), columns) << l;
    }
}

TEST(Diagnostics, TwoTreeParametersHaveAColumnAndATableEach) {
    TempDir dir;
    const RunResult r = Analyse(dir, Data("six_taxa_weak.nex"),
                                "charset a=1-15; charset b=16-30; partition p=2:a,b; set partition=p;\n"
                                "unlink topology=(all) brlens=(all);\n"
                                "mcmc nruns=2 nchains=1 ngen=200 samplefreq=10 diagnfreq=100 printfreq=100 "
                                "allcomps=yes seed=4 filename=r;");
    ASSERT_EQ(r.exitStatus, 0) << r.out;
    const std::string mcmc = dir.read("r.mcmc");
    EXPECT_NE(mcmc.find("   StdDev(s_1)       --  Average standard deviation of split frequencies for tree 1\n"),
              std::string::npos);
    const auto table = McmcTable(mcmc);
    // Reading the first row with at() turns an empty table into an exception, which the test
    // framework reports as a failure.
    for (const char* col : {"StdDev(s_1)", "StdDev(s_1)[1-2]", "StdDev(s_2)", "StdDev(s_2)[1-2]"})
        EXPECT_GE(ColumnOf(table.at(0), col), 0) << col;
    for (int t = 1; t <= 2; t++) {
        std::vector<std::vector<Sample>> runs;
        for (int k = 1; k <= 2; k++)
            runs.push_back(Samples(dir.read("r.tree" + std::to_string(t) + ".run" + std::to_string(k) + ".t")));
        // Name and settings stay blank because Recompute doesn't read them. The command sets
        // neither burn-in nor minpartfreq, so this test also depends on the program's defaults
        // being a relative burn-in of 0.25 and a minimum frequency of 0.10.
        const Config c{"", "", 2, 10, true, 0.25, 0};
        const std::vector<std::string> printed = PrintedValues(r, t);
        ASSERT_EQ(printed.size(), 2u);
        // The second of two values belongs to the diagnosis at 200, the end of the run, so all
        // samples up to there enter the recomputation.
        ExpectValue(printed[1], Recompute(runs, c, 200, 6).avgStdDev);
        EXPECT_NE(r.out.find("Pairwise average standard deviation of split frequencies in tree " + std::to_string(t) +
                             " (upper diagonal)"),
                  std::string::npos);
    }
}

TEST(Diagnostics, StopRuleEndsTheRunAtTheFirstDiagnosisBelowTheStopValue) {
    // Strong signal: every sample has one topology, so the average is 0.
    const std::string data =
        "#NEXUS\nbegin data;\ndimensions ntax=5 nchar=40;\nformat datatype=dna;\nmatrix\n"
        "a ACGTACGTACGTAAGTACGTACGTACCTACGTACGTACGA\n"
        "b ACGTACGAACGTACGTACGTTCGTACGTACGTACGTACGA\n"
        "c ACGAACGTACGTACGTACTTACGTACGTACGTAGGTACGT\n"
        "d ACGAACGTACCTACGTACTTACGTACGAACGTAGGTACGT\n"
        "e TCGAACGTACCTACGTACTTACGTACGAACGTAGGTTCGT\n;\nend;\n";
    TempDir dir;
    const RunResult r = Analyse(dir, data,
                                "mcmc nruns=2 nchains=2 ngen=100000 samplefreq=10 diagnfreq=500 "
                                "printfreq=500 stoprule=yes stopval=0.01 seed=5 swapseed=7 "
                                "filename=r;");
    ASSERT_EQ(r.exitStatus, 0) << r.out;
    const std::vector<std::string> printed = PrintedValues(r);
    ASSERT_FALSE(printed.empty());
    EXPECT_LE(std::stod(printed.back()), 0.01);
    // Every value before the last must lie above the stop value, or the run should have ended
    // sooner. Writing i + 1 < size avoids subtracting from an unsigned size; with a single value
    // the loop has nothing to check.
    for (std::size_t i = 0; i + 1 < printed.size(); i++) EXPECT_GT(std::stod(printed[i]), 0.01);
    EXPECT_TRUE(r.hasLine("      Analysis stopped because convergence diagnostic hit stop value.")) << r.out;
    // The run ends at that diagnosis: its samples end there, and no warning follows.
    const auto table = McmcTable(dir.read("r.mcmc"));
    const int last = std::stoi(table.back()[0]);
    // One value is printed per diagnosis and diagnoses are 500 generations apart, so three values
    // would mean an end at 1500. As 500 is a multiple of samplefreq=10, a sample falls on that
    // generation too.
    EXPECT_EQ(last, 500 * static_cast<int>(printed.size()));
    EXPECT_EQ(Samples(dir.read("r.run1.t")).back().gen, last);
    EXPECT_EQ(r.out.find("WARNING!!"), std::string::npos);
}

TEST(Diagnostics, WarningFollowsRunsThatDisagree) {
    TempDir dir;
    const RunResult r = Analyse(dir, Data("six_taxa_weak.nex"),
                                "mcmc nruns=2 nchains=1 ngen=60 samplefreq=1 diagnfreq=60 printfreq=60 "
                                "seed=21 filename=r;");
    ASSERT_EQ(r.exitStatus, 0) << r.out;
    const std::vector<std::string> printed = PrintedValues(r);
    ASSERT_EQ(printed.size(), 1u);
    // A precondition of the test, not a property of the program: a change of seed, data or run
    // length may bring the average down to 0.10 or less, and no warning would then be due.
    ASSERT_GT(std::stod(printed[0]), 0.10) << "the fixture must give runs that disagree";
    char value[16];
    // The warning gives the average with two decimals, so the printed six-decimal value is
    // shortened the same way: 0.123456 becomes "0.12".
    std::snprintf(value, sizeof value, "%1.2lf", std::stod(printed[0]));
    const int at = r.findLine("      ************************* WARNING!! ************************************  ");
    ASSERT_GE(at, 0) << r.out;
    // The warning is a block of fixed-width lines with words broken across them, and the value
    // stands three lines below the banner. Rewrapping the message changes both the offset and this
    // text.
    EXPECT_EQ(r.lines().at(static_cast<std::size_t>(at) + 3),
              std::string("      cies larger than 0.10 (") + value + ")). Quorvel suggests that you run the ana-   ");
}

TEST(Diagnostics, NoQualifyingSplitIsNotConvergence) {
    // Four identical sequences: the three splits are equally likely, so with
    // a minimum frequency of 0.8 no split qualifies.
    const std::string data =
        "#NEXUS\nbegin data;\ndimensions ntax=4 nchar=8;\nformat datatype=dna;\nmatrix\n"
        "a ACGTACGT\nb ACGTACGT\nc ACGTACGT\nd ACGTACGT\n;\nend;\n";
    TempDir dir;
    const RunResult r = Analyse(dir, data,
                                "mcmc nruns=2 nchains=1 ngen=2000 samplefreq=10 diagnfreq=1000 "
                                "printfreq=1000 minpartfreq=0.8 stoprule=yes stopval=0.2 seed=8 "
                                "filename=r;");
    ASSERT_EQ(r.exitStatus, 0) << r.out;
    // Both diagnoses, at 1000 and 2000, print "N/A". Had the empty set of splits been averaged as
    // 0, it would lie below stopval=0.2 and the stop rule would have ended the run at 1000.
    EXPECT_EQ(PrintedValues(r), (std::vector<std::string>{"N/A", "N/A"}));
    EXPECT_EQ(r.out.find("Analysis stopped"), std::string::npos);
    const auto table = McmcTable(dir.read("r.mcmc"));
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[1].back(), "N/A");
    EXPECT_EQ(table[2].back(), "N/A");
    // The last row is at ngen, which shows that the run went its full length.
    EXPECT_EQ(table[2][0], "2000");
    EXPECT_TRUE(r.hasLine("      cies larger than 0.10 (N/A)). Quorvel suggests that you run the ana-   ")) << r.out;
}

}  // namespace
