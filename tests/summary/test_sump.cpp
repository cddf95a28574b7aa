// The sump command on fixture parameter files: its sections recomputed from
// the files without the program's reader, its settings and its failures.
#include "interpreter/output_file.h"
#include "run/run_output.h"
#include "summary/summary_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace qv {
namespace {

using qvtest::Contains;
using qvtest::DataPath;
using qvtest::FindLineStarting;
using qvtest::Lines;
using qvtest::PFile;
using qvtest::ReadFile;
using qvtest::ReadPFile;
using qvtest::Words;

// Tests here run a command line and check its text, while the expected numbers come from the same
// files through Load, which uses the tests' own ReadPFile. A fault in the program's reader
// therefore cannot hide in the expected values.
class SumpTest : public qvtest::SummaryTest {
protected:
    // The columns of the runs' files after the burn-in, pooled and per run.
    struct Samples {
        std::vector<PFile> runs;
        int burnin;
        // Joins the named column of all runs in run order. The column is looked up in each file by
        // its header, so the files need not share a position for it.
        std::vector<double> Pooled(const std::string& name) const {
            std::vector<double> v;
            for (const PFile& p : runs) {
                auto r = p.Values(p.Column(name), burnin);
                v.insert(v.end(), r.begin(), r.end());
            }
            return v;
        }
        // Keeps the runs apart, as the scale reduction factor and the marginal likelihoods of
        // single runs need them. Pooled would lose the run borders.
        std::vector<std::vector<double>> PerRun(const std::string& name) const {
            std::vector<std::vector<double>> v;
            for (const PFile& p : runs) v.push_back(p.Values(p.Column(name), burnin));
            return v;
        }
    };

    // Follows the naming of the command: a single run is read from base.p, several from
    // base.run1.p, base.run2.p and so on. The burn-in is stored here and applied when values are
    // fetched, so it must equal the one given to the command.
    static Samples Load(const std::string& base, int numRuns, int burnin) {
        Samples s{{}, burnin};
        for (int r = 1; r <= numRuns; r++)
            s.runs.push_back(ReadPFile(numRuns == 1 ? base + ".p" : FormatString("%s.run%d.p", base.c_str(), r)));
        return s;
    }

    // Checks the table row of every summarised column against direct
    // computations on the files.
    static void ExpectTableRows(const std::vector<std::string>& lines, const Samples& s) {
        const int numRuns = static_cast<int>(s.runs.size());
        int numChecked = 0;
        for (const std::string& name : s.runs[0].header) {
            // The rfind call tests for a prefix, so names with a partition list such as
            // "aamodel{1,3}" are passed over as well.
            if (name == "Gen" || name == "LnL" || name.rfind("aamodel", 0) == 0) continue;
            SCOPED_TRACE(name);
            std::vector<double> v = s.Pooled(name);
            std::sort(v.begin(), v.end());
            // A double count keeps the divisions and quantile positions in floating point. Thirty
            // pooled samples give 0.75, 29.25 and 15, which are cut to positions 0, 29 and 15.
            const double n = v.size();
            double mean = 0, ss = 0;
            for (double x : v) mean += x / n;
            for (double x : v) ss += (x - mean) * (x - mean);
            // The space after the name stops a short name from matching the row of a longer one
            // that begins with it.
            const int at = FindLineStarting(lines, "   " + name + " ");
            ASSERT_GE(at, 0);
            const auto w = Words(lines[static_cast<std::size_t>(at)]);
            // A row splits into the name and five figures, and a seventh word holds the PSRF when
            // there are several runs. A mismatch has to stop the check here, because the words are
            // indexed below.
            ASSERT_EQ(w.size(), numRuns > 1 ? 7u : 6u);
            EXPECT_NEAR(std::stod(w[1]), mean, 1e-6);
            EXPECT_NEAR(std::stod(w[2]), ss / (n - 1), 1e-6);
            EXPECT_NEAR(std::stod(w[3]), v[static_cast<std::size_t>(n * 0.025)], 1e-6);
            EXPECT_NEAR(std::stod(w[4]), v[static_cast<std::size_t>(n * 0.975)], 1e-6);
            EXPECT_NEAR(std::stod(w[5]), v[static_cast<std::size_t>(n * 0.5)], 1e-6);
            if (numRuns > 1) {
                // The table prints three decimals, so rounding alone can move the figure by
                // 0.0005. The tolerance is a hair wider to allow for the binary form of the
                // numbers.
                EXPECT_NEAR(std::stod(w[6]), qvtest::ReferencePsrf(s.PerRun(name)), 5.0001e-4);
            }
            numChecked++;
        }
        // Without this count a file whose columns were all passed over would let the check succeed
        // having compared nothing.
        EXPECT_GT(numChecked, 0);
        EXPECT_EQ(FindLineStarting(lines, "   LnL "), -1);
        EXPECT_EQ(FindLineStarting(lines, "   Gen "), -1);
    }
};

TEST_F(SumpTest, OneRunWithBurnin) {
    const std::string base = DataPath("sump_one");
    const std::string out = RunOk("sump filename=" + base + " nruns=1 burnin=2;");
    const auto lines = Lines(out);
    const std::vector<std::string> reading = {
        "   Summarizing parameters in file " + base + ".p",
        "   Writing output to screen but not to file ('Printtofile = No')",
        "   UNIX line termination",
        "   Found 12 parameter lines in file \"" + base + "\"",
        "   Of the 12 lines, 10 of them will be summarized (starting at line 5)",
        "   10 rows and 9 columns in each row",
        "   Successfully read 10 lines from last parameter block",
    };
    int at = 0;
    for (const std::string& l : reading) {
        const int found = FindLineStarting(lines, l, at);
        ASSERT_GE(found, 0) << l << "\n" << out;
        // Searching on from the line after the last match makes the order of the messages part of
        // the check, while other lines may still stand between them.
        at = found + 1;
    }
    EXPECT_GE(FindLineStarting(lines, "   +------------------------------------------------------------+ "), 0);

    const Samples s = Load(base, 1, 2);
    // The reference is computed from the samples after the burn-in, so an estimate that took in
    // the two dropped lines would differ.
    const auto [arith, harm] = qvtest::ReferenceMarginals(s.Pooled("LnL"));
    EXPECT_TRUE(Contains(out, "   Estimated marginal likelihoods for run sampled in file \"" + base +
                                  ".p\":\n"
                                  "      (Use the harmonic mean for Bayes factor comparisons of models)\n\n"
                                  "   Arithmetic mean   Harmonic mean\n"
                                  "   --------------------------------\n" +
                                  FormatString("     %10.2lf        %10.2lf\n", arith, harm) +
                                  "   --------------------------------\n\n"))
        << out;
    // The summary line names both counts: 10 samples used, 12 read.
    EXPECT_TRUE(
        Contains(out, "   Model parameter summaries for run sampled in file \"" + base +
                          "\":\n"
                          "      (Based on a total of 10 samples out of a total of 12 samples from this analysis)\n"))
        << out;
    ExpectTableRows(lines, s);
}

TEST_F(SumpTest, TwoRunsWithBurnin) {
    const std::string base = DataPath("sump_two");
    // No nruns is given, so the command works with two runs. The burn-in applies to each file: 20
    // samples less 5 leave 15 per run and 30 in all.
    const std::string out = RunOk("sump filename=" + base + " burnin=5;");
    const auto lines = Lines(out);
    EXPECT_TRUE(Contains(out, "   Summarizing parameters in files " + base + ".run1.p and " + base + ".run2.p\n"));
    EXPECT_TRUE(Contains(out, "   Found 20 parameter lines in file \"" + base + ".run1.p\"\n"));
    EXPECT_TRUE(Contains(out,
                         "   Successfully read 15 lines from last parameter block of file 1\n"
                         "   Expecting the same layout in all subsequent files\n"));
    EXPECT_TRUE(Contains(out, "   Successfully read 15 lines from last parameter block of file 2\n"));
    // The details about line counts are printed for the first file only; later files just report
    // how many lines were read.
    EXPECT_FALSE(Contains(out, "Found 20 parameter lines in file \"" + base + ".run2.p\""));
    EXPECT_TRUE(Contains(out, "   Overlay plot for both runs:\n"));

    const Samples s = Load(base, 2, 5);
    const auto per = s.PerRun("LnL");
    const auto r1 = qvtest::ReferenceMarginals(per[0]);
    const auto r2 = qvtest::ReferenceMarginals(per[1]);
    // The TOTAL row is an estimate over the pooled samples. Averaging the two logarithms r1 and r2
    // would give a different figure.
    const auto total = qvtest::ReferenceMarginals(s.Pooled("LnL"));
    EXPECT_TRUE(Contains(out,
                         "   Estimated marginal likelihoods for runs sampled in files\n"
                         "      \"" +
                             base + ".run1.p\" and \"" + base +
                             ".run2.p\":\n"
                             "      (Use the harmonic mean for Bayes factor comparisons of models)\n\n"
                             "   Run   Arithmetic mean   Harmonic mean\n"
                             "   --------------------------------------\n" +
                             FormatString("     1     %10.2lf        %10.2lf\n", r1.first, r1.second) +
                             FormatString("     2     %10.2lf        %10.2lf\n", r2.first, r2.second) +
                             "   --------------------------------------\n" +
                             FormatString("   TOTAL   %10.2lf        %10.2lf\n", total.first, total.second) +
                             "   --------------------------------------\n\n"))
        << out;
    EXPECT_TRUE(Contains(out,
                         "      (Summaries are based on a total of 30 samples from 2 runs)\n"
                         "      (Each run produced 20 samples of which 15 samples were included)\n\n"));
    ExpectTableRows(lines, s);
}

TEST_F(SumpTest, ExtremeValuesAreLeftOutOfTheEstimates) {
    // Each run lies within 200 log units, the pooled column does not.
    Write("x.run1.p", "Gen\tLnL\tTL\n1\t-1000.0\t1.0\n2\t-1010.0\t1.1\n3\t-1005.0\t1.2\n");
    Write("x.run2.p", "Gen\tLnL\tTL\n1\t-1300.0\t1.0\n2\t-1310.0\t1.1\n3\t-1305.0\t1.2\n");
    // With the plot and the table switched off, the marginal likelihoods are the one section left
    // to print.
    const std::string out = RunOk("sump filename=" + File("x") + " plot=no table=no;");
    const auto r1 = qvtest::ReferenceMarginals({-1000.0, -1010.0, -1005.0});
    const auto r2 = qvtest::ReferenceMarginals({-1300.0, -1310.0, -1305.0});
    // Only run 1's terms survive in the arithmetic total, only run 2's in
    // the harmonic one.
    EXPECT_TRUE(Contains(out, FormatString("     1     %10.2lf        %10.2lf\n", r1.first, r1.second) +
                                  FormatString("     2     %10.2lf        %10.2lf\n", r2.first, r2.second) +
                                  "   --------------------------------------\n" +
                                  FormatString("   TOTAL   %10.2lf *      %10.2lf *\n", r1.first, r2.second) +
                                  "   --------------------------------------\n"
                                  "   * These estimates may be unreliable because \n"
                                  "     some extreme values were excluded\n\n"))
        << out;
    EXPECT_FALSE(Contains(out, "Model parameter summaries"));

    // The two values are 201 apart, just past the limit, so one term survives in each mean: -100
    // in the arithmetic and -301 in the harmonic one.
    Write("y.p", "Gen\tLnL\n1\t-100.0\n2\t-301.0\n");
    const std::string one = RunOk("sump filename=" + File("y") + " nruns=1 plot=no table=no;");
    EXPECT_TRUE(Contains(one, FormatString("     %10.2lf *      %10.2lf *\n", -100.0, -301.0))) << one;
    EXPECT_TRUE(Contains(one, "   * These estimates may be unreliable because \n")) << one;
}

TEST_F(SumpTest, AminoAcidModelTables) {
    const std::string two = RunOk("sump filename=" + DataPath("sump_aa2") + " plot=no marglike=no;");
    EXPECT_TRUE(Contains(two,
                         "   Amino acid model probabilities for partition(s) 1,3:\n\n"
                         "              Posterior     Standard\n"
                         "   Model     Probability    Deviation\n"
                         "   ----------------------------------\n"
                         "   Poisson      0.000       0.000000\n"
                         "   Jones        0.500       0.707107\n"
                         "   Dayhoff      0.500       0.707107\n"))
        << two;
    // The model column has its own table and must have no row among the parameters, where a mean
    // of model indices would mean nothing. The alpha{all} column of the same file does keep its
    // row.
    EXPECT_EQ(FindLineStarting(Lines(two), "   aamodel"), -1);
    EXPECT_GE(FindLineStarting(Lines(two), "   alpha{all} "), 0);

    // One run of 16 samples; the values 12 and -3 are no model.
    const std::string one = RunOk("sump filename=" + DataPath("sump_aa") + " nruns=1 plot=no marglike=no;");
    // One sample in 16 is 0.0625, printed as 0.062, and three are 0.1875, printed as 0.188. The
    // ten counts add up to 14, since the two values without a model stay in the divisor but in no
    // row.
    EXPECT_TRUE(Contains(one,
                         "   Amino acid model probabilities:\n\n"
                         "              Posterior\n"
                         "   Model     Probability\n"
                         "   -------------------\n"
                         "   Poisson      0.062\n"
                         "   Jones        0.062\n"
                         "   Dayhoff      0.062\n"
                         "   Mtrev        0.062\n"
                         "   Mtmam        0.062\n"
                         "   Wag          0.188\n"
                         "   Rtrev        0.062\n"
                         "   Cprev        0.062\n"
                         "   Vt           0.188\n"
                         "   Blosum       0.062\n"
                         "   -------------------\n"))
        << one;
}

TEST_F(SumpTest, AllrunsAddsEveryRunsPlotAndTables) {
    const std::string base = DataPath("sump_two");
    const std::string out = RunOk("sump filename=" + base + " allruns=yes marglike=no;");
    const auto lines = Lines(out);
    // The positions are compared because the order matters: the plots of the single runs come
    // first, then the overlay of both.
    const int run1 = FindLineStarting(lines, "   Samples from run 1:");
    const int run2 = FindLineStarting(lines, "   Samples from run 2:");
    const int overlay = FindLineStarting(lines, "   Overlay plot for both runs:");
    ASSERT_GE(run1, 0);
    EXPECT_GT(run2, run1);
    EXPECT_GT(overlay, run2);
    const int t1 =
        FindLineStarting(lines, "   Model parameter summaries for run sampled in file \"" + base + ".run1.p\":");
    const int t2 =
        FindLineStarting(lines, "   Model parameter summaries for run sampled in file \"" + base + ".run2.p\":");
    const int all = FindLineStarting(lines, "   Model parameter summaries over the runs sampled in files");
    ASSERT_GE(t1, 0);
    EXPECT_EQ(lines[static_cast<std::size_t>(t1 + 1)],
              "      (Based on 20 samples out of a total of 20 samples from this analysis)");
    // The tables keep the same order, run 1, run 2, then the summary over all runs.
    EXPECT_GT(t2, t1);
    EXPECT_GT(all, t2);
    // The tables of one run have no PSRF column.
    EXPECT_EQ(lines[static_cast<std::size_t>(t1 + 5)],
              "   Parameter       Mean        Variance       Lower         Upper         Median");

    // With one run nothing is added.
    const std::string one = RunOk("sump filename=" + DataPath("sump_one") + " nruns=1 allruns=yes;");
    // A single run already gets its own plot and table, so allruns has no effect and no "Samples
    // from run" heading appears.
    EXPECT_FALSE(Contains(one, "Samples from run"));
}

TEST_F(SumpTest, NothingToDo) {
    // The named file does not exist. That the command still succeeds shows that it checks the
    // section settings before it opens anything.
    const std::string out = RunOk("sump filename=" + File("absent") + " plot=no table=no marglike=no;");
    EXPECT_TRUE(Contains(out, "   Nothing to do for sump. Try setting Plot, Marglike or Table to yes.\n"));
    EXPECT_FALSE(Contains(out, "Could not open"));
}

TEST_F(SumpTest, MissingFileHints) {
    // The filename setting is a base to which the command adds ".p" or ".runN.p". Passing "run.p"
    // therefore looks for "run.p.p", and the hint about the suffix appears.
    const std::string withSuffix = RunFails("sump filename=" + File("run.p") + " nruns=1;");
    EXPECT_TRUE(Contains(withSuffix, "   Could not open file \"" + File("run.p") +
                                         ".p\"\n"
                                         "   It appears that you need to remove '.p' from the 'Filename' parameter\n"
                                         "   Also make sure that 'Nruns' is set correctly\n"))
        << withSuffix;
    // With three runs the heading names the first two files and ends in "etc". Run 1 is opened
    // first, so it is the file reported missing, and the name without a suffix gets the shorter
    // hint.
    const std::string plain = RunFails("sump filename=" + File("run") + " nruns=3;");
    EXPECT_TRUE(Contains(plain, "   Summarizing parameters in 3 files (" + File("run") +
                                    ".run1.p,\n"
                                    "      " +
                                    File("run") + ".run2.p, etc)\n"));
    EXPECT_TRUE(Contains(plain, "   Could not open file \"" + File("run") +
                                    ".run1.p\"\n"
                                    "   Make sure that 'Nruns' is set correctly\n"));
    EXPECT_TRUE(Contains(plain, "Error in command \"Sump\"")) << plain;
}

// Later files that do not follow the first one.
struct MismatchCase {
    const char* name;
    const char* run2;
    // Expected line starts in the order they must appear. Each is used as a format string, with
    // "%s" standing for the base path of the files.
    std::vector<const char*> messages;
};

TEST_F(SumpTest, LaterFilesMustFollowTheFirst) {
    // The first file sets the layout that later ones must match: three columns, three samples,
    // these names and UNIX line ends. The cases below change the second file.
    const char* run1 = "Gen\tLnL\tTL\n1\t-10\t1\n2\t-11\t2\n3\t-12\t3\n";
    const MismatchCase cases[] = {
        {"fewer samples",
         "Gen\tLnL\tTL\n1\t-10\t1\n2\t-11\t2\n",
         {"   Incompatible files: First file had 3 while file 2 had 2 post-burnin samples",
          "   Incompatible files: Different number of columns or rows in file 2"}},
        {"other column count",
         "Gen\tLnL\n1\t-10\n2\t-11\n3\t-12\n",
         {"   Number of columns is not even (3 in first line of first file and 2 in 2 line of file 2)"}},
        {"other names", "Gen\tLnL\tkappa\n1\t-10\t1\n2\t-11\t2\n3\t-12\t3\n", {"   Non-matching headers in file 2"}},
        {"other line ends",
         "Gen\tLnL\tTL\r\n1\t-10\t1\r\n2\t-11\t2\r\n3\t-12\t3\r\n",
         {"   Nonconforming line termination",
          "   Make sure all input files have the same line termination (Mac, DOS, or UNIX)"}},
        {"non-digit line",
         "Gen\tLnL\tTL\n1\t-10\t1\n[\n2\t-11\t2\n]x\n",
         {"   No parameters were found in file \"%s.run2.p\""}},
    };
    for (const MismatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are written anew for each case, so nothing from the previous case is left in
        // them.
        Write("m.run1.p", run1);
        Write("m.run2.p", c.run2);
        const std::string out = RunFails("sump filename=" + File("m") + ";");
        const auto lines = Lines(out);
        int at = 0;
        for (const char* m : c.messages) {
            // Messages without a "%s" simply ignore the extra argument, which printf-style
            // formatting allows.
            const int found = FindLineStarting(lines, FormatString(m, File("m").c_str()), at);
            EXPECT_GE(found, 0) << m << "\n" << out;
            at = found + 1;
        }
        EXPECT_TRUE(Contains(out, "Error in command \"Sump\""));
    }
}

TEST_F(SumpTest, WithoutLogLikelihoodColumn) {
    Write("n.p", "Gen\tTL\n1\t1.5\n2\t2.5\n");
    // The plot draws the log likelihood against the generation, so it cannot do without that
    // column and the whole command fails.
    const std::string withPlot = RunFails("sump filename=" + File("n") + " nruns=1;");
    EXPECT_TRUE(Contains(withPlot, "   Could not find the 'Gen' and 'lnL' columns\n")) << withPlot;
    // Without the plot the missing column is no error: the marginal likelihood section is left out
    // and the table is still printed. The mean of 1.5 and 2.5 is 2.0.
    const std::string noPlot = RunOk("sump filename=" + File("n") + " nruns=1 plot=no;");
    EXPECT_FALSE(Contains(noPlot, "Estimated marginal likelihoods"));
    EXPECT_TRUE(Contains(noPlot, FormatString("   %-9s %12.6lf", "TL", 2.0))) << noPlot;
}

TEST_F(SumpTest, ReportFileCarriesTheWholeReport) {
    const std::string base = DataPath("sump_two");
    const std::string report = File("two.stat");
    // An empty stamp is written to the report as "None Available".
    stamp = "";
    const std::string out = RunOk("sump filename=" + base + " outputname=" + report + " printtofile=yes;");
    EXPECT_TRUE(Contains(out, "   Writing output to file " + report + "\n"));
    const std::string file = ReadFile(report);
    // The compared length of 21 covers the whole ID line with its line end, so the stamp must be
    // the very first thing in the file.
    EXPECT_EQ(file.substr(0, 21), "[ID: None Available]\n");
    EXPECT_TRUE(Contains(file, "   Overlay plot for both runs:\n"));
    // The report is not a copy of the screen text. It leaves out the advice on Bayes factors and
    // has two rules in a row ahead of TOTAL, where the screen has one.
    EXPECT_TRUE(Contains(file,
                         "   Estimated marginal likelihoods for runs sampled in files\n"
                         "      \"" +
                             base + ".run1.p\" and \"" + base +
                             ".run2.p\":\n"
                             "   Run   Arithmetic mean   Harmonic mean\n"
                             "   --------------------------------------\n"))
        << file;
    EXPECT_TRUE(Contains(file,
                         "   --------------------------------------\n"
                         "   --------------------------------------\n"
                         "   TOTAL "));
    EXPECT_FALSE(Contains(file, "Bayes factor"));
    // No burn-in is given, so all 20 samples of each run are included.
    EXPECT_TRUE(Contains(file, "      (Each run produced 20 samples of which 20 samples were included)\n\n"));
    // The same table as on the screen.
    const auto screen = Lines(out);
    const auto lines = Lines(file);
    const int a = FindLineStarting(screen, "   TL ");
    const int b = FindLineStarting(lines, "   TL ");
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // The rows are compared as whole lines, so the figures, their spacing and the PSRF at the end
    // must all agree.
    EXPECT_EQ(screen[static_cast<std::size_t>(a)], lines[static_cast<std::size_t>(b)]);
}

TEST_F(SumpTest, OneRunReportAndStamp) {
    const std::string base = DataPath("sump_one");
    const std::string report = File("one.stat");
    // With a stamp set, its text goes into the ID line unchanged. The first 17 characters are that
    // line with its line end.
    stamp = "0123456789";
    RunOk("sump filename=" + base + " nruns=1 outputname=" + report + " printtofile=yes;");
    const std::string file = ReadFile(report);
    EXPECT_EQ(file.substr(0, 17), "[ID: 0123456789]\n");
    // The report for one run differs from the screen: the file name stands without ".p" and colon,
    // a blank line follows in place of the Bayes factor advice, and a rule is indented by six.
    EXPECT_TRUE(Contains(file, "\n   Estimated marginal likelihoods for run sampled in file \"" + base +
                                   "\"\n\n"
                                   "   Arithmetic mean   Harmonic mean\n"))
        << file;
    EXPECT_TRUE(Contains(file, "\n      --------------------------------\n"));
    EXPECT_TRUE(
        Contains(file, "   Model parameter summaries for run sampled in file \"" + base +
                           "\":\n\n"
                           "   (Based on a total of 12 samples out of a total of 12 samples from this analysis)\n\n"));
}

struct SettingCase {
    const char* line;
    const char* message;
    // Tells whether the command should return NO_ERROR. It is checked beside the message, so a
    // rejected value must fail the command as well as print its text.
    bool ok;
};

TEST_F(SumpTest, Settings) {
    // A shortened "n" is taken as "no", while "x" and "maybe" are refused. Setting the filename
    // also sets the output name by adding ".stat", which is why that case expects two messages.
    const SettingCase cases[] = {
        {"sump filename=abc.x;", "   Setting sump filename to abc.x\n   Setting sump output file to abc.x.stat\n",
         true},
        {"sump outputname=rep.txt;", "   Setting sump output file name to \"rep.txt\"\n", true},
        {"sump burnin=25;", "   Setting sump burnin to 25\n", true},
        {"sump nruns=4;", "   Setting sump nruns to 4\n", true},
        {"sump nruns=0;", "   Nruns must be at least 1\n", false},
        {"sump allruns=yes;", "   Setting sump to print information for each run\n", true},
        {"sump allruns=no;", "   Setting sump to print only summary information for all runs\n", true},
        {"sump allruns=maybe;", "   Invalid argument for allruns (valid arguments are 'yes' and 'no')\n", false},
        {"sump plot=n;", "   Setting sump not to print likelihood generation plot\n", true},
        {"sump plot=x;", "   Invalid argument for plot (valid arguments are 'yes' and 'no')\n", false},
        {"sump table=n;", "   Setting sump not to print parameter table\n", true},
        {"sump table=x;", "   Invalid argument for 'table' (valid arguments are 'yes' and 'no')\n", false},
        {"sump marglike=no;", "   Setting sump not to print marginal likelihood estimates\n", true},
        {"sump printtofile=x;", "   Invalid argument for printtofile (valid arguments are 'yes' and 'no')\n", false},
    };
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.line);
        // Nothing is read: every section but the one set is switched off.
        sumpParams.plot = sumpParams.table = sumpParams.margLike = 0;
        int rc = -1;
        const std::string out = Run(c.line, &rc);
        EXPECT_TRUE(Contains(out, c.message)) << out;
        EXPECT_EQ(rc == NO_ERROR, c.ok) << out;
    }
    sumpParams.plot = sumpParams.table = sumpParams.margLike = 0;
    RunOk("sump filename=abc.x burnin=3 nruns=5 printtofile=yes;");
    // The settings stay in sumpParams after the command has ended, so they can be read back here.
    // The output name was not given and follows from the filename.
    EXPECT_EQ(sumpParams.fileName, "abc.x");
    EXPECT_EQ(sumpParams.outputName, "abc.x.stat");
    EXPECT_EQ(sumpParams.burnin, 3);
    EXPECT_EQ(sumpParams.numRuns, 5);
    EXPECT_EQ(sumpParams.printToFile, 1);
}

TEST_F(SumpTest, ValuesBeyondTheRangeOfADoubleAreSurvived) {
    // 400 digits convert to infinity: every section still runs to its end.
    const std::string huge(400, '9');
    // The overflow is placed in the generation, likelihood and model columns of the first sample
    // and in the TL column of the second, so the plot, the estimates and both tables each meet an
    // infinite value.
    Write("h.p", "Gen\tLnL\taamodel\tTL\n" + huge + "\t-" + huge + "\t" + huge + "\t1\n1\t-5\t1\t" + huge + "\n");
    const std::string out = RunOk("sump filename=" + File("h") + " nruns=1;");
    EXPECT_TRUE(Contains(out, "   Successfully read 2 lines from last parameter block\n")) << out;
    // The infinite model index counts for no model but stays in the divisor, so Jones has 1 of 2
    // samples. Converting infinity to an integer is undefined in C++, so the range has to be
    // tested before any such conversion.
    EXPECT_TRUE(Contains(out, "   Jones        0.500\n")) << out;
    defMatrix = 1;
    // The plot command is given the full file name with its suffix, whereas sump adds ".p" itself.
    RunOk("plot filename=" + File("h.p") + " match=all;");
}

TEST_F(SumpTest, AShortAnalysis) {
    const std::string base = DataPath("shortrun");
    const std::string out = RunOk("sump filename=" + base + " burnin=25;");
    const auto lines = Lines(out);
    EXPECT_TRUE(Contains(out, "   Of the 101 lines, 76 of them will be summarized (starting at line 28)\n"));
    EXPECT_TRUE(Contains(out, "   76 rows and 15 columns in each row\n"));
    // The burn-in passed to Load repeats the 25 of the command line; the two have to be changed
    // together.
    ExpectTableRows(lines, Load(base, 2, 25));
    // The name column widens to "r(A<->C)" no further than the minimum 9.
    EXPECT_GE(FindLineStarting(lines, "   r(A<->C)  "), 0);
    // The six letters of "pinvar" are followed by four spaces: three fill the name column up to 9
    // and one separates it from the numbers.
    EXPECT_GE(FindLineStarting(lines, "   pinvar    "), 0);
}

}  // namespace
}  // namespace qv
